#include "codec/decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace yp {
namespace {

constexpr std::size_t kWideCopy = 16;  // every item moves this many bytes at once
constexpr std::size_t kWord = 8;       // near copies move this many bytes per step
constexpr std::size_t kMaxGroupInput = 1 + 2 * kItemsPerGroup;
constexpr std::size_t kLiteralBurst = 4;        // all-literal groups taken at once
constexpr std::size_t kPrefetchAhead = 2048;    // how far ahead of its cursors a group asks for
constexpr std::size_t kPrefetchFrom = 4 << 20;  // decoded size from which the group loop does so
constexpr std::size_t kInputMargin = DecoderState::kInputMargin;
constexpr std::size_t kOutputBlocks = DecoderState::kOutputBlocks;
constexpr std::size_t kOutputSlack = DecoderState::kOutputSlack;
// A group may read its own bytes, one byte past its last item (every item reads two) and the
// wide move of a literal among them.
static_assert(kInputMargin >= kMaxGroupInput + kWideCopy &&
              kInputMargin >= kLiteralBurst * (1 + kItemsPerGroup));

// The two bytes at p as one little-endian number: a copy's length code and distance.
unsigned ReadU16(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t value;  // one load; compilers do not always merge the two below
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    return unsigned{p[0]} | unsigned{p[1]} << 8;
  }
}

// The unit in which MoveWide moves its bytes: a 64-bit build moves two machine words at once, which
// compilers make one 16-byte move; a 32-bit build without vector registers moves one word after
// another. Each unit is stored before the next is loaded, so a move is right also where it overlaps
// its own output, as long as the source lies at least a unit before the destination.
using Word = std::uintptr_t;
constexpr std::size_t kMoveUnit = sizeof(Word) >= kWord ? 2 * sizeof(Word) : sizeof(Word);

// Moves kWideCopy bytes through registers, a unit at a time. In machine words: a 32-bit build
// kept a byte array here on the stack and stored every move there too, for nothing.
inline void MoveWide(std::uint8_t* dst, const std::uint8_t* src) {
  constexpr std::size_t kUnitWords = kMoveUnit / sizeof(Word);
  for (std::size_t unit = 0; unit < kWideCopy; unit += kMoveUnit) {
    Word words[kUnitWords];
    for (std::size_t i = 0; i < kUnitWords; ++i) {
      std::memcpy(&words[i], src + unit + i * sizeof(Word), sizeof(Word));
    }
    for (std::size_t i = 0; i < kUnitWords; ++i) {
      std::memcpy(dst + unit + i * sizeof(Word), &words[i], sizeof(Word));
    }
  }
}

// For a reach d up to a word: the mask that keeps the d bytes behind a repeating copy in a
// little-endian word, the factor that repeats them across the word, and the longest whole number
// of periods that fits in a word.
constexpr auto kPatternMask = [] {
  std::array<std::uint64_t, kWord + 1> mask{};
  for (std::size_t d = 1; d <= kWord; ++d) mask[d] = ~std::uint64_t{0} >> (8 * (kWord - d));
  return mask;
}();
constexpr auto kPatternRepeat = [] {
  std::array<std::uint64_t, kWord + 1> repeat{};
  for (std::size_t d = 1; d <= kWord; ++d) {
    for (std::size_t at = 0; at < kWord; at += d) repeat[d] |= std::uint64_t{1} << (8 * at);
  }
  return repeat;
}();
constexpr auto kPeriods = [] {
  std::array<std::uint8_t, kWord + 1> step{};
  for (std::size_t d = 1; d <= kWord; ++d) step[d] = static_cast<std::uint8_t>(kWord / d * d);
  return step;
}();

// A word of output as a little-endian number, whatever the machine, for the masks above.
std::uint64_t LoadWord(const std::uint8_t* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (std::size_t i = 0; i < kWord; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  }
  return word;
}
void StoreWord(std::uint8_t* p, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < kWord; ++i) p[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
}

// A copy's distance as the number of bytes it reaches back: 1 to 4095, or the whole ring for 0.
inline std::size_t Reach(unsigned code) { return (((code >> 4) - 1) & (kRingSize - 1)) + 1; }

// Moves at least `length` bytes from src to dst, two units a step, in order: right also where
// they overlap, as long as src lies at least a unit before dst.
template <std::size_t kUnit>
void MoveByPairs(std::uint8_t* dst, const std::uint8_t* src, std::size_t length) {
  std::size_t i = 0;
  do {
    std::memcpy(dst + i, src + i, kUnit);
    std::memcpy(dst + i + kUnit, src + i + kUnit, kUnit);
    i += 2 * kUnit;
  } while (i < length);
}

// How many words of a pattern a run lays down a step: a 64-bit build stores a word at once and
// takes most runs, up to the longest, in one or two steps; a 32-bit build stores each word in
// two halves and does better with short steps.
constexpr std::size_t kRunStores = sizeof(Word) >= kWord ? 8 : 3;
// A group's copies may write past their ends by as much as a run's step or two wide moves.
constexpr std::size_t kRunStep = kRunStores * kWord;
static_assert(kOutputSlack >= kItemsPerGroup * kMaxCopyLength + std::max(2 * kWideCopy, kRunStep));

// Fills [dst, dst + length) from `reach` bytes behind it. Overlapping copies repeat what they
// have just written, as the format requires. Works in whole words, a step of several at a time so
// that most copies take one step and one branch, and may write up to kRunStores words past the
// end; the output buffer has slack for that, and those bytes are overwritten later. Out of line:
// the group loop calls it for the few runs that one wide move cannot do (it moves long far copies
// itself), and keeps its registers for the other items.
[[gnu::noinline]] void CopyMatch(std::uint8_t* dst, std::size_t reach, std::size_t length) {
  const std::uint8_t* src = dst - reach;
  if (reach >= kWideCopy) {
    MoveByPairs<kWideCopy>(dst, src, length);
  } else if (reach > kWord) {
    MoveByPairs<kWord>(dst, src, length);
  } else {
    // A run of a pattern of at most a word: one word of it, laid down a whole number of periods
    // apart. The bytes the load takes from beyond the pattern are masked off.
    const std::uint64_t word = (LoadWord(src) & kPatternMask[reach]) * kPatternRepeat[reach];
    const std::size_t step = kPeriods[reach];
    std::size_t i = 0;
    do {
#pragma GCC unroll 8
      for (std::size_t k = 0; k < kRunStores; ++k) StoreWord(dst + i + k * step, word);
      i += kRunStores * step;
    } while (i < length);
  }
}

// The item tables of the group loop, indexed by the item's kind (16 for a copy, 0 for a
// literal) plus the low nibble of its first byte: the bytes it produces, and how far short of the
// whole ring (kRingSize - reach) a copy may reach at most for one wide move to do it. A wide move
// is right for a copy that fits in one move and either does not overlap its own output (reach >=
// length) or reaches back at least a move unit; literals always take it, copies longer than a move
// never. The loop measures a copy's reach from the ring's far end: that takes a step less than
// from its own position.
constexpr std::size_t kCopyRow = 16;
constexpr auto kItemLength = [] {
  std::array<std::uint8_t, 2 * kCopyRow> length{};
  for (std::size_t code = 0; code < kLengthTable.size(); ++code) {
    length[code] = 1;
    length[kCopyRow + code] = kLengthTable[code];
  }
  return length;
}();
constexpr auto kShortOfRingAtMost = [] {
  std::array<std::int16_t, 2 * kCopyRow> most{};
  for (std::size_t code = 0; code < kLengthTable.size(); ++code) {
    const std::size_t length = kLengthTable[code];
    most[code] = static_cast<std::int16_t>(kRingSize);
    most[kCopyRow + code] = static_cast<std::int16_t>(
        length > kWideCopy ? -1 : static_cast<int>(kRingSize - std::min(length, kMoveUnit)));
  }
  return most;
}();

// Asks for the cache line `kAhead` bytes after `at`, which the group loop reaches a little later:
// on a file larger than the cache, the processor's own prefetching keeps ahead of neither the
// stream nor the output. A hint, not a read, so the line may lie beyond the buffers; hence the
// address is never formed as a pointer. The updater's 32-bit build is for processors before SSE
// too, for which the compiler leaves the hint out: the instruction is not one of theirs, and a
// hint is not worth a processor that stops at it.
template <std::size_t kAhead>
inline void Prefetch(const std::uint8_t* at) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + kAhead));
}

// Whether the kLiteralBurst groups at `in` hold nothing but literals.
inline bool AllLiterals(const std::uint8_t* in) {
  unsigned flags = 0;
  for (std::size_t g = 0; g < kLiteralBurst; ++g) flags |= in[g * (1 + kItemsPerGroup)];
  return flags == 0;
}

struct Cursors {
  const std::uint8_t* in;
  std::uint8_t* dst;
};

// Decodes whole groups while the next one starts before in_limit and dst_limit, and adds their
// number to `groups`. Out of line, so that the cursors stay in registers.
//
// Literals and copies come in no predictable order, so the common items take one path without
// a branch on the kind: each moves kWideCopy bytes, from the input for a literal (only its first
// byte counts; the items after it overwrite the rest) or from the history for a copy, and then
// advances by what the item really produced. Only copies that overlap their own output or are
// longer than one move take a branch of their own; the packer makes few of them.
template <bool kAsksAhead>
[[gnu::noinline]] Cursors DecodeGroups(Cursors at, const std::uint8_t* in_limit,
                                       const std::uint8_t* dst_limit, std::uint32_t& groups) {
  const std::uint8_t* in = at.in;
  std::uint8_t* dst = at.dst;
  std::uint32_t count = 0;
  while (in < in_limit && dst < dst_limit) {
    if constexpr (kAsksAhead) {
      Prefetch<kPrefetchAhead>(in);
      Prefetch<kPrefetchAhead>(dst);
    }
    const unsigned flags = *in++;
    ++count;
    if (flags == 0) {
      // Incompressible stretches are nearly all literal groups: take them several at a time.
      if (static_cast<std::size_t>(dst_limit - dst) >= kLiteralBurst * kItemsPerGroup &&
          AllLiterals(in - 1)) {
        for (std::size_t g = 0; g < kLiteralBurst; ++g) {
          std::memcpy(dst + g * kItemsPerGroup, in + g * (1 + kItemsPerGroup), kItemsPerGroup);
        }
        in += kLiteralBurst * (1 + kItemsPerGroup) - 1;
        dst += kLiteralBurst * kItemsPerGroup;
        count += kLiteralBurst - 1;
        continue;
      }
      std::memcpy(dst, in, kItemsPerGroup);
      in += kItemsPerGroup;
      dst += kItemsPerGroup;
      continue;
    }
#pragma GCC unroll 8
    for (unsigned item = 0; item < kItemsPerGroup; ++item) {
      const unsigned is_copy = (flags >> (kItemsPerGroup - 1 - item)) & 1;
      const unsigned code = ReadU16(in);  // a literal's byte and the next, or a copy's two
      const unsigned index = is_copy * kCopyRow | (code & 0x0F);
      const std::size_t length = kItemLength[index];
      // How far short of the whole ring a copy reaches: 0 for distance 0, which reaches it all.
      const int short_of_ring = static_cast<int>((0U - (code >> 4)) & (kRingSize - 1));
      std::uint8_t* const ring_back = dst - kRingSize;
      if (short_of_ring > kShortOfRingAtMost[index]) [[unlikely]] {
        const std::size_t reach = kRingSize - static_cast<std::size_t>(short_of_ring);
        if (reach >= kWideCopy) {
          MoveByPairs<kWideCopy>(dst, dst - reach, length);
        } else {
          CopyMatch(dst, reach, length);
        }
      } else {
        MoveWide(dst, is_copy != 0 ? ring_back + short_of_ring : in);
      }
      dst += length;
      in += 1 + is_copy;
    }
  }
  groups += count;
  return {in, dst};
}

// Decodes the group at `in` to `dst` and advances both past it, one item at a time: the path
// for the last groups of the stream.
void DecodeGroup(const std::uint8_t*& in, std::uint8_t*& dst) {
  const unsigned flags = *in++;
  for (unsigned item = 0; item < kItemsPerGroup; ++item) {
    if ((flags >> (kItemsPerGroup - 1 - item)) & 1) {
      const unsigned code = ReadU16(in);
      const std::size_t length = kLengthTable[code & 0x0F];
      CopyMatch(dst, Reach(code), length);
      dst += length;
      in += 2;
    } else {
      *dst++ = *in++;
    }
  }
}

// How far into the group at `pos` the decoder must read before it has produced `needed` more
// bytes. Items after that point only pad the final group and never reach the file.
std::size_t BytesNeededOfGroup(const std::uint8_t* group, std::uint32_t needed) {
  if (needed == 0) return 0;
  std::uint8_t flags = group[0];
  std::size_t pos = 1;
  std::uint32_t produced = 0;
  for (std::size_t item = 0; item < kItemsPerGroup; ++item, flags <<= 1) {
    if (flags & 0x80) {
      produced += kLengthTable[group[pos] & 0x0F];
      pos += 2;
    } else {
      produced += 1;
      pos += 1;
    }
    if (produced >= needed) break;
  }
  return pos;
}

}  // namespace

std::size_t SpanSource::Read(std::uint8_t* dst, std::size_t n) {
  const std::size_t count = std::min(n, size_ - pos_);
  if (count > 0) std::memcpy(dst, data_ + pos_, count);
  pos_ += count;
  return count;
}

void Prime(DecoderState& state, ByteSource& source) {
  state.source = &source;
  const std::span<const std::uint8_t> in_place = source.InPlace();
  std::size_t filled = 0;
  if (!in_place.empty()) {
    // Only the header: the stream is read where it lies.
    filled = source.Read(state.window.data(), kHeaderSize);
    state.in_place = in_place.subspan(filled);
  } else {
    state.in_place = {};
    for (std::size_t half = 0; half < 2; ++half) {
      filled += source.Read(state.window.data() + half * kHalfWindow, kHalfWindow);
      if (filled < (half + 1) * kHalfWindow) break;
    }
  }
  state.window_filled = filled;
  state.decoded_size = ReadHeader(std::span(state.window).first<kHeaderSize>()).decoded_size;
}

// The loop runs groups with no bookkeeping while every byte a group can touch is known to be
// there: its input delivered, room behind the output, and the file not yet complete. Only when
// one of these limits comes near does it stop to refill, append, check for a truncated stream
// or finish. A stream in memory is read where it lies until its last kInputMargin bytes, which
// go to the window, where the careful path may read past them. Progress is reported at those
// stops, as many times as the groups decoded so far call for, so a report may come a little
// after the group it counts.
DecodeResult DecodePayload(
    DecoderState& state, const std::function<void(std::size_t done, std::size_t total)>& progress) {
  if (state.window_filled < kHeaderSize) return DecodeResult::Truncated;

  std::uint8_t* const window = state.window.data();
  std::uint8_t* const out = state.out.data();
  std::uint8_t* const block = out + kRingSize;  // where the history ends and new output starts
  std::uint8_t* const out_end = block + kOutputBlocks * kHalfWindow;
  std::fill_n(out, kRingSize, std::uint8_t{0});
  const std::uint32_t size = state.decoded_size;
  // Smaller files stay in the cache, where asking ahead only costs.
  const bool asks_ahead = size >= kPrefetchFrom;

  bool in_place = !state.in_place.empty();
  const std::uint8_t* in = in_place ? state.in_place.data() : window + kHeaderSize;
  const std::uint8_t* in_start = in_place ? in : window;  // the input runs back no further
  // End of the delivered input.
  const std::uint8_t* in_end = in_place ? in + state.in_place.size() : window + state.window_filled;
  bool source_ended = state.window_filled < kInputWindow;
  std::uint8_t* dst = block;
  std::uint8_t* unappended = block;  // first decoded byte not yet given to the sink
  std::uint32_t produced = 0;
  std::uint32_t appended = 0;
  std::uint32_t groups = 0;
  std::uint32_t reports = 0;

  // To a sink with room in place, the middle of the file is written where it goes: from when
  // the sink holds a whole ring of history until slack before the file's end, so that no byte
  // is copied twice. The stretch stops every few blocks, as the ring would, to report progress.
  std::uint8_t* direct = nullptr;      // where the stretch written in place began, while it lasts
  std::uint8_t* direct_end = nullptr;  // the least the stretch must stay before
  bool direct_tried = false;

  // Brings the input near the end of the delivered bytes on, if there is more; false if not.
  const auto refill = [&](const std::uint8_t* in_limit) {
    if (in < in_limit) return false;
    if (in_place) {
      const std::size_t left = static_cast<std::size_t>(in_end - in);
      std::memcpy(window, in, left);
      in = in_start = window;
      in_end = window + left;
      in_place = false;
      return true;
    }
    if (source_ended) return false;
    // The few bytes left go to the front when the window has no room for another read.
    std::size_t filled = static_cast<std::size_t>(in_end - window);
    if (kInputWindow + kInputMargin - filled < kHalfWindow) {
      filled = static_cast<std::size_t>(in_end - in);
      std::memmove(window, in, filled);
      in = window;
    }
    const std::size_t got = state.source->Read(window + filled, kHalfWindow);
    in_end = window + filled + got;
    source_ended = got < kHalfWindow;
    return true;
  };

  const auto report = [&] {
    // One report after the first group and one more for every further kProgressGroups.
    const std::uint32_t due = (groups + kProgressGroups - 1) / kProgressGroups;
    for (; reports < due; ++reports) {
      if (progress) progress(std::min(produced, size), size);
    }
  };

  for (;;) {
    const std::uint8_t* const dst_start = dst;
    std::uint8_t* const dst_limit =
        dst + (direct != nullptr
                   ? std::min<std::size_t>(direct_end - dst, kOutputBlocks * kHalfWindow)
                   : std::min<std::size_t>(out_end - dst, size - produced));
    const std::uint8_t* const in_limit =
        in_end - std::min<std::size_t>(in_end - in_start, kInputMargin);
    const Cursors next = asks_ahead ? DecodeGroups<true>({in, dst}, in_limit, dst_limit, groups)
                                    : DecodeGroups<false>({in, dst}, in_limit, dst_limit, groups);
    in = next.in;
    dst = next.dst;
    produced += static_cast<std::uint32_t>(dst - dst_start);

    if (direct != nullptr) {
      if (dst >= direct_end || (in >= in_limit && !refill(in_limit))) {
        // Back to the ring for the end of the file, with the history the sink holds.
        state.sink->Commit(static_cast<std::size_t>(dst - direct));
        appended = produced;
        std::memcpy(out, dst - kRingSize, kRingSize);
        dst = unappended = block;
        direct = nullptr;
      }
      report();
      continue;
    }

    // Another group is due (the first one always is, even for an empty file).
    if (produced < size || groups == 0) {
      if (!refill(in_limit) && dst < out_end) {
        // Near the end of the stream. Decode the group alone and make sure every byte of it
        // that the file depends on was there; padding after the file's end may be missing.
        const std::uint8_t* const group_start = in;
        const std::uint32_t produced_before = produced;
        std::uint8_t* const group_dst = dst;
        DecodeGroup(in, dst);
        produced += static_cast<std::uint32_t>(dst - group_dst);
        if (in > in_end) {
          const std::size_t needed = produced >= size
                                         ? BytesNeededOfGroup(group_start, size - produced_before)
                                         : static_cast<std::size_t>(in - group_start);
          if (group_start + needed > in_end) {
            report();
            return DecodeResult::Truncated;
          }
        }
        ++groups;
      }
    }

    // Hand whole blocks to the sink, as much of each as belongs to the file.
    while (static_cast<std::size_t>(dst - unappended) >= kHalfWindow && appended < size) {
      const std::uint32_t n = std::min<std::uint32_t>(kHalfWindow, size - appended);
      state.sink->Append(unappended, n);
      appended += n;
      unappended += kHalfWindow;
    }
    report();
    if (produced >= size) break;

    if (dst >= out_end) {
      // Keep the history and the bytes not yet appended; start again at the front.
      const std::size_t keep = static_cast<std::size_t>(dst - unappended);
      std::memmove(out, unappended - kRingSize, kRingSize + keep);
      unappended = block;
      dst = block + keep;
    }

    if (!direct_tried && appended >= kRingSize && size - appended > kOutputSlack + kHalfWindow) {
      direct_tried = true;
      const std::span<std::uint8_t> room = state.sink->InPlace();
      if (room.size() >= size - appended) {
        // The bytes not yet appended go first, where they belong.
        const std::size_t pending = static_cast<std::size_t>(dst - unappended);
        std::memcpy(room.data(), unappended, pending);
        direct = room.data();
        direct_end = direct + (size - appended) - kOutputSlack;
        dst = direct + pending;
      }
    }
  }

  if (appended < size) state.sink->Append(unappended, size - appended);
  return DecodeResult::Complete;
}

}  // namespace yp
