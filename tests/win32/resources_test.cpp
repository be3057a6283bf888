#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/digest.h"
#include "codec/payload_list.h"
#include "tests/support/vector_sink.h"
#include "update/update.h"
#include "win32/error.h"
#include "win32/resource.h"

namespace yp {
// A case's name in the test list, in place of the bytes of its pointers.
void PrintTo(const Payload& payload, std::ostream* out) {
  *out << win32::WideToUtf8(payload.resource) << " -> " << win32::WideToUtf8(payload.file);
}
}  // namespace yp

namespace {

yp::DecoderState state;  // large; one for the whole test program, as in the updater

class EmbeddedPayload : public testing::TestWithParam<update::Payload> {};

// The digest is the build's own reading of the file (its size and SHA-256, taken apart from the
// packer), so a payload that decodes to what it says is the very file.
TEST_P(EmbeddedPayload, DecodesToTheFileItWasPackedFrom) {
  const std::wstring name = GetParam().resource;
  const auto packed = win32::FindRcData(name).value();
  const auto digest = win32::FindRcData(name + yp::kDigestSuffix);
  ASSERT_TRUE(digest);
  const auto parsed = yp::ParseDigest(*digest);
  ASSERT_TRUE(parsed);

  yp::SpanSource source(packed.data(), packed.size());
  yp_test::VectorSink sink;
  yp::Prime(state, source);
  state.sink = &sink;
  ASSERT_EQ(yp::DecodePayload(state), yp::DecodeResult::Complete);
  EXPECT_NE(sink.bytes.size(), 0u);
  EXPECT_EQ(sink.bytes.size(), parsed->size);
  EXPECT_EQ(yp::Sha256Of(sink.bytes), parsed->sha256);
}

INSTANTIATE_TEST_SUITE_P(AllFour, EmbeddedPayload, testing::ValuesIn(update::kPayloadList),
                         [](const auto& row) { return win32::WideToUtf8(row.param.resource); });

TEST(EmbeddedPayload, MissingNameFindsNothing) { EXPECT_FALSE(win32::FindRcData(L"NOPE")); }

}  // namespace
