#include "codec/packer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "codec/decoder.h"
#include "codec/match_finder.h"

namespace yp {
namespace {

// Every group is a flag byte and eight items of at least one byte; a copy takes one byte more.
// So a payload's size is fixed by its number of items and of copies alone, and the surplus
// items of the final group, zero literals here, cost nothing beyond their group.
constexpr std::size_t kPlaces = yp::kItemsPerGroup;
constexpr std::uint32_t kGroupCost = 1 + yp::kItemsPerGroup;
constexpr std::uint32_t kCopyCost = 1;
constexpr std::size_t kLengthCodes = yp::kLengthTable.size();
constexpr std::size_t kStep = std::size_t{1} << 16;  // positions parsed between looks at the search

// A cost and the item that achieves it in one word: the cost above kChoiceBits, the item below
// (kLiteral, or a copy's length code plus one). The minimum of such words is the cheapest item,
// ties going to the lowest: literals, then shorter copies. So each candidate costs one add and
// one min, which vectorise over the eight places.
constexpr unsigned kChoiceBits = 5;
constexpr std::uint32_t kChoiceMask = (1u << kChoiceBits) - 1;
constexpr std::uint32_t kLiteral = 0;
static_assert(kLengthCodes + 1 <= kChoiceMask);
constexpr std::uint32_t CopyItem(std::size_t code) {
  return kCopyCost << kChoiceBits | static_cast<std::uint32_t>(code + 1);
}

// One cost word per place of the group, as a vector (a compiler extension of clang and gcc),
// so that a step is a few whole-vector operations whatever the compiler makes of loops.
using Costs = std::uint32_t __attribute__((vector_size(kPlaces * sizeof(std::uint32_t))));
using Picks = std::uint8_t __attribute__((vector_size(kPlaces)));

// The rows a step reads: the costs ahead of the next kMaxCopyLength positions (choice bits
// clear). Each is kept as a step before it reads it: entry k holds the cost for k + 1 (mod 8)
// items of the current group already used, the place that follows place k. They sit in a window
// over a block of positions and the kRowsAhead rows after it (a copy reads the row at most
// kMaxCopyLength ahead), at fixed offsets from the row of the position parsed, so that a copy's
// row is one load with a constant displacement. At the end of a block the rows after its start
// move to the top for the next block.
constexpr std::size_t kBlock = 2048;
constexpr std::size_t kRowsAhead = yp::kMaxCopyLength;

// The best items of a position, one per place, as the parse leaves them. Every position has a
// byte: kSamePicks and the item where every place has the same best item (nearly every position:
// with no match, always), or else kSeparatePicks, and then each place's item is in a Separate of
// its own. So the writer finds the record of the position after a copy at once. The Separates
// follow each other in the order of their positions, written from the end of the file back. Most
// of an array of every place's item would never be read, and the whole of it costs the process a
// page fault per 512 positions.
constexpr std::uint8_t kSamePicks = 0x80;
constexpr std::uint8_t kSeparatePicks = 0x7F;
static_assert(kLengthCodes + 1 < kSeparatePicks);
struct Separate {
  std::uint32_t position;
  std::array<std::uint8_t, kPlaces> picks;
};

// Whether the eight positions from `record` on each have a literal at every place.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;
bool EightLiterals(const std::uint8_t* record) {
  std::uint64_t bytes;
  std::memcpy(&bytes, record, sizeof bytes);
  return bytes == (kSamePicks | kLiteral) * kEachByte;
}

// The shortest copy length that covers `left` bytes (a copy may run past the end of the file).
std::size_t CoveringCode(std::size_t left) {
  std::size_t code = 0;
  while (yp::kLengthTable[code] < left) ++code;
  return code;
}

// One position p of the parse: the best items at every place from the rows of p + 1 (`following`)
// and of p + each copy length (row[length]). Stores p's row at *row, and p's record at *record
// (and its Separate before `separate`). kNearEnd: p is within kMaxCopyLength of the end n, where a
// match may reach it. Returns whether no copy starts at p.
template <bool kNearEnd>
[[gnu::always_inline]] inline bool ChooseAt(std::size_t p, std::size_t n, std::size_t length,
                                            Costs* row, Costs& following, std::uint8_t* record,
                                            Separate*& separate) {
  const Costs group_cost = {kGroupCost << kChoiceBits};  // paid by the first place of a group
  if (length < yp::kLengthTable[0] && (!kNearEnd || length != n - p)) {
    // No copy starts here (most positions, in data that does not compress): a literal at every
    // place, and the row as it follows from the next one.
    const Costs ahead = following + group_cost;
    following = __builtin_shufflevector(ahead, ahead, 1, 2, 3, 4, 5, 6, 7, 0);
    *row = following;
    *record = kSamePicks | kLiteral;
    return true;
  }
  Costs best = following | kLiteral;
  if (kNearEnd && length == n - p) {
    // A copy that finishes the file beats every shorter one.
    const Costs item = Costs{} + CopyItem(CoveringCode(length));
    best = best < item ? best : item;
  } else {
    for (std::size_t code = 0; code < kLengthCodes && yp::kLengthTable[code] <= length; ++code) {
      const Costs cost = row[yp::kLengthTable[code]] + CopyItem(code);
      best = best < cost ? best : cost;
    }
  }
  const Costs ahead = (best & ~kChoiceMask) + group_cost;
  following = __builtin_shufflevector(ahead, ahead, 1, 2, 3, 4, 5, 6, 7, 0);
  *row = following;
  const Costs items = best & kChoiceMask;
  const Costs next_items = __builtin_shufflevector(items, items, 1, 2, 3, 4, 5, 6, 7, 0);
  if (__builtin_reduce_or(items ^ next_items) == 0) {
    *record = static_cast<std::uint8_t>(kSamePicks | items[0]);
  } else {
    *record = kSeparatePicks;
    --separate;
    separate->position = static_cast<std::uint32_t>(p);
    const Picks picks = __builtin_convertvector(items, Picks);
    std::memcpy(separate->picks.data(), &picks, kPlaces);
  }
  return false;
}

// Stores `row` rotated by kBy places, plus `added`: the row kBy positions of literals before
// it, where `added` holds the group costs they add.
template <int kBy>
[[gnu::always_inline]] inline void StoreRotated(const Costs& row, const Costs& added, Costs* to) {
  *to = __builtin_shufflevector(row, row, kBy % 8, (kBy + 1) % 8, (kBy + 2) % 8, (kBy + 3) % 8,
                                (kBy + 4) % 8, (kBy + 5) % 8, (kBy + 6) % 8, (kBy + 7) % 8) +
        added;
}

// Whether no copy starts at any of the eight positions from `lengths` on (none reaches the end
// of the file there). Each length is at most kMaxCopyLength, so adding 125 to every byte at once
// carries into no other, and sets a byte's top bit just where it is 3 or more.
constexpr std::uint64_t kTopBits = 0x80 * kEachByte;
static_assert(yp::kLengthTable[0] == 3 && yp::kMaxCopyLength + 125 <= 0xFF);
bool EightWithoutCopies(const std::uint8_t* lengths) {
  std::uint64_t bytes;
  std::memcpy(&bytes, lengths, sizeof bytes);
  return ((bytes + 125 * kEachByte) & kTopBits) == 0;
}

// The rows of the eight positions below the one whose row is `following`, where no copy starts:
// each from `following` alone rather than from the one after it, so that they do not wait for
// each other. `added[j]` holds the group costs that j + 1 literals add.
[[gnu::always_inline]] inline void EightLiteralRows(const std::array<Costs, kPlaces>& added,
                                                    Costs* row, Costs& following,
                                                    std::uint8_t* record) {
  const Costs from = following;
  StoreRotated<1>(from, added[0], row - 1);
  StoreRotated<2>(from, added[1], row - 2);
  StoreRotated<3>(from, added[2], row - 3);
  StoreRotated<4>(from, added[3], row - 4);
  StoreRotated<5>(from, added[4], row - 5);
  StoreRotated<6>(from, added[5], row - 6);
  StoreRotated<7>(from, added[6], row - 7);
  following = from + added[7];
  row[-8] = following;
  const std::uint64_t literals = (kSamePicks | kLiteral) * kEachByte;
  std::memcpy(record - kPlaces, &literals, sizeof literals);
}

// What the parse carries from one block of positions to the next.
struct Carried {
  Costs following{};   // the row of the position above the block
  Separate* separate;  // the first Separate so far
};

// The positions from `top` down to `bottom` of a file of `n` bytes. The row of position q is at
// top_row[q - top], those of top and above already there; its record at records[q], which may be
// lengths[q]: each length is read before the record in its place is written. A block on its
// own, with no call, so that the row of p + 1, which each step waits for, stays in a register
// throughout. Built for a wider vector unit too where the processor has one; the results are the
// same.
__attribute__((target_clones("avx2", "default"))) void ChooseBlock(
    std::size_t bottom, std::size_t top, std::size_t n, const std::uint8_t* lengths, Costs* top_row,
    std::uint8_t* records, Carried& carried) {
  Costs following = carried.following;
  Separate* separate = carried.separate;  // a copy the compiler need not reload after every write
  std::array<Costs, kPlaces> literal_costs;  // what 1..8 literals in a row add to a row
  Costs added{};
  for (Costs& costs : literal_costs) {
    StoreRotated<1>(added + Costs{kGroupCost << kChoiceBits}, Costs{}, &added);
    costs = added;
  }
  std::size_t p = top;
  for (const std::size_t near_end = n - std::min(n, yp::kMaxCopyLength);
       p > std::max(bottom, near_end); --p) {
    ChooseAt<true>(p - 1, n, lengths[p - 1], top_row - (top - p + 1), following, records + p - 1,
                   separate);
  }
  for (Costs* row = top_row - (top - p); p > bottom;) {
    if (p - bottom >= kPlaces && EightWithoutCopies(lengths + p - kPlaces)) {
      // Eight positions without a copy (data that does not compress) at once.
      EightLiteralRows(literal_costs, row, following, records + p);
      p -= kPlaces;
      row -= kPlaces;
      continue;
    }
    --p;
    --row;
    ChooseAt<false>(p, n, lengths[p], row, following, records + p, separate);
  }
  carried.following = following;
  carried.separate = separate;
}

// Backward over the file of `n` bytes, close behind the search: the cheapest encoding of
// data[p..] for each place of the group at which its first item falls. Only the longest match at
// a position matters, since every copy costs the same and each shorter table length is a prefix
// of it. Writes the record of each position p over its length, which has been read by then and
// is read no more (an array of their own would cost the process a page fault per 4096
// positions), and the Separates backward from `separates` (room for n before it); moves
// `separates` to the first one, and returns the stream length of the whole file.
std::uint32_t ChooseItems(std::size_t n, MatchSearch& search, Separate*& separates,
                          const std::function<void(std::size_t)>& progress) {
  std::uint8_t* const lengths = search.matches().length.data();
  std::uint8_t* const records = lengths;
  // The row of position q at window[block - (top - q)], for the block below `top`; the rows of
  // the end of the file and after it cost nothing.
  const std::size_t block = std::min(n, kBlock);  // a small file's window is as small
  std::vector<Costs> window(block + kRowsAhead, Costs{});
  Costs* const top_row = window.data() + block;
  Carried carried{.separate = separates};
  std::size_t ready = n;  // the matches are final from here on
  for (std::size_t top = n; top > 0;) {
    if (top <= ready) {
      progress(n - top);
      ready = (top - 1) - (top - 1) % kStep;
      search.AwaitFrom(ready);
    }
    const std::size_t bottom = std::max(ready, top - std::min(top, block));
    ChooseBlock(bottom, top, n, lengths, top_row, records, carried);
    // The rows after the next block's top, to where that block reads them.
    std::memmove(top_row, top_row - (top - bottom), kRowsAhead * sizeof(Costs));
    top = bottom;
  }
  separates = carried.separate;
  // Row 0 as seen from the place before place 0.
  return carried.following[kPlaces - 1] >> kChoiceBits;
}

// Writes the items the parse chose, from the start of the file on, to `stream`: a group's flag
// byte, then its items. `stream` is cleared and holds the stream length that the parse gave.
void WriteStream(std::span<const std::uint8_t> data, const std::uint16_t* distances,
                 const std::uint8_t* records, const Separate* separate, std::uint8_t* stream) {
  const std::size_t n = data.size();
  const std::uint8_t* const bytes = data.data();
  std::uint8_t* at = stream;
  std::size_t p = 0;
  while (p < n) {
    if (n - p >= kPlaces && EightLiterals(records + p)) {
      // A group of eight literals, wherever it starts: its flag byte stays clear.
      std::memcpy(at + 1, bytes + p, kPlaces);
      at += 1 + kPlaces;
      p += kPlaces;
      continue;
    }
    std::uint8_t* const flag_at = at++;
    std::uint8_t flags = 0;
    for (std::size_t place = 0; place < kPlaces; ++place) {
      if (p == n) {
        ++at;  // the final group's surplus items: zero literals
        continue;
      }
      std::uint32_t c = records[p] & ~kSamePicks;
      if (records[p] == kSeparatePicks) {
        while (separate->position < p) ++separate;  // the first at p or after
        c = separate->picks[place];
      }
      if (c == kLiteral) {
        *at++ = bytes[p++];
        continue;
      }
      const std::size_t code = c - 1u;
      const std::size_t distance = distances[p] % kWholeRing;
      flags = static_cast<std::uint8_t>(flags | 0x80u >> place);
      *at++ = static_cast<std::uint8_t>(code | (distance & 0x0F) << 4);
      *at++ = static_cast<std::uint8_t>(distance >> 4);
      p += std::min<std::size_t>(yp::kLengthTable[code], n - p);
    }
    *flag_at = flags;
  }
}

}  // namespace

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data,
                               const std::function<void(std::size_t, std::size_t)>& progress,
                               std::size_t threads) {
  auto buffer = Framed(data);
  return Pack(FramedFile{buffer}, progress, threads);
}

std::vector<std::uint8_t> Pack(FramedFile file,
                               const std::function<void(std::size_t, std::size_t)>& progress,
                               std::size_t threads) {
  const std::span<const std::uint8_t> data = file.file();
  const std::size_t n = data.size();
  if (n > yp::kMaxDecodedSize) {
    throw PackError("the file has " + std::to_string(n) + " bytes, more than the " +
                    std::to_string(yp::kMaxDecodedSize) + " that a payload can hold");
  }
  // The search and the parse each count for half of the work; they may run side by side.
  std::size_t searched = 0;
  std::size_t parsed = 0;
  const auto report = [&] {
    if (progress) progress(searched + parsed, 2 * n);
  };
  MatchSearch search(file, threads, [&](std::size_t done) {
    searched = done;
    report();
  });
  // Written before they are read, and only their end is: no need to clear them, and the pages
  // never written cost nothing.
  const auto separates = std::make_unique_for_overwrite<Separate[]>(n);
  Separate* first_separate = separates.get() + n;
  const std::uint32_t stream_length =
      n == 0 ? 0 : ChooseItems(n, search, first_separate, [&](std::size_t done) {
        parsed = done;
        report();
      });
  const LongestMatches& matches = search.matches();  // each length now a record
  if (stream_length > yp::kMaxStreamLength) {
    throw PackError("the packed stream would have " + std::to_string(stream_length) + " bytes, " +
                    std::to_string(stream_length - yp::kMaxStreamLength) + " more than the " +
                    std::to_string(yp::kMaxStreamLength) +
                    " that a payload can hold; the format has no stored mode, so a file that "
                    "does not compress grows by an eighth");
  }

  std::vector<std::uint8_t> out(yp::kHeaderSize + stream_length);
  yp::WriteHeader({static_cast<std::uint32_t>(n), stream_length},
                  std::span(out).first<yp::kHeaderSize>());
  WriteStream(data, matches.distance.data(), matches.length.data(), first_separate,
              out.data() + yp::kHeaderSize);
  if (progress) progress(2 * n, 2 * n);
  return out;
}

}  // namespace yp
