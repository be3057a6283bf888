// Packs any bytes and unpacks them with the updater's decoder: the file must come back exactly,
// in a well-formed payload no larger than a literal-only one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "codec/packer.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/reference_decoder.h"
#include "tests/support/vector_sink.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 16;  // keeps each run quick

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<std::uint8_t> payload = yp::Pack(std::span(data, size));
  QM_FUZZ_CHECK(payload.size() <= yp::kHeaderSize + 9 * ((size + 7) / 8));
  QM_FUZZ_CHECK(payload[0] == 'Y' && payload[1] == 'P');
  QM_FUZZ_CHECK(yp_test::ReadU24(payload, 2) == size);
  QM_FUZZ_CHECK(yp_test::ReadU24(payload, 5) == payload.size() - yp::kHeaderSize);

  static const std::unique_ptr<yp::DecoderState> state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(payload.data(), payload.size());
  yp::Prime(*state, source);
  yp_test::VectorSink sink;
  state->sink = &sink;
  QM_FUZZ_CHECK(yp::DecodePayload(*state) == yp::DecodeResult::Complete);
  QM_FUZZ_CHECK(sink.bytes == std::vector<std::uint8_t>(data, data + size));
  return 0;
}
