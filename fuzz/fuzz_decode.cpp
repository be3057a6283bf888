// Decodes any bytes as a payload. The decoder must stay inside its buffers whatever it is given,
// append the decoded size in whole blocks and one shorter remainder, and, where it calls a
// payload complete, produce what the format defines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "codec/decoder.h"

namespace {

// Decoded sizes up to this are also compared with a plain decoding; beyond it only counted.
constexpr std::uint32_t kCompareUpTo = 1 << 20;

class CheckingSink final : public yp::ByteSink {
 public:
  explicit CheckingSink(bool keep) : keep_(keep) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    QM_FUZZ_CHECK(!sawShort_);  // only the last append may be short
    QM_FUZZ_CHECK(n > 0 && n <= yp::kHalfWindow);
    sawShort_ = n < yp::kHalfWindow;
    count_ += n;
    if (keep_) bytes_.insert(bytes_.end(), src, src + n);
  }
  std::size_t count() const { return count_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  bool keep_;
  bool sawShort_ = false;
  std::size_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// The format as plainly as it can be written: groups of a flag and eight items over a zeroed
// 16 KiB ring, one byte at a time; stream bytes past the end read as zeros.
std::vector<std::uint8_t> PlainDecode(const std::uint8_t* in, std::size_t size,
                                      std::uint32_t decoded) {
  std::vector<std::uint8_t> ring(yp::kRingSize, 0), out;
  std::size_t pos = yp::kHeaderSize, ringPos = 0;
  auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? in[i] : 0; };
  auto put = [&](std::uint8_t c) {
    out.push_back(c);
    ring[ringPos] = c;
    ringPos = (ringPos + 1) % yp::kRingSize;
  };
  do {
    unsigned flags = at(pos++);
    for (std::size_t item = 0; item < yp::kItemsPerGroup; ++item, flags <<= 1) {
      if ((flags & 0x80) == 0) {
        put(at(pos++));
        continue;
      }
      const std::uint8_t b1 = at(pos), b2 = at(pos + 1);
      pos += 2;
      const std::size_t distance = (b1 >> 4) | std::size_t{b2} << 4;
      std::size_t src = (ringPos + yp::kRingSize - distance) % yp::kRingSize;
      for (std::size_t i = 0; i < yp::kLengthTable[b1 & 0x0F]; ++i) {
        put(ring[src]);
        src = (src + 1) % yp::kRingSize;
      }
    }
  } while (out.size() < decoded);
  out.resize(decoded);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<yp::DecoderState> state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(data, size);
  yp::Prime(*state, source);
  state->trace = nullptr;
  const std::uint32_t decoded = state->decodedSize;
  CheckingSink sink(decoded <= kCompareUpTo);
  state->sink = &sink;
  const yp::DecodeResult result = yp::DecodePayload(*state);
  QM_FUZZ_CHECK(sink.count() <= decoded);
  if (result == yp::DecodeResult::Complete) {
    QM_FUZZ_CHECK(sink.count() == decoded);
    if (decoded <= kCompareUpTo) QM_FUZZ_CHECK(sink.bytes() == PlainDecode(data, size, decoded));
  }
  return 0;
}
