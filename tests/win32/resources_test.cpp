#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "payload/decoder.h"
#include "payload/update.h"
#include "win32/error.h"
#include "win32/resource.h"

namespace {

class VectorSink final : public yp::ByteSink {
 public:
  void Append(const std::uint8_t* src, std::size_t n) override { bytes.insert(bytes.end(), src, src + n); }
  std::vector<std::uint8_t> bytes;
};

yp::DecoderState state;  // large; one for the whole test program, as in the updater

class EmbeddedPayload : public testing::TestWithParam<payload::Payload> {};

TEST_P(EmbeddedPayload, DecodesToTheFileItWasPackedFrom) {
  const std::wstring name = GetParam().resource;
  const auto packed = win32::FindRcData(name);
  const auto original = win32::FindRcData(name + L"_ORIGINAL");

  yp::SpanSource source(packed.data(), packed.size());
  VectorSink sink;
  yp::Prime(state, source);
  state.sink = &sink;
  ASSERT_EQ(yp::DecodePayload(state), yp::DecodeResult::Complete);
  ASSERT_EQ(sink.bytes.size(), original.size());
  EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), original.begin()));
}

INSTANTIATE_TEST_SUITE_P(AllFour, EmbeddedPayload, testing::ValuesIn(payload::kPayloadList),
                         [](const auto& row) { return win32::WideToUtf8(row.param.resource); });

TEST(EmbeddedPayload, MissingNameRaisesTheResourceError) {
  try {
    win32::FindRcData(L"NOPE");
    FAIL() << "no exception";
  } catch (const win32::PlatformError& e) {
    EXPECT_EQ(e.Message(), L"NOPE リソースが見つかりません");
  }
}

}  // namespace
