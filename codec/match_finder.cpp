#include "codec/match_finder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <thread>

#include "codec/decoder.h"

namespace yp {
namespace {

// The file is searched behind a ring's worth of zeros, so that matches reaching before its start
// need no special case.
constexpr std::size_t kPrefix = yp::kRingSize;
constexpr std::size_t kSlack = 8;  // word-wise comparison reads this far past the end
constexpr std::size_t kMinMatch = yp::kLengthTable[0];
constexpr std::size_t kTreeSlots = 4096;  // a power of two beyond the reach
static_assert(kTreeSlots > yp::kMaxReach && std::has_single_bit(kTreeSlots));
constexpr int kHashBits = 16;
constexpr std::size_t kPart = std::size_t{1} << 16;  // positions searched as one job
constexpr std::size_t kMaxThreads = 8;

// How many bytes from `len` on a and b have in common, at most `cap`. Reads whole words, up to
// kSlack - 1 bytes beyond the cap.
inline std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t len,
                                std::size_t cap) {
  while (len < cap) {
    std::uint64_t x, y;
    std::memcpy(&x, a + len, sizeof x);
    std::memcpy(&y, b + len, sizeof y);
    if (const std::uint64_t diff = x ^ y; diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        len += static_cast<std::size_t>(std::countr_zero(diff)) / 8;
      } else {
        len += static_cast<std::size_t>(std::countl_zero(diff)) / 8;
      }
      return std::min(len, cap);
    }
    len += sizeof x;
  }
  return cap;
}

inline std::uint32_t Hash3(const std::uint8_t* p) {
  const std::uint32_t v =
      std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

// A binary search tree of the suffixes within reach, one per hash of their first three bytes.
// Each new position becomes the root and the old tree is split around it, so every path from a
// root runs from newer to older positions: a walk may stop at the first node out of reach, and
// the links of positions out of reach can be reused. A node that matches the new position as
// far as a comparison can go is replaced by it, since the newer one serves every later search
// as well and stays in reach longer.
class SuffixTree {
 public:
  explicit SuffixTree(const std::uint8_t* buffer)
      : buffer_(buffer), heads_(std::size_t{1} << kHashBits), children_(kTreeSlots) {}

  // Empties the tree. Only the heads need clearing: a walk reads no node it has not reached
  // from a head.
  void Reset() { std::fill(heads_.begin(), heads_.end(), 0); }

  struct Match {
    std::size_t length = 0;
    std::uint32_t distance = 0;
  };

  // Inserts position `pos` of the buffer (with at least kMinMatch bytes left, `cap` the most a
  // match may count) and returns its longest match among the positions in reach.
  Match Insert(std::uint32_t pos, std::size_t cap) {
    const std::uint8_t* const cur = buffer_ + pos;
    std::uint32_t& head = heads_[Hash3(cur)];
    std::uint32_t node = head;
    head = pos;
    // Where the next node found below (above) the new position is to be linked, and the common
    // length of the nearest node known below (above) it. Every node left to visit lies between
    // those two, so it shares at least the shorter of the two lengths.
    std::uint32_t* belowLink = &children_[pos % kTreeSlots][kBelow];
    std::uint32_t* aboveLink = &children_[pos % kTreeSlots][kAbove];
    std::size_t belowLength = 0;
    std::size_t aboveLength = 0;
    Match best;
    // Position 0 stands for "no node": it is always out of reach of inserted positions.
    while (pos - node <= yp::kMaxReach) {
      const std::uint8_t* const other = buffer_ + node;
      const std::size_t length = CommonLength(other, cur, std::min(belowLength, aboveLength), cap);
      if (length > best.length) best = {length, pos - node};
      std::array<std::uint32_t, 2>& children = children_[node % kTreeSlots];
      if (length == cap) {
        *belowLink = children[kBelow];
        *aboveLink = children[kAbove];
        return best;
      }
      // The nodes between this one and the new position lie in its subtree on their side.
      if (other[length] < cur[length]) {
        *belowLink = node;
        belowLink = &children[kAbove];
        belowLength = length;
        node = children[kAbove];
      } else {
        *aboveLink = node;
        aboveLink = &children[kBelow];
        aboveLength = length;
        node = children[kBelow];
      }
    }
    *belowLink = 0;
    *aboveLink = 0;
    return best;
  }

 private:
  static constexpr std::size_t kBelow = 0;  // the subtree of suffixes that sort below a node
  static constexpr std::size_t kAbove = 1;  // ... and above

  const std::uint8_t* buffer_;
  std::vector<std::uint32_t> heads_;
  std::vector<std::array<std::uint32_t, 2>> children_;  // per slot: kBelow, kAbove
};

// Finds the matches of the file positions [first, last) with a fresh tree, which it first fills
// with the positions in reach of `first`. The result does not depend on where the search
// started, only on the positions in reach.
void FindRange(const std::uint8_t* z, std::size_t n, std::size_t first, std::size_t last,
               SuffixTree& tree, LongestMatches& result) {
  tree.Reset();
  const std::size_t end = kPrefix + n;
  for (std::size_t pos = kPrefix + first - yp::kMaxReach; pos < kPrefix + last; ++pos) {
    const std::size_t left = end - pos;
    const std::size_t cap = std::min(left, yp::kMaxCopyLength);
    const bool wanted = pos >= kPrefix + first;

    SuffixTree::Match best;
    if (left >= kMinMatch) {
      best = tree.Insert(static_cast<std::uint32_t>(pos), cap);
    } else if (wanted) {
      // Too short to hash: only a copy that covers the rest of the file can start here.
      for (std::uint32_t distance = 1; distance <= yp::kMaxReach && best.length < cap; ++distance) {
        if (CommonLength(z + pos - distance, z + pos, 0, cap) == cap) best = {cap, distance};
      }
    }
    if (!wanted) continue;
    const std::size_t whole = CommonLength(z + pos - kWholeRing, z + pos, 0, cap);
    if (whole > best.length) best = {whole, kWholeRing};
    if (best.length >= kMinMatch || best.length == left) {
      result.length[pos - kPrefix] = static_cast<std::uint8_t>(best.length);
      result.distance[pos - kPrefix] = static_cast<std::uint16_t>(best.distance);
    }
  }
}

}  // namespace

LongestMatches FindLongestMatches(std::span<const std::uint8_t> data,
                                  const std::function<void(std::size_t)>& progress) {
  const std::size_t n = data.size();
  std::vector<std::uint8_t> buffer(kPrefix + n + kSlack, 0);
  std::copy(data.begin(), data.end(), buffer.begin() + kPrefix);
  const std::uint8_t* const z = buffer.data();

  LongestMatches result;
  result.length.assign(n, 0);
  result.distance.assign(n, 0);

  // The file is searched in fixed parts on several threads; each part costs an extra reach of
  // insertions. The parts depend only on the file's size, and the results not even on that.
  const std::size_t parts = (n + kPart - 1) / kPart;
  const std::size_t threads =
      std::min({std::max<std::size_t>(std::thread::hardware_concurrency(), 1), kMaxThreads, parts});
  std::vector<SuffixTree> trees;
  trees.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) trees.emplace_back(z);
  std::atomic<std::size_t> nextPart = 0;
  std::atomic<std::size_t> done = 0;
  auto work = [&](SuffixTree& tree, bool reports) {
    for (std::size_t part; (part = nextPart++) < parts;) {
      const std::size_t first = part * kPart;
      const std::size_t last = std::min(n, first + kPart);
      FindRange(z, n, first, last, tree, result);
      done += last - first;
      // The caller's callback is only ever called on the caller's thread.
      if (reports && progress) progress(done);
    }
  };
  std::vector<std::jthread> helpers;
  for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work, std::ref(trees[i]), false);
  if (parts > 0) work(trees[0], true);
  helpers.clear();  // joins
  return result;
}

}  // namespace yp
