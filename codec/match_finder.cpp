#include "codec/match_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "codec/decoder.h"

namespace yp {
namespace {

constexpr std::size_t kPrefix = kRoomBefore;
static_assert(kPrefix == yp::kRingSize);
constexpr std::size_t kSlack = kRoomAfter;  // comparisons read this far past the end
constexpr std::size_t kMinMatch = yp::kLengthTable[0];
constexpr std::size_t kReachSlots = 4096;  // a power of two beyond the reach
static_assert(kReachSlots > yp::kMaxReach && std::has_single_bit(kReachSlots));
constexpr std::size_t kPart = std::size_t{1} << 16;  // positions searched as one job

// How many bytes from `len` on a and b have in common, at most `cap`, and whether a sorts above b
// there (meaningless at the cap). Reads whole words, up to kSlack - 1 bytes beyond the cap.
struct Comparison {
  std::size_t length;
  bool above;
};

inline Comparison Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t len,
                          std::size_t cap) {
  static_assert(std::endian::native == std::endian::little);
  while (len < cap) {
    std::uint64_t x, y;
    std::memcpy(&x, a + len, sizeof x);
    std::memcpy(&y, b + len, sizeof y);
    if (const std::uint64_t diff = x ^ y; diff != 0) {
      // The lowest differing byte comes first in memory.
      const int bit = std::countr_zero(diff);
      len += static_cast<std::size_t>(bit) / 8;
      const std::uint64_t byte = std::uint64_t{0xFF} << (bit & ~7);
      return {std::min(len, cap), (x & byte) > (y & byte)};
    }
    len += sizeof x;
  }
  return {cap, false};
}

// Compare from the first byte for a cap of at most kWideCompare, without a loop: where the
// suffixes of a walk share 8 to 32 bytes, a loop's exit is as hard to predict as the walk's turn,
// and skipping the bytes that a walk knows to be shared saves nothing. Reads kWideCompare bytes
// of each.
constexpr std::size_t kWideCompare = 32;

#if defined(__SSE2__)
inline Comparison CompareWide(const std::uint8_t* a, const std::uint8_t* b, std::size_t cap) {
  const auto load = [](const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i a_low = load(a);
  const __m128i a_high = load(a + 16);
  const __m128i b_low = load(b);
  const __m128i b_high = load(b + 16);
  // One bit per byte, the first byte lowest.
  const auto mask = [](__m128i low, __m128i high) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                                      static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
  };
  const std::uint64_t equal = mask(_mm_cmpeq_epi8(a_low, b_low), _mm_cmpeq_epi8(a_high, b_high));
  const std::uint64_t a_not_below = mask(_mm_cmpeq_epi8(_mm_max_epu8(a_low, b_low), a_low),
                                         _mm_cmpeq_epi8(_mm_max_epu8(a_high, b_high), a_high));
  const auto length = static_cast<std::size_t>(std::countr_zero(~equal | std::uint64_t{1} << cap));
  return {length, ((a_not_below >> length) & 1) != 0};
}
#else
// Without SSE2, word by word: the same result, with the loop's exit to predict.
inline Comparison CompareWide(const std::uint8_t* a, const std::uint8_t* b, std::size_t cap) {
  return Compare(a, b, 0, cap);
}
#endif

inline std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t len,
                                std::size_t cap) {
  return Compare(a, b, len, cap).length;
}

inline std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr std::uint64_t kMix1 = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t kMix2 = 0xC2B2AE3D27D4EB4Fu;

struct Match {
  std::size_t length = 0;
  std::uint32_t distance = 0;
};

// A binary search tree of the suffixes within reach, one per hash of their first kTreePrefix
// bytes, and beside it, for the matches shorter than that, a chain per hash of the first three
// bytes, and one of the first four, newest first: the trees split by five bytes are smaller, so
// their walks are shorter, while a match of three or four bytes only is nearly always the newest
// position of its chain. Each new position becomes the root and the old tree is split around
// it, so every path from a root runs from newer to older positions: a walk may stop at the
// first node out of reach, and the links of positions out of reach can be reused. A node that
// matches the new position as far as a comparison can go is replaced by it, since the newer one
// serves every later search as well and stays in reach longer. The positions in reach alone fix
// the tree's shape within reach, so a search gives the same answer however long ago the tree
// was started.
class SuffixTree {
 public:
  explicit SuffixTree(const std::uint8_t* buffer)
      : buffer_(buffer),
        heads_(std::size_t{1} << kHashBits),
        shortHeads_(kShortChains << kHashBits),
        children_(kReachSlots),
        shortOlder_(kShortChains * kReachSlots) {}

  // Empties the tree, and starts it: it is made with nothing set. Only the heads need clearing:
  // a walk reads no node it has not reached from a head, and an insertion sets the links of its
  // node. From now on the tree takes the positions from `first` on, one after the other.
  void Reset(std::uint32_t first) {
    std::fill(heads_.begin(), heads_.end(), 0);
    std::fill(shortHeads_.begin(), shortHeads_.end(), 0);
    nextRoot_ = TakeRoot(first);
  }

  // Inserts position `pos` of the buffer (with at least kMinMatch bytes left, `cap` the most a
  // match may count), the one after the position inserted last (or the first), and returns its
  // longest match among the positions in reach. Adds the nodes it compared to `steps`.
  [[gnu::always_inline]] Match Insert(std::uint32_t pos, std::size_t cap, std::size_t& steps) {
    const std::uint8_t* const cur = buffer_ + pos;
    // Near the end the hashes read some of the zeros that follow the file; a position with
    // fewer than kTreePrefix bytes left has only matches as short as that, which its chains find.
    const std::uint64_t word = Word(cur);
    std::uint32_t node = nextRoot_;
    // The next position's root, a second-level cache access, is read before this walk, whose
    // last branch is mispredicted more often than not: read after it, the next walk waited for
    // it. No walk reads the heads, and the head of the next position's tree is this position's
    // where the two share a tree. A position that is never inserted (the one after the last a
    // tree holds) is made a head all the same, in a tree that takes no more positions.
    nextRoot_ = TakeRoot(pos + 1);
    std::array<std::uint32_t, kShortChains> newest;
    for (std::size_t chain = 0; chain < kShortChains; ++chain) {
      std::uint32_t& short_head = shortHeads_[chain << kHashBits | Hash(word, kMinMatch + chain)];
      newest[chain] = short_head;
      shortOlder_[chain * kReachSlots + pos % kReachSlots] = short_head;
      short_head = pos;
    }
    // Where the next node found below (above) the new position is to be linked.
    std::uint32_t* below_link = &children_[pos % kReachSlots][kBelow];
    std::uint32_t* above_link = &children_[pos % kReachSlots][kAbove];
    Match best;
    // Position 0 stands for "no node": it is always out of reach of inserted positions.
    const std::uint32_t oldest = pos - static_cast<std::uint32_t>(yp::kMaxReach);
    // The newest match of the longest of the short lengths there is, where the tree found none
    // as long.
    const auto with_short = [&] {
      for (std::size_t chain = std::min(kShortChains, cap - kMinMatch + 1); chain-- > 0;) {
        const std::size_t length = kMinMatch + chain;
        if (best.length >= length) return best;
        for (std::uint32_t other = newest[chain]; other >= oldest;
             other = shortOlder_[chain * kReachSlots + other % kReachSlots]) {
          if (CommonLength(buffer_ + other, cur, 0, length) == length) {
            return Match{length, pos - other};
          }
        }
      }
      return best;
    };
    for (; node >= oldest; ++steps) {
      const std::uint8_t* const other = buffer_ + node;
      const Comparison c = CompareWide(other, cur, cap);
      if (c.length > best.length) best = {c.length, pos - node};
      std::array<std::uint32_t, 2>& children = children_[node % kReachSlots];
      if (c.length == cap) {
        *below_link = children[kBelow];
        *above_link = children[kAbove];
        return with_short();
      }
      // The nodes between this one and the new position lie in its subtree on their side.
      if (!c.above) {
        *below_link = node;
        below_link = &children[kAbove];
        node = children[kAbove];
      } else {
        *above_link = node;
        above_link = &children[kBelow];
        node = children[kBelow];
      }
    }
    *below_link = 0;
    *above_link = 0;
    return with_short();
  }

 private:
  static constexpr int kHashBits = 16;
  static constexpr std::size_t kTreePrefix = 5;
  static constexpr std::size_t kShortChains = kTreePrefix - kMinMatch;
  static constexpr std::size_t kBelow = 0;  // the subtree of suffixes that sort below a node
  static constexpr std::size_t kAbove = 1;  // ... and above

  // Makes `pos` the newest position of its tree, and returns the one before, its root.
  std::uint32_t TakeRoot(std::uint32_t pos) {
    std::uint32_t& head = heads_[Hash(Word(buffer_ + pos), kTreePrefix)];
    const std::uint32_t root = head;
    head = pos;
    return root;
  }

  // The hash of the first `length` bytes of `word`.
  static std::uint32_t Hash(std::uint64_t word, std::size_t length) {
    return static_cast<std::uint32_t>(((word << (64 - 8 * length)) * kMix1) >> (64 - kHashBits));
  }

  template <typename T>
  using Unset = std::vector<T, UnsetOnResize<T>>;
  const std::uint8_t* buffer_;
  Unset<std::uint32_t> heads_;
  Unset<std::uint32_t> shortHeads_;               // per short chain and hash
  Unset<std::array<std::uint32_t, 2>> children_;  // per slot: kBelow, kAbove
  Unset<std::uint32_t> shortOlder_;  // per short chain and slot: the next older of its chain
  std::uint32_t nextRoot_ = 0;       // the root of the next position's tree, taken before its walk
};

// For every copy length of the table from its entry kFirst on, the positions in reach whose
// first that many bytes hash alike, newest first. Where many suffixes in reach sort alike
// (tables of counters, say), the tree's walks grow long, while a chain finds the next longer
// copy in a step or two whatever the data: the lengths of the table are all a search needs to
// tell apart. A position's hash reads only some of the bytes of the longer lengths; equal bytes
// still hash alike, and every candidate is compared in full.
template <std::size_t kFirst>
class LengthChains {
 public:
  static constexpr std::size_t kLevels = yp::kLengthTable.size() - kFirst;
  static constexpr int kHashBits = 13;
  using Hashes = std::array<std::uint32_t, kLevels>;

  explicit LengthChains(const std::uint8_t* buffer)
      : buffer_(buffer), heads_(kLevels << kHashBits, 0), older_(kLevels * kReachSlots, 0) {}

  // Forgets every position held so far, which may lie before `floor` or, as a thread takes its
  // parts from the end backward, after it: from now on the chains hold positions from `floor`
  // on, each added after the ones before it.
  void Restart(std::uint32_t floor) { floor_ = floor; }

  // The hashes of position `pos`, with at least kMaxCopyLength bytes left, one per length.
  Hashes HashesAt(std::uint32_t pos) const {
    const std::uint8_t* const p = buffer_ + pos;
    const std::uint64_t first = Word(p);
    const std::uint64_t mixed = first * kMix1;
    Hashes hashes;
    // Unrolled, so that each length is a constant.
#pragma GCC unroll 16
    for (std::size_t level = 0; level < kLevels; ++level) {
      const std::size_t length = yp::kLengthTable[kFirst + level];
      std::uint64_t h;
      if (length <= sizeof first) {
        h = (first << (64 - 8 * length)) * kMix1;
      } else {
        h = (mixed ^ (Word(p + length - sizeof first) * kMix2)) * kMix1;
        if (length > 2 * sizeof first) h ^= Word(p + length / 2) * kMix2;
      }
      hashes[level] = static_cast<std::uint32_t>(h >> (64 - kHashBits));
    }
    return hashes;
  }

  // Adds position `pos` with its hashes.
  void Insert(std::uint32_t pos, const Hashes& hashes) {
#pragma GCC unroll 16
    for (std::size_t level = 0; level < kLevels; ++level) {
      std::uint32_t& head = heads_[level << kHashBits | hashes[level]];
      older_[level * kReachSlots + pos % kReachSlots] = head >= floor_ && head < pos ? head : 0;
      head = pos;
    }
  }

  // The longest match of position `pos` (not yet inserted, with at least kMaxCopyLength bytes
  // left) among the positions in reach, or one no shorter than the longest table length it
  // reaches; `known` is a match already known there, at least as long as any table length
  // before entry kFirst that the longest match reaches.
  Match Longest(std::uint32_t pos, const Hashes& hashes, Match known) const {
    const std::uint8_t* const cur = buffer_ + pos;
    const std::uint32_t oldest = std::max(floor_, pos - static_cast<std::uint32_t>(yp::kMaxReach));
    std::size_t level = 0;
    while (true) {
      while (level < kLevels && yp::kLengthTable[kFirst + level] <= known.length) ++level;
      if (level == kLevels) return known;
      const std::size_t wanted = yp::kLengthTable[kFirst + level];
      std::uint32_t node = heads_[level << kHashBits | hashes[level]];
      if (node >= pos) node = 0;  // forgotten: a later part's
      std::size_t length = 0;
      for (; node >= oldest; node = older_[level * kReachSlots + node % kReachSlots]) {
        length = CommonLength(buffer_ + node, cur, 0, yp::kMaxCopyLength);
        if (length >= wanted) break;
      }
      if (node < oldest) return known;  // nothing reaches the next length
      known = {length, pos - node};
    }
  }

 private:
  const std::uint8_t* buffer_;
  std::vector<std::uint32_t> heads_;
  std::vector<std::uint32_t> older_;  // per level and slot: the next older position of its chain
  std::uint32_t floor_ = 0;
};

// The tree tells matches apart only up to this copy length of the table, where its walks stay
// short: beyond it, a node that matches the new position that far is replaced by it, so that
// suffixes alike for long no longer pile up along one path. Whether a match reaches the longer
// lengths of the table is asked of the chains of those lengths.
constexpr std::size_t kTreeLevel = 13;
constexpr std::size_t kTreeCap = yp::kLengthTable[kTreeLevel];
static_assert(kTreeCap <= kWideCompare);
using LongChains = LengthChains<kTreeLevel + 1>;

// The hashes of the chains of the longer lengths, of every byte of each length, rolled on from
// one position to the next: a hash of a few words would let the chains fill with suffixes that
// agree in those words alone (the padding of a program, say), and every one of them costs a
// comparison.
class RollingHashes {
 public:
  // Hashes the position at `p`, with at least kMaxCopyLength bytes left.
  void Start(const std::uint8_t* p) {
    for (std::size_t level = 0; level < kLevels; ++level) {
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < Length(level); ++i) value = value * kBase + p[i];
      values_[level] = value;
    }
  }

  // From the position at `p`, with more than kMaxCopyLength bytes left, to the next one.
  void Advance(const std::uint8_t* p) {
#pragma GCC unroll 4
    for (std::size_t level = 0; level < kLevels; ++level) {
      values_[level] = (values_[level] - p[0] * kLeading[level]) * kBase + p[Length(level)];
    }
  }

  LongChains::Hashes Hashes() const {
    LongChains::Hashes hashes;
    for (std::size_t level = 0; level < kLevels; ++level) {
      hashes[level] =
          static_cast<std::uint32_t>((values_[level] * kMix1) >> (64 - LongChains::kHashBits));
    }
    return hashes;
  }

 private:
  static constexpr std::size_t kLevels = LongChains::kLevels;
  static constexpr std::uint64_t kBase = kMix2;
  static constexpr std::size_t Length(std::size_t level) {
    return yp::kLengthTable[kTreeLevel + 1 + level];
  }
  // The weight of a hash's first byte, per level: kBase to the power of its length less one.
  static constexpr std::array<std::uint64_t, kLevels> kLeading = [] {
    std::array<std::uint64_t, kLevels> leading{};
    for (std::size_t level = 0; level < kLevels; ++level) {
      leading[level] = 1;
      for (std::size_t i = 1; i < yp::kLengthTable[kTreeLevel + 1 + level]; ++i) {
        leading[level] *= kBase;
      }
    }
    return leading;
  }();

  std::array<std::uint64_t, kLevels> values_{};
};
using AllChains = LengthChains<0>;

// The chains of the longer lengths, filled only when asked: where the tree finds no match as
// long as kTreeCap (in data that does not compress, say), they cost nothing. When asked at a
// position, they first add every position in reach not added yet, in order, so they answer as
// if each had been added as the search passed it.
class LongSearch {
 public:
  explicit LongSearch(const std::uint8_t* buffer) : buffer_(buffer), chains_(buffer) {}

  // Forgets every position held so far, as LengthChains::Restart does.
  void Restart(std::uint32_t floor) {
    chains_.Restart(floor);
    next_ = floor;
    rolled_ = false;
  }

  // The longest match of position `pos` (with more than kMaxCopyLength bytes left, and after
  // every position asked about before), or one no shorter than the longest table length it
  // reaches; `known` is a match there of at least kTreeCap.
  Match Longest(std::uint32_t pos, Match known) {
    if (const std::uint32_t oldest = pos - static_cast<std::uint32_t>(yp::kMaxReach);
        next_ < oldest) {
      next_ = oldest;
      rolled_ = false;
    }
    if (!rolled_) {
      rolling_.Start(buffer_ + next_);
      rolled_ = true;
    }
    for (; next_ < pos; ++next_) {
      chains_.Insert(next_, rolling_.Hashes());
      rolling_.Advance(buffer_ + next_);
    }
    return chains_.Longest(pos, rolling_.Hashes(), known);
  }

 private:
  const std::uint8_t* buffer_;
  LongChains chains_;
  RollingHashes rolling_;
  std::uint32_t next_ = 0;  // the first position not added yet
  bool rolled_ = false;     // whether rolling_ holds the hashes of next_
};

// A thread's search: a tree and the chains of the longer lengths that it carries on from one
// part to the next where they meet, and the chains of every length it turns to where the
// tree's walks grow long.
struct Searcher {
  explicit Searcher(const std::uint8_t* buffer) : tree(buffer), long_search(buffer) {}
  SuffixTree tree;
  LongSearch long_search;
  std::optional<AllChains> chains;  // made when first needed: most files never need them
  std::size_t tree_end = 0;         // the buffer position the tree holds every position below, or 0
};

// Over a stretch of this many positions the tree may compare this many nodes per position on
// average before the rest of the part turns to the chains. Where that happens depends only on
// the file and the part, so the result depends on nothing else.
constexpr std::size_t kStretch = 4096;
constexpr std::size_t kDeepSteps = 24;

// The exact longest match at a position within kMaxCopyLength of the end of the file, by trying
// every distance in reach: for the last two bytes, too few to hash, and where a match reaches
// further than the tree tells lengths apart, since the chains' hashes would read past the end.
Match LongestNearTheEnd(const std::uint8_t* z, std::size_t pos, std::size_t cap) {
  Match best;
  for (std::uint32_t distance = 1; distance <= yp::kMaxReach && best.length < cap; ++distance) {
    const std::size_t length = CommonLength(z + pos - distance, z + pos, 0, cap);
    if (length > best.length) best = {length, distance};
  }
  return best;
}

// The match one position back, one byte shorter, holds here too; `previous` may be unset.
Match Shortened(const std::uint8_t* z, std::size_t pos, Match previous) {
  if (previous.length <= 1) return {};
  return {
      CommonLength(z + pos - previous.distance, z + pos, previous.length - 1, yp::kMaxCopyLength),
      previous.distance};
}

// Finds the matches of the file positions [first, last).
void FindRange(const std::uint8_t* z, std::size_t n, std::size_t first, std::size_t last,
               Searcher& searcher, LongestMatches& result) {
  const std::size_t end = kPrefix + n;
  // From here on, too few bytes are left for the chains' hashes (the prefix is longer).
  const std::size_t chain_end = end - yp::kMaxCopyLength;
  const std::size_t stop = kPrefix + last;
  std::size_t pos = kPrefix + first;
  SuffixTree& tree = searcher.tree;
  LongSearch& long_search = searcher.long_search;
  std::size_t unused = 0;
  if (searcher.tree_end != pos) {
    // Fills a fresh tree with the positions in reach of `first`; the chains fill themselves.
    tree.Reset(static_cast<std::uint32_t>(pos - yp::kMaxReach));
    long_search.Restart(static_cast<std::uint32_t>(pos - yp::kMaxReach));
    for (std::size_t fill = pos - yp::kMaxReach; fill < pos && end - fill >= kMinMatch; ++fill) {
      tree.Insert(static_cast<std::uint32_t>(fill), std::min(end - fill, kTreeCap), unused);
    }
  }
  searcher.tree_end = 0;
  const auto keep = [&](std::size_t at, Match best) {
    const std::size_t left = end - at;
    const std::size_t whole =
        CommonLength(z + at - kWholeRing, z + at, 0, std::min(left, yp::kMaxCopyLength));
    if (whole > best.length) best = {whole, kWholeRing};
    if (best.length >= kMinMatch || best.length == left) {
      result.length[at - kPrefix] = static_cast<std::uint8_t>(best.length);
      result.distance[at - kPrefix] = static_cast<std::uint16_t>(best.distance);
    } else {
      result.length[at - kPrefix] = 0;
    }
    return best;
  };

  // The tree, stretch by stretch, while its walks stay short.
  const std::size_t tree_stop = std::min(stop, chain_end);
  bool deep = false;
  Match previous;
  for (; pos < tree_stop && !deep;) {
    const std::size_t stretch_end = std::min(pos + kStretch, tree_stop);
    std::size_t steps = 0;
    for (; pos < stretch_end; ++pos) {
      Match best = tree.Insert(static_cast<std::uint32_t>(pos), kTreeCap, steps);
      if (best.length == kTreeCap) {
        if (const Match shortened = Shortened(z, pos, previous); shortened.length > kTreeCap) {
          best = shortened;
        }
        best = long_search.Longest(static_cast<std::uint32_t>(pos), best);
      }
      previous = keep(pos, best);
    }
    deep = steps > kDeepSteps * kStretch;
  }
  if (!deep) {
    // Near the end the tree still tells lengths apart up to kTreeCap or the bytes left: only
    // where a match reaches kTreeCap and more bytes are left must every distance be tried.
    for (; pos < stop; ++pos) {
      const std::size_t left = end - pos;
      Match best;
      if (left >= kMinMatch) {
        best = tree.Insert(static_cast<std::uint32_t>(pos), std::min(left, kTreeCap), unused);
      }
      if (left < kMinMatch || (best.length == kTreeCap && left > kTreeCap)) {
        best = LongestNearTheEnd(z, pos, left);
      }
      keep(pos, best);
    }
    searcher.tree_end = pos;
    return;
  }

  // The chains of every length for the rest of the part, filled first with the positions in
  // reach.
  if (!searcher.chains) searcher.chains.emplace(z);
  AllChains& chains = *searcher.chains;
  chains.Restart(static_cast<std::uint32_t>(pos - yp::kMaxReach));
  for (std::size_t fill = pos - yp::kMaxReach; fill < std::min(pos, chain_end); ++fill) {
    chains.Insert(static_cast<std::uint32_t>(fill),
                  chains.HashesAt(static_cast<std::uint32_t>(fill)));
  }
  for (; pos < stop; ++pos) {
    if (pos >= chain_end) {
      keep(pos, LongestNearTheEnd(z, pos, end - pos));
      continue;
    }
    const AllChains::Hashes hashes = chains.HashesAt(static_cast<std::uint32_t>(pos));
    previous = keep(
        pos, chains.Longest(static_cast<std::uint32_t>(pos), hashes, Shortened(z, pos, previous)));
    chains.Insert(static_cast<std::uint32_t>(pos), hashes);
  }
}

}  // namespace

// The buffer, the parts and the threads of one search. With one thread the caller searches
// every part, in order, before the search is handed over; with more, helper threads take the
// parts from the end of the file backward, and each finished part moves a frontier towards the
// start, behind which every match is final.
struct MatchSearch::State {
  State(FramedFile file, std::size_t threads)
      : n(file.file().size()), parts((n + kPart - 1) / kPart), buffer(file.buffer().data()) {
    std::fill_n(buffer, kPrefix, 0);
    std::fill_n(buffer + kPrefix + n, kSlack, 0);
    // Every position's length is written by the search.
    result.length.resize(n);
    result.distance.resize(n);
    const std::size_t workers =
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(parts, 1));
    searchers.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) searchers.emplace_back(buffer);
    finished.assign(parts, false);
    frontier = parts;
  }

  void Search(std::size_t part, Searcher& searcher) {
    const std::size_t first = part * kPart;
    const std::size_t last = std::min(n, first + kPart);
    FindRange(buffer, n, first, last, searcher, result);
    done += last - first;
  }

  void SearchBackward(Searcher& searcher) {
    for (std::size_t taken; (taken = next_part++) < parts;) {
      const std::size_t part = parts - 1 - taken;
      Search(part, searcher);
      const std::lock_guard lock(mutex);
      finished[part] = true;
      while (frontier > 0 && finished[frontier - 1]) --frontier;
      moved.notify_all();
    }
  }

  const std::size_t n;
  const std::size_t parts;
  std::uint8_t* const buffer;  // the file behind kPrefix bytes and before kSlack
  LongestMatches result;
  std::vector<Searcher> searchers;
  std::atomic<std::size_t> next_part = 0;
  std::atomic<std::size_t> done = 0;  // positions searched
  std::mutex mutex;
  std::condition_variable moved;
  std::vector<bool> finished;  // per part; under the mutex
  std::size_t frontier;        // the first part of those all finished up to the end; ditto
  std::vector<std::jthread> helpers;
};

std::vector<std::uint8_t, UnsetOnResize<std::uint8_t>> Framed(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t, UnsetOnResize<std::uint8_t>> buffer(kRoomBefore + data.size() +
                                                                kRoomAfter);
  std::copy(data.begin(), data.end(), buffer.begin() + kRoomBefore);
  return buffer;
}

MatchSearch::MatchSearch(FramedFile file, std::size_t threads,
                         const std::function<void(std::size_t)>& progress)
    : state_(std::make_unique<State>(file, threads)), progress_(progress) {
  State& s = *state_;
  if (s.searchers.size() == 1) {
    // In order, so that the tree carries on from each part to the next.
    for (std::size_t part = 0; part < s.parts; ++part) {
      s.Search(part, s.searchers[0]);
      if (progress_) progress_(s.done);
    }
    s.frontier = 0;
    return;
  }
  for (Searcher& searcher : s.searchers) {
    s.helpers.emplace_back([&s, &searcher] { s.SearchBackward(searcher); });
  }
}

MatchSearch::~MatchSearch() = default;  // the helpers join first: they were made last

void MatchSearch::AwaitFrom(std::size_t pos) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  while (s.frontier * kPart > pos) {
    s.moved.wait(lock);
  }
  lock.unlock();
  // The caller's callback is only ever called on the caller's thread.
  if (progress_) progress_(s.done);
}

LongestMatches& MatchSearch::matches() { return state_->result; }

LongestMatches FindLongestMatches(std::span<const std::uint8_t> data, std::size_t threads,
                                  const std::function<void(std::size_t)>& progress) {
  auto buffer = Framed(data);
  MatchSearch search(FramedFile{buffer}, threads, progress);
  search.AwaitFrom(0);
  return search.matches();
}

}  // namespace yp
