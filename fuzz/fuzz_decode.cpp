// Decodes any bytes as a payload. The decoder must stay inside its buffers whatever it is given,
// append the decoded size in whole blocks and one shorter remainder (or write it in place, to a
// sink that offers room), and, where it calls a payload complete, produce what the format defines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/reference_decoder.h"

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

// The same bytes as a source that must be read: the decoder takes them through its window.
class StreamedSource final : public yp::ByteSource {
 public:
  StreamedSource(const std::uint8_t* data, std::size_t size) : inner_(data, size) {}
  std::size_t Read(std::uint8_t* dst, std::size_t n) override { return inner_.Read(dst, n); }

 private:
  yp::SpanSource inner_;
};

// A sink of exactly the decoded size that the decoder may write into. Under ASan any write or
// read past that memory, or before it, is caught.
class InPlaceSink final : public yp::ByteSink {
 public:
  explicit InPlaceSink(std::size_t size) : bytes_(size) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    QM_FUZZ_CHECK(n <= bytes_.size() - used_);
    std::copy_n(src, n, bytes_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += n;
  }
  std::span<std::uint8_t> InPlace() override { return std::span(bytes_).subspan(used_); }
  void Commit(std::size_t n) override {
    QM_FUZZ_CHECK(n <= bytes_.size() - used_);
    used_ += n;
  }
  std::span<const std::uint8_t> taken() const { return std::span(bytes_).first(used_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<yp::DecoderState> state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(data, size);
  yp::Prime(*state, source);
  const std::uint32_t decoded = state->decoded_size;
  CheckingSink sink(decoded <= kCompareUpTo);
  state->sink = &sink;
  const yp::DecodeResult result = yp::DecodePayload(*state);
  QM_FUZZ_CHECK(sink.count() <= decoded);
  if (result == yp::DecodeResult::Complete) {
    QM_FUZZ_CHECK(sink.count() == decoded);
    if (decoded <= kCompareUpTo) {
      QM_FUZZ_CHECK(sink.bytes() == yp_test::ReferenceDecode(std::span(data, size)));
    }
  }

  // Read where they lie or through the window, the bytes decode the same; what a truncated
  // stream produces past its end is not fixed.
  StreamedSource streamed(data, size);
  yp::Prime(*state, streamed);
  CheckingSink again(decoded <= kCompareUpTo);
  state->sink = &again;
  QM_FUZZ_CHECK(yp::DecodePayload(*state) == result);
  if (result == yp::DecodeResult::Complete) {
    QM_FUZZ_CHECK(again.count() == sink.count() && again.bytes() == sink.bytes());
  }

  // Written in place, they decode the same too.
  if (decoded <= kCompareUpTo) {
    yp::SpanSource once_more(data, size);
    yp::Prime(*state, once_more);
    InPlaceSink in_place(decoded);
    state->sink = &in_place;
    QM_FUZZ_CHECK(yp::DecodePayload(*state) == result);
    if (result == yp::DecodeResult::Complete) {
      QM_FUZZ_CHECK(std::ranges::equal(in_place.taken(), sink.bytes()));
    }
  }
  return 0;
}
