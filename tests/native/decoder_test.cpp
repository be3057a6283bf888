#include "codec/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <vector>

#include "tests/support/reference_decoder.h"
#include "tests/support/vector_sink.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using yp_test::ReferenceDecode;

// One item of a packed stream, for writing payloads by hand.
struct Item {
  bool copy;
  std::uint8_t literal;  // literal byte
  int length_code;       // index into kLengthTable
  int distance;          // 0..4095
};
Item Lit(std::uint8_t c) { return {false, c, 0, 0}; }
Item Copy(int length, int distance) {
  for (int code = 0; code < 16; ++code) {
    if (yp::kLengthTable[code] == length) return {true, 0, code, distance};
  }
  ADD_FAILURE() << "length " << length << " cannot be coded";
  return {};
}

// Groups the items (the last group padded with zero literals) behind a header.
Bytes Payload(std::uint32_t decoded_size, const std::vector<Item>& items, bool signature = true) {
  Bytes out = {signature ? std::uint8_t{'Y'} : std::uint8_t{'Z'},
               signature ? std::uint8_t{'P'} : std::uint8_t{'Q'}};
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(decoded_size >> (8 * i)));
  out.insert(out.end(), 3, 0);  // stream length: never read
  for (std::size_t g = 0; g < items.size(); g += 8) {
    const std::size_t flag_at = out.size();
    out.push_back(0);
    for (std::size_t i = 0; i < 8; ++i) {
      const Item item = g + i < items.size() ? items[g + i] : Lit(0);
      if (item.copy) {
        out[flag_at] |= static_cast<std::uint8_t>(0x80 >> i);
        out.push_back(static_cast<std::uint8_t>(item.length_code | (item.distance & 0x0F) << 4));
        out.push_back(static_cast<std::uint8_t>(item.distance >> 4));
      } else {
        out.push_back(item.literal);
      }
    }
  }
  const std::size_t stream = out.size() - yp::kHeaderSize;
  for (int i = 0; i < 3; ++i) out[5 + i] = static_cast<std::uint8_t>(stream >> (8 * i));
  return out;
}

struct Decoded {
  yp::DecodeResult result;
  Bytes bytes;
  std::vector<std::size_t> appends;
  std::vector<std::size_t> reports;  // the bytes done at each progress report
};

// A source that must be read, as a stream would be: the decoder's other way in.
class StreamedSource final : public yp::ByteSource {
 public:
  explicit StreamedSource(const Bytes& bytes) : inner_(bytes.data(), bytes.size()) {}
  std::size_t Read(std::uint8_t* dst, std::size_t n) override { return inner_.Read(dst, n); }

 private:
  yp::SpanSource inner_;
};

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t n) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// A sink that holds the whole file in memory of exactly its size, which the decoder may write
// into: the decoder's other way out. Appends land in the same memory. Guard bytes on both sides
// show a write outside it.
class InPlaceSink final : public yp::ByteSink {
 public:
  static constexpr std::size_t kGuard = 2048;
  static constexpr std::uint8_t kGuardByte = 0xA5;

  explicit InPlaceSink(std::size_t size) : size_(size), bytes_(size + 2 * kGuard, kGuardByte) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    ASSERT_LE(n, size_ - used_);
    std::copy_n(src, n, InPlace().begin());
    used_ += n;
    appends.push_back(n);
  }
  std::span<std::uint8_t> InPlace() override {
    return std::span(bytes_).subspan(kGuard + used_, size_ - used_);
  }
  void Commit(std::size_t n) override {
    ASSERT_LE(n, size_ - used_);
    used_ += n;
  }
  Bytes Taken() const { return Slice(bytes_, kGuard, used_); }
  bool GuardsIntact() const {
    const auto intact = [](auto bytes) {
      return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == kGuardByte; });
    };
    return intact(std::span(bytes_).first(kGuard)) && intact(std::span(bytes_).last(kGuard));
  }

  std::vector<std::size_t> appends;

 private:
  std::size_t size_;
  Bytes bytes_;
  std::size_t used_ = 0;
};

enum class Source { InMemory, Streamed };
enum class Sink { Appended, InPlace };

Decoded Decode(const Bytes& payload, Source kind = Source::InMemory,
               Sink sink_kind = Sink::Appended) {
  static auto state = std::make_unique<yp::DecoderState>();  // reused, as in the updater
  yp::SpanSource in_memory(payload.data(), payload.size());
  StreamedSource streamed(payload);
  yp::Prime(*state, kind == Source::InMemory ? static_cast<yp::ByteSource&>(in_memory) : streamed);
  const std::uint32_t size = state->decoded_size;
  yp_test::VectorSink appended;
  InPlaceSink in_place(size);
  if (sink_kind == Sink::InPlace) {
    state->sink = &in_place;
  } else {
    state->sink = &appended;
  }
  std::vector<std::size_t> reports;
  const yp::DecodeResult result =
      yp::DecodePayload(*state, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, size);
        EXPECT_LE(done, total);
        EXPECT_GE(done, reports.empty() ? 0 : reports.back());
        reports.push_back(done);
      });
  if (sink_kind == Sink::InPlace) {
    EXPECT_TRUE(in_place.GuardsIntact()) << "written outside the room the sink gave";
    return {result, in_place.Taken(), std::move(in_place.appends), std::move(reports)};
  }
  return {result, std::move(appended.bytes), std::move(appended.appends), std::move(reports)};
}

Bytes Repeat(std::uint8_t c, std::size_t n) { return Bytes(n, c); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<Item> Literals(const Bytes& bytes) {
  std::vector<Item> items;
  for (std::uint8_t c : bytes) items.push_back(Lit(c));
  return items;
}
Bytes Counting(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return out;
}

struct Case {
  const char* name;
  Bytes payload;
  Bytes expected;
  // The case's name in the test list, in place of the bytes of the object.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class DecodesTo : public testing::TestWithParam<Case> {};

TEST_P(DecodesTo, ExactlyTheExpectedBytes) {
  const Case& c = GetParam();
  const Decoded d = Decode(c.payload);
  ASSERT_EQ(d.result, yp::DecodeResult::Complete);
  EXPECT_EQ(d.bytes, c.expected);
  EXPECT_EQ(d.bytes, ReferenceDecode(c.payload));
}

std::vector<Item> With(std::vector<Item> items, std::initializer_list<Item> more,
                       const std::vector<Item>& after = {}) {
  items.insert(items.end(), more);
  items.insert(items.end(), after.begin(), after.end());
  return items;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DecodesTo,
    testing::Values(
        Case{"SizeZeroWritesNothing", Payload(0, {Lit('a')}), {}},
        Case{"HeaderOnlyIsAnEmptyFile", Payload(0, {}), {}},
        Case{"LiteralsThenSurplusOfTheLastGroupDropped",
             Payload(3, Literals({'a', 'b', 'c', 'd', 'e'})),
             {'a', 'b', 'c'}},
        Case{"DistanceZeroNearTheStartReadsZeros",
             Payload(6, {Lit('a'), Lit('b'), Lit('c'), Copy(3, 0)}),
             {'a', 'b', 'c', 0, 0, 0}},
        Case{"DistanceZeroReachesBackTheWholeRing",
             Payload(16384 + 4, With(Literals(Counting(16384)), {Copy(4, 0)})),
             Concat({Counting(16384), Bytes(Counting(4))})},
        Case{"DistanceBeyondWhatWasProducedReadsZeros",
             Payload(5, {Lit('x'), Copy(4, 100)}),
             {'x', 0, 0, 0, 0}},
        Case{"LongestRunRepeatsThePreviousByte", Payload(129, {Lit('r'), Copy(128, 1)}),
             Repeat('r', 129)},
        Case{"OverlappingCopyRepeatsAPattern",
             Payload(8, {Lit('a'), Lit('b'), Copy(6, 2)}),
             {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}},
        // Either side of where a copy starts to read what it writes itself, amid enough of a
        // stream that the decoder is not yet near its end.
        Case{"CopyReachingBackExactlyItsLength",
             Payload(96 + 3 + 96,
                     With(Literals(Counting(96)), {Copy(3, 3)}, Literals(Counting(96)))),
             Concat({Counting(96), Slice(Counting(96), 93, 3), Counting(96)})},
        Case{"CopyOverlappingItsOutputByOneByte",
             Payload(96 + 3 + 96,
                     With(Literals(Counting(96)), {Copy(3, 2)}, Literals(Counting(96)))),
             Concat({Counting(96), Slice(Counting(96), 94, 2), Slice(Counting(96), 94, 1),
                     Counting(96)})},
        Case{"CopyAcrossTheRingWrap",
             Payload(16381 + 16, With(Literals(Counting(16381)), {Copy(16, 4000)})),
             Concat({Counting(16381), Slice(Counting(16381), 16381 - 4000, 16)})},
        Case{"ExactMultipleOfTheBlock", Payload(16384, Literals(Counting(16384))), Counting(16384)},
        Case{"SizeOneShortOfABlockWithALiteralBeyondIt", Payload(16383, Literals(Counting(16384))),
             Counting(16383)},
        Case{"AnySignatureIsAccepted", Payload(2, {Lit('o'), Lit('k')}, false), {'o', 'k'}},
        Case{"BytesAfterTheStreamAreIgnored",
             Concat({Payload(2, {Lit('o'), Lit('k')}), Bytes{1, 2, 3}}),
             {'o', 'k'}}),
    [](const testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

TEST(Decoder, AppendsWholeBlocksAndOneShorterRemainder) {
  const Decoded d = Decode(Payload(40000, Literals(Counting(40000))));
  ASSERT_EQ(d.result, yp::DecodeResult::Complete);
  EXPECT_EQ(d.appends, (std::vector<std::size_t>{16384, 16384, 40000 - 2 * 16384}));

  const Decoded exact = Decode(Payload(32768, Literals(Counting(32768))));
  EXPECT_EQ(exact.appends, (std::vector<std::size_t>{16384, 16384}));
}

TEST(Decoder, ReportsProgressAfterTheFirstGroupAndEvery256Groups) {
  struct {
    std::size_t groups;
    std::size_t reports;
  } const cases[] = {{0, 1}, {1, 1}, {256, 1}, {257, 2}, {512, 2}, {513, 3}};
  for (const auto& c : cases) {
    const std::size_t size = c.groups * 8;
    const Decoded d = Decode(Payload(static_cast<std::uint32_t>(size), Literals(Counting(size))));
    EXPECT_EQ(d.reports.size(), c.reports) << c.groups << " groups";
  }
}

// Random streams of every kind of item, long enough to cross several blocks and refills: the
// optimised decoder must agree with the plain definition byte for byte. The first is as large as
// the largest files, which the decoder takes with a loop of their own.
TEST(Decoder, AgreesWithTheDefinitionOnRandomStreams) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    std::vector<Item> items;
    std::size_t produced = 0;
    const std::size_t target = round == 0 ? std::size_t{12} << 20 : 1 + rng() % 120000;
    const int copy_share = static_cast<int>(rng() % 100);
    while (produced < target) {
      if (static_cast<int>(rng() % 100) < copy_share) {
        const int code = static_cast<int>(rng() % 16);
        const int distance =
            rng() % 8 == 0 ? static_cast<int>(rng() % 16) : static_cast<int>(rng() % 4096);
        items.push_back({true, 0, code, distance});
        produced += yp::kLengthTable[code];
      } else {
        // Mostly a few values, which give copies something to repeat; now and then any byte, as
        // the loop reads a literal with the byte after it as if it were a copy.
        items.push_back(Lit(static_cast<std::uint8_t>(rng() % 8 == 0 ? rng() : rng() % 4)));
        ++produced;
      }
    }
    const auto size =
        static_cast<std::uint32_t>(target - rng() % std::min<std::size_t>(target, 64));
    // Half of them are followed by bytes that would decode as the longest copies, should the
    // decoder run on past the file's end.
    const Bytes payload = Concat({Payload(size, items), Repeat(0xFF, round % 2 == 0 ? 0 : 2048)});
    for (const Source kind : {Source::InMemory, Source::Streamed}) {
      for (const Sink sink_kind : {Sink::Appended, Sink::InPlace}) {
        const Decoded d = Decode(payload, kind, sink_kind);
        ASSERT_EQ(d.result, yp::DecodeResult::Complete) << "round " << round;
        ASSERT_EQ(d.bytes, ReferenceDecode(payload)) << "round " << round;
      }
    }
  }
}

// Written in place, a group may spill past the file's end only into room the sink gave: here
// the last group starts 577 bytes before the end and its eight longest copies produce 1024.
TEST(Decoder, WritesInPlaceNoFurtherThanTheRoomItWasGiven) {
  constexpr std::size_t kBeforeLastGroup = 100000 - 576;  // whole groups of literals
  std::vector<Item> items = Literals(Counting(kBeforeLastGroup));
  items.insert(items.end(), 8, Copy(128, 1));
  const Bytes payload =
      Concat({Payload(static_cast<std::uint32_t>(kBeforeLastGroup + 577), items), Repeat(0, 64)});
  const Decoded d = Decode(payload, Source::InMemory, Sink::InPlace);
  ASSERT_EQ(d.result, yp::DecodeResult::Complete);
  EXPECT_EQ(d.bytes, ReferenceDecode(payload));
}

// A payload cut short must be refused, wherever the cut falls; only the padding of the final
// group may be missing, since it never reaches the file.
TEST(Decoder, RefusesAStreamThatEndsBeforeTheFile) {
  const Bytes full = Payload(100000, Literals(Counting(100000)));
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{4}, std::size_t{7}, std::size_t{9}, std::size_t{20000},
        std::size_t{32768}, std::size_t{40000}, full.size() - 9, full.size() - 1}) {
    const Bytes truncated(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    for (const Source kind : {Source::InMemory, Source::Streamed}) {
      for (const Sink sink_kind : {Sink::Appended, Sink::InPlace}) {
        EXPECT_EQ(Decode(truncated, kind, sink_kind).result, yp::DecodeResult::Truncated)
            << "cut at " << cut;
      }
    }
  }
}

TEST(Decoder, AcceptsAFinalGroupWithoutItsPadding) {
  // 10 literals: the second group's last six items are padding and may be absent.
  Bytes payload = Payload(10, Literals(Counting(10)));
  payload.resize(payload.size() - 6);
  const Decoded d = Decode(payload);
  ASSERT_EQ(d.result, yp::DecodeResult::Complete);
  EXPECT_EQ(d.bytes, Counting(10));

  // ...but not the item that completes the file: a copy's second byte.
  Bytes cut = Payload(6, {Lit('a'), Lit('b'), Lit('c'), Copy(3, 3)});
  cut.resize(yp::kHeaderSize + 1 + 3 + 1);
  EXPECT_EQ(Decode(cut).result, yp::DecodeResult::Truncated);
}

}  // namespace
