#include "tools/yppack/payload.h"

#include <algorithm>
#include <memory>

#include "codec/decoder.h"
#include "codec/format.h"

namespace yppack {
namespace {

class VectorSink final : public yp::ByteSink {
 public:
  explicit VectorSink(Bytes& out) : out_(out) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    out_.insert(out_.end(), src, src + n);
  }

 private:
  Bytes& out_;
};

// Compares what is decoded with the file it should be, as it comes.
class ComparingSink final : public yp::ByteSink {
 public:
  explicit ComparingSink(std::span<const std::uint8_t> expected) : expected_(expected) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    same_ = same_ && n <= expected_.size() - at_ &&
            std::equal(src, src + n, expected_.begin() + static_cast<std::ptrdiff_t>(at_));
    at_ += n;
  }
  // Whether everything appended was the file, and all of it.
  bool Same() const { return same_ && at_ == expected_.size(); }

 private:
  std::span<const std::uint8_t> expected_;
  std::size_t at_ = 0;
  bool same_ = true;
};

// Decodes `payload` as the updater does into `sink`; false when it is truncated.
bool DecodeInto(std::span<const std::uint8_t> payload, yp::ByteSink& sink,
                const std::function<void(std::size_t done, std::size_t total)>& progress) {
  auto state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(payload.data(), payload.size());
  yp::Prime(*state, source);
  state->sink = &sink;
  return yp::DecodePayload(*state, progress) == yp::DecodeResult::Complete;
}

// The number of stream bytes up to the end of the group that completes a file of `decoded_size`
// bytes, none for an empty file, which the packer writes as the bare header; nothing when the
// stream ends before a byte the file depends on. Only flag bytes and length codes are read.
std::optional<std::size_t> GroupsLength(std::span<const std::uint8_t> payload,
                                        std::uint32_t decoded_size) {
  std::size_t at = yp::kHeaderSize;
  std::size_t produced = 0;
  while (produced < decoded_size) {
    if (at >= payload.size()) return std::nullopt;
    const std::uint8_t flags = payload[at++];
    for (std::size_t item = 0; item < yp::kItemsPerGroup; ++item) {
      const bool copy = (flags & (0x80u >> item)) != 0;
      const std::size_t size = copy ? 2 : 1;
      if (produced < decoded_size) {
        if (at + size > payload.size()) return std::nullopt;
        produced += copy ? yp::kLengthTable[payload[at] & 0x0F] : 1;
      }
      at += size;
    }
  }
  return at - yp::kHeaderSize;
}

}  // namespace

std::string AsciiName(const wchar_t* name) {
  std::string narrow;
  for (; *name != L'\0'; ++name) narrow += static_cast<char>(*name);
  return narrow;
}

bool Decode(std::span<const std::uint8_t> payload, Bytes& out,
            const std::function<void(std::size_t done, std::size_t total)>& progress) {
  VectorSink sink(out);
  return DecodeInto(payload, sink, progress);
}

bool DecodesTo(std::span<const std::uint8_t> payload, std::span<const std::uint8_t> expected) {
  ComparingSink sink(expected);
  return DecodeInto(payload, sink, {}) && sink.Same();
}

std::optional<std::string> NotAsPacked(std::span<const std::uint8_t> payload) {
  if (payload.size() < yp::kHeaderSize) {
    return "it has " + std::to_string(payload.size()) + " bytes, fewer than the " +
           std::to_string(yp::kHeaderSize) + " of a header";
  }
  if (!std::ranges::equal(payload.first(yp::kSignature.size()), yp::kSignature)) {
    return "it does not start with \"YP\"";
  }
  const yp::Header header = yp::ReadHeader(payload.first<yp::kHeaderSize>());
  const std::size_t follow = payload.size() - yp::kHeaderSize;
  if (header.stream_length != follow) {
    return std::string(follow < header.stream_length ? "truncated: " : "") +
           "its header gives a stream of " + std::to_string(header.stream_length) + " bytes, but " +
           std::to_string(follow) + " follow the header";
  }
  const auto groups = GroupsLength(payload, header.decoded_size);
  if (!groups) return "truncated: its stream ends before the whole file is decoded";
  if (*groups != follow) {
    return "its groups end after " + std::to_string(*groups) + " bytes of its " +
           std::to_string(follow) + "-byte stream";
  }
  return std::nullopt;
}

}  // namespace yppack
