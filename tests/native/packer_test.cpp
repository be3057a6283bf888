#include "codec/packer.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/match_finder.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/vector_sink.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using yp_test::ReadU24;

// What the updater's decoder makes of a payload; nullopt when it calls it truncated.
std::optional<Bytes> Unpack(const Bytes& payload) {
  auto state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(payload.data(), payload.size());
  yp::Prime(*state, source);
  yp_test::VectorSink sink;
  state->sink = &sink;
  if (yp::DecodePayload(*state) != yp::DecodeResult::Complete) return std::nullopt;
  return std::move(sink.bytes);
}

// A payload of literals only: the most any file may cost.
std::size_t LiteralSize(std::size_t n) { return 8 + 9 * ((n + 7) / 8); }

// The smallest payload for `data`, found without the packer's reasoning: every item the format
// can code (both kinds, all 4,096 distance codes, all 16 length codes) is tried at every
// position, each copy run byte by byte on a 16 KiB ring as the decoder runs it, and the sizes
// are counted byte by byte (a flag byte per group, one byte per literal, two per copy, zero
// literals to fill the final group) in a search forward over the position and the number of
// items the current group holds.
std::size_t ReferenceSize(const Bytes& data) {
  constexpr std::size_t kRing = 16384, kMask = kRing - 1;
  constexpr std::size_t kInf = std::numeric_limits<std::size_t>::max();
  const std::size_t n = data.size();
  std::vector<std::array<std::size_t, 8>> cost(n + 1);
  for (auto& row : cost) row.fill(kInf);
  cost[0][0] = 0;
  std::vector<std::uint8_t> ring(kRing, 0);
  for (std::size_t p = 0; p < n; ++p) {
    // The most bytes of the file that a copy starting here reproduces, over all distances.
    std::size_t reproduced = 0;
    for (std::size_t d = 0; d < 4096; ++d) {
      const std::size_t src = (p - d) & kMask;
      std::size_t i = 0;
      for (; i < 128 && p + i < n; ++i) {
        // Slots this copy has already written hold its own output.
        const std::size_t slot = (src + i) & kMask;
        const std::size_t ahead = (slot - p) & kMask;
        const std::uint8_t c = ahead < i ? data[p + ahead] : ring[slot];
        if (c != data[p + i]) break;
      }
      reproduced = std::max(reproduced, i);
    }
    for (std::size_t k = 0; k < 8; ++k) {
      if (cost[p][k] == kInf) continue;
      const std::size_t here = cost[p][k] + (k == 0 ? 1 : 0);
      const std::size_t next = (k + 1) % 8;
      cost[p + 1][next] = std::min(cost[p + 1][next], here + 1);
      for (const std::size_t length : yp::kLengthTable) {
        const std::size_t covered = std::min(length, n - p);
        if (covered > reproduced) continue;
        cost[p + covered][next] = std::min(cost[p + covered][next], here + 2);
      }
    }
    ring[p & kMask] = data[p];
  }
  std::size_t best = kInf;
  for (std::size_t k = 0; k < 8; ++k) {
    if (cost[n][k] != kInf) best = std::min(best, cost[n][k] + (8 - k) % 8);
  }
  return 8 + best;
}

Bytes Random(std::size_t n, std::uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(pick(rng));
  return out;
}

// Words of a small vocabulary, like the script files a game carries.
Bytes Text(std::size_t n) {
  static const char* const kWords[] = {"the ",   "lantern ", "moor ", "quill ", "whispered ",
                                       "north ", "gate ",    "of ",   "and ",   "stone\n"};
  std::mt19937 rng(7);
  Bytes out;
  while (out.size() < n) {
    const std::string w = kWords[rng() % std::size(kWords)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Repeat(std::uint8_t c, std::size_t n) { return Bytes(n, c); }

// Packs, checks the header and the bound, and returns the payload; the file must come back.
Bytes PackAndCheck(const Bytes& data) {
  const Bytes payload = yp::Pack(data);
  EXPECT_GE(payload.size(), 8u);
  if (payload.size() < 8) return payload;
  EXPECT_EQ(payload[0], 'Y');
  EXPECT_EQ(payload[1], 'P');
  EXPECT_EQ(ReadU24(payload, 2), data.size());
  EXPECT_EQ(ReadU24(payload, 5), payload.size() - 8);
  EXPECT_LE(payload.size(), LiteralSize(data.size()));
  const std::optional<Bytes> back = Unpack(payload);
  EXPECT_TRUE(back.has_value());
  if (back) EXPECT_TRUE(*back == data) << "packed file does not unpack to itself";
  return payload;
}

struct Case {
  const char* name;
  Bytes data;
};

// Files of every kind round-trip through the updater's decoder.
TEST(Pack, RoundTripsThroughTheDecoder) {
  const Bytes block = Random(16384, 3);
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0, 0}},
      {"zeros from the start", Repeat(0, 1000)},
      {"long run", Concat({'x'}, Repeat('a', 5000))},
      {"ring size less one", Text(16383)},
      {"ring size", Text(16384)},
      {"ring size plus one", Text(16385)},
      {"text across several ring turns", Text(200000)},
      {"incompressible", Random(100000, 1)},
      {"small alphabet", Random(50000, 2, 3)},
      {"whole-ring repeat", Concat(block, Bytes(block.begin(), block.begin() + 5000))},
      {"copy past the end", {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'}},
      {"period past the end", Concat(Random(20, 4), Random(20, 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackAndCheck(c.data);
  }
}

TEST(Pack, RoundTripsARealWindowsProgram) {
  const std::filesystem::path exe = "/usr/lib/i386-linux-gnu/wine/i386-windows/wordpad.exe";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not installed";
  std::ifstream in(exe, std::ios::binary);
  const Bytes data((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(data.empty());
  const Bytes payload = PackAndCheck(data);
  EXPECT_LT(payload.size(), data.size() / 2);  // programs pack well; a literal-only parse does not
}

// No payload of the file is shorter: the packer's size equals the exhaustive reference.
TEST(Pack, IsOptimalForEveryShortFileOverASmallAlphabet) {
  const std::array<std::uint8_t, 3> alphabet = {0, 1, 2};
  for (std::size_t n = 0; n <= 7; ++n) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < n; ++i) count *= alphabet.size();
    for (std::size_t index = 0; index < count; ++index) {
      Bytes data(n);
      for (std::size_t i = 0, rest = index; i < n; ++i, rest /= alphabet.size()) {
        data[i] = alphabet[rest % alphabet.size()];
      }
      SCOPED_TRACE(::testing::PrintToString(data));
      ASSERT_EQ(PackAndCheck(data).size(), ReferenceSize(data));
    }
  }
}

TEST(Pack, IsOptimalForRandomFilesUpToTwoGroupsAndMore) {
  std::mt19937 rng(11);
  const std::array<int, 3> alphabets = {2, 3, 4};
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 8 + rng() % 25;
    Bytes data = Random(n, static_cast<std::uint32_t>(rng()), alphabets[round % 3]);
    if (round % 2 == 0) {
      for (auto& b : data) b = b == 3 ? std::uint8_t{'a'} : b;  // zeros and other bytes
    }
    SCOPED_TRACE(::testing::PrintToString(data));
    ASSERT_EQ(PackAndCheck(data).size(), ReferenceSize(data));
  }
}

// Zero-padded records with counters, like the tables of a game's archives: many suffixes alike,
// so the longest match lies deep in the search.
Bytes Records(std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes record = {0, 0,
                          0, static_cast<std::uint8_t>(i),
                          0, 0,
                          0, static_cast<std::uint8_t>(i / 7),
                          0, static_cast<std::uint8_t>(i * 13 % 5),
                          2, 0,
                          0, 0,
                          0, 0};
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// A random block and two copies of it, each with a byte changed at gaps of 40 to 200 bytes, at
// other places in each: copies from 33 to 128 bytes long, whose best distance changes along the
// file.
Bytes ChangedCopies() {
  const Bytes block = Random(1500, 9);
  std::mt19937 rng(10);
  Bytes out = block;
  for (int copy = 0; copy < 2; ++copy) {
    Bytes changed = block;
    for (std::size_t at = rng() % 40; at < changed.size(); at += 40 + rng() % 160) {
      changed[at] ^= 0x5A;
    }
    out = Concat(out, changed);
  }
  return out;
}

// Short copies of a random block, each followed by new random bytes, where no copy starts, of a
// length that varies: the copies end at every offset below the top of such a stretch, which the
// parse takes eight positions at a time.
Bytes CopiesBetweenNewBytes() {
  const Bytes block = Random(3000, 15);
  Bytes out = block;
  for (std::size_t i = 0; i < 192; ++i) {
    const std::size_t from = i * 41 % 2900;
    const std::size_t length = 3 + i % 29;
    out = Concat(out, Bytes(block.begin() + static_cast<std::ptrdiff_t>(from),
                            block.begin() + static_cast<std::ptrdiff_t>(from + length)));
    out = Concat(out, Random(9 + i % 24, 100 + static_cast<std::uint32_t>(i)));
  }
  return out;
}

// Larger files, whose best copies reach where short files cannot: the whole ring back, the
// farthest distance, the zeros before the start from far into the file, runs across a ring
// turn; and files with many candidate matches.
TEST(Pack, IsOptimalOnLargerFiles) {
  const Bytes block = Random(16384, 5);
  const Bytes block300(block.begin(), block.begin() + 300);
  Bytes changed300 = block300;
  changed300[100] ^= 0x5A;
  const std::vector<Case> cases = {
      {"whole ring back", Concat(block, Bytes(block.begin(), block.begin() + 300))},
      {"farthest distance", Concat(Bytes(block.begin(), block.begin() + 4095),
                                   Bytes(block.begin(), block.begin() + 40))},
      {"zeros of the unwritten ring", Concat(Random(5000, 6), Repeat(0, 40))},
      {"runs across the ring turn",
       Concat(Random(16370, 8), Concat(Repeat('r', 30), Bytes(block.begin(), block.begin() + 9)))},
      {"records", Records(300)},
      // Past its first 4,096 positions the tree's walks here are long enough that the search
      // turns to its hash chains, up to the end of the file.
      {"records searched by the hash chains", Records(640)},
      {"text searched by the hash chains", Concat(Records(300), Text(4000))},
      {"text", Text(5000)},
      // Thousands of distinct short strings within reach, so that some share a hash with the
      // one searched for, newer than its own match.
      {"random letters", Random(6000, 14, 20)},
      {"long copies of changed blocks", ChangedCopies()},
      {"copies between new bytes", CopiesBetweenNewBytes()},
      // At the start of the block's last copy (256 bytes: two copies of 128) a newer, changed
      // copy matches 100 bytes and the block itself all: the newer one may not hide the older.
      {"a newer copy shorter than an older one",
       Concat(Concat(Concat(block300, Random(200, 11)), Concat(changed300, Random(200, 12))),
              Concat(Bytes(block300.begin(), block300.begin() + 256), Random(50, 13)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PackAndCheck(c.data).size(), ReferenceSize(c.data));
  }
}

// Bytes from `first` to 255 in which no two adjacent bytes occur twice in the same order: the
// Lyndon words of length one and two over that alphabet in order (a de Bruijn sequence), cut
// at n. They hold no copy of two bytes or more.
Bytes DistinctPairs(std::size_t n, int first) {
  Bytes out;
  for (int a = first; a < 256 && out.size() < n; ++a) {
    out.push_back(static_cast<std::uint8_t>(a));
    for (int b = a + 1; b < 256; ++b) {
      out.insert(out.end(), {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
    }
  }
  out.resize(n);
  return out;
}

// The last one or two bytes of a file are too few to start a copy of their own, but a copy that
// covers them may run past the end. Here they occur only at the start of the file, `distance`
// back: at 4,095 a copy reaches them, at 4,096 none does. With the copy, the 4,097 bytes take
// one group fewer than as literals, and one byte more for the copy.
TEST(Pack, CopiesTheLastBytesFromTheFarthestDistance) {
  const Bytes tail = {1, 2};
  for (const std::size_t distance : {yp::kMaxReach, yp::kMaxReach + 1}) {
    SCOPED_TRACE(testing::Message() << "tail " << distance << " back");
    const Bytes data = Concat(Concat(tail, DistinctPairs(distance - tail.size(), 3)), tail);
    const bool reached = distance <= yp::kMaxReach;
    const yp::LongestMatches matches = yp::FindLongestMatches(data, 1, {});
    for (std::size_t left = 1; left <= tail.size(); ++left) {
      const std::size_t p = data.size() - left;
      EXPECT_EQ(matches.length[p], reached ? left : 0u) << left << " bytes left";
      if (reached) EXPECT_EQ(matches.distance[p], distance) << left << " bytes left";
    }
    const std::size_t size = PackAndCheck(data).size();
    EXPECT_EQ(size, ReferenceSize(data));
    EXPECT_EQ(size, reached ? LiteralSize(data.size()) - (1 + yp::kItemsPerGroup) + 1
                            : LiteralSize(data.size()));
  }
}

// The search runs in parts, on as many threads as it is given, carrying its tree on where a
// thread's parts adjoin and turning to hash chains where the tree's walks grow long: none of it
// may change a byte of the payload, or the updater would not be reproducible.
TEST(Pack, GivesTheSamePayloadOnAnyNumberOfThreads) {
  const Bytes copies = ChangedCopies();
  const Bytes original = Concat(Text(150000), Concat(Random(40000, 12, 16), Records(9000)));
  const Case cases[] = {
      // The copies of changed blocks span the start of the last part.
      {"text, records, noise and changed copies",
       Concat(Concat(Concat(Text(150000), Records(9000)), Concat(Random(70000, 12), Text(90000))),
              Concat(copies, Concat(copies, copies)))},
      // A thread that starts a part after one later in the file starts its tree afresh: nothing
      // of the tree it left may show, and here the later part holds the same bytes.
      {"a file and its copy", Concat(original, original)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes one = PackAndCheck(c.data);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      EXPECT_TRUE(yp::Pack(c.data, {}, threads) == one);
    }
  }
}

// A file whose last four bytes occur twice before, followed by a zero and by 0x11 (and then by
// bytes that differ, so that no longer copy covers the end), so that the bytes after the end
// decide which one a search keyed by five bytes finds.
Bytes EndSeenTwiceBefore() {
  const Bytes tail = {'w', 'x', 'y', 'z'};
  Bytes data;
  for (int i = 0; i < 600; ++i) data.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
  for (const int after : {0x00, 0x11}) {
    data = Concat(Concat(data, tail), {static_cast<std::uint8_t>(after)});
    for (int i = 0; i < 50; ++i) data.push_back(static_cast<std::uint8_t>(0x80 + i + after * 4));
  }
  return Concat(data, tail);
}

// The search leaves much of its memory unset until it writes it, and reads a little past the end
// of the file (a hash near the end takes a whole word): nothing it reads may depend on what the
// memory held before. The C library fills each allocation with the complement of the byte it is
// given.
TEST(Pack, GivesTheSamePayloadWhateverTheMemoryHeldBefore) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the C library cannot be told to fill new allocations";
#else
  const Bytes data = EndSeenTwiceBefore();
  const Bytes clean = PackAndCheck(data);
  for (const int complement : {0xEE, 0xFF, 0xA5}) {
    SCOPED_TRACE(testing::Message() << "allocations filled with " << (complement ^ 0xFF));
    mallopt(M_PERTURB, complement);
    const Bytes payload = yp::Pack(data);
    mallopt(M_PERTURB, 0);
    EXPECT_TRUE(payload == clean);
  }
#endif
}

// A file packed where it lies, in a buffer with room around it, gives the payload of its copy,
// whatever the room held: copies reach before the start into zeros, and hashes near the end read
// past it.
TEST(Pack, GivesTheSamePayloadForAFileWhereItLies) {
  const Case cases[] = {
      {"zeros at the start", Concat(Repeat(0, 300), Text(20000))},
      {"the end seen twice before", EndSeenTwiceBefore()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes copied = PackAndCheck(c.data);
    // The end's bytes are followed once by a zero and once by 0x11.
    for (const std::uint8_t room : {std::uint8_t{0x00}, std::uint8_t{0x11}, std::uint8_t{0xA5}}) {
      SCOPED_TRACE(testing::Message() << "room filled with " << int{room});
      auto buffer = yp::Framed(c.data);
      std::fill_n(buffer.begin(), yp::kRoomBefore, room);
      std::fill_n(buffer.end() - yp::kRoomAfter, yp::kRoomAfter, room);
      const yp::FramedFile file(buffer);
      EXPECT_TRUE(yp::Pack(file, {}, 1) == copied);
      EXPECT_TRUE(std::ranges::equal(file.file(), c.data));
    }
  }
}

TEST(Pack, RefusesWhatAPayloadCannotHold) {
  // The largest file packs; one byte more is refused before any work.
  const Bytes largest(yp::kMaxDecodedSize, 0);
  EXPECT_EQ(ReadU24(yp::Pack(largest), 2), yp::kMaxDecodedSize);
  EXPECT_THROW(yp::Pack(Bytes(yp::kMaxDecodedSize + 1, 0)), yp::PackError);
  // Incompressible data grows by an eighth: past about 14.9 MB its stream no longer fits.
  EXPECT_THROW(yp::Pack(Random(14950000, 9)), yp::PackError);
}

TEST(Pack, ReportsProgressUpToTheTotal) {
  const Bytes data = Text(300000);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  yp::Pack(data, [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
  ASSERT_GE(calls.size(), 2u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_LE(calls[i].first, calls[i].second);
    EXPECT_EQ(calls[i].second, calls.front().second);
    if (i > 0) EXPECT_GE(calls[i].first, calls[i - 1].first);
  }
  EXPECT_EQ(calls.back().first, calls.back().second);
}

}  // namespace
