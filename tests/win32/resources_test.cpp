#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/digest_record.h"
#include "tests/support/vector_sink.h"
#include "update/update.h"
#include "win32/error.h"
#include "win32/resource.h"

namespace {

yp::DecoderState state;  // large; one for the whole test program, as in the updater

class EmbeddedPayload : public testing::TestWithParam<update::Payload> {};

TEST_P(EmbeddedPayload, DecodesToTheFileItWasPackedFrom) {
  const std::wstring name = GetParam().resource;
  const auto packed = win32::FindRcData(name).value();
  const auto original = win32::FindRcData(name + L"_ORIGINAL").value();

  yp::SpanSource source(packed.data(), packed.size());
  yp_test::VectorSink sink;
  yp::Prime(state, source);
  state.sink = &sink;
  ASSERT_EQ(yp::DecodePayload(state), yp::DecodeResult::Complete);
  ASSERT_EQ(sink.bytes.size(), original.size());
  EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), original.begin()));
}

// The build's record of each file (its own SHA-256) agrees with the file and with this hash.
TEST_P(EmbeddedPayload, CarriesTheDigestRecordOfItsFile) {
  const std::wstring name = GetParam().resource;
  const auto original = win32::FindRcData(name + L"_ORIGINAL").value();
  const auto record = win32::FindRcData(name + L"_DIGEST");
  ASSERT_TRUE(record);
  const auto parsed = yp::ParseDigestRecord(*record);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size, original.size());
  EXPECT_EQ(parsed->sha256, yp::Sha256Of(original));
}

INSTANTIATE_TEST_SUITE_P(AllFour, EmbeddedPayload, testing::ValuesIn(update::kPayloadList),
                         [](const auto& row) { return win32::WideToUtf8(row.param.resource); });

TEST(EmbeddedPayload, MissingNameFindsNothing) { EXPECT_FALSE(win32::FindRcData(L"NOPE")); }

}  // namespace
