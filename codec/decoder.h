// The YP decoder (docs/yp-format.md): expands one payload into the bytes of its file.
//
// Portable: no platform headers. The updater and the packer share this one decoder, so a payload
// that the packer has verified decodes the same in the updater.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "codec/format.h"

namespace yp {

inline constexpr std::size_t kHalfWindow = 16384;  // unit of every read and append
inline constexpr std::size_t kInputWindow = 2 * kHalfWindow;
inline constexpr std::size_t kProgressGroups = 256;  // one progress report per this many groups

// Where the decoder pulls further input from. Read delivers up to n bytes and returns how many
// it delivered; fewer (or none) means the resource has ended.
class ByteSource {
 public:
  virtual std::size_t Read(std::uint8_t* dst, std::size_t n) = 0;
  // The bytes that Read would deliver from here on, when the source holds them in memory: the
  // decoder then reads them where they lie and calls Read no more. Empty when they must be read.
  virtual std::span<const std::uint8_t> InPlace() const { return {}; }

 protected:
  ~ByteSource() = default;
};

// Where decoded bytes go. Append either takes all n bytes or throws; the decoder does not catch.
class ByteSink {
 public:
  virtual void Append(const std::uint8_t* src, std::size_t n) = 0;
  // For a sink that keeps everything it takes in one piece of memory: the room that follows the
  // bytes it holds so far, in that same memory. The decoder may then write there itself, reaching
  // back into what the sink holds, and hand over what it wrote with Commit. Empty when it must
  // append.
  virtual std::span<std::uint8_t> InPlace() { return {}; }
  // Takes the next n bytes of the room InPlace gave, as the decoder wrote them there.
  virtual void Commit(std::size_t /*n*/) {}

 protected:
  ~ByteSink() = default;
};

// A source over bytes already in memory (a resource, a file read whole).
class SpanSource final : public ByteSource {
 public:
  SpanSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(std::uint8_t* dst, std::size_t n) override;
  std::span<const std::uint8_t> InPlace() const override { return {data_ + pos_, size_ - pos_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

enum class DecodeResult {
  Complete,
  // The stream ended before the decoded size was reached: the bytes it would have produced
  // from there on are not the file's. Callers must refuse the payload.
  Truncated,
};

// The decoder's buffers and counters. Large (about 115 KiB): keep one for the program's life
// rather than on the stack. One decode at a time per state.
struct DecoderState {
  // Bytes kept readable beyond the delivered input, and writable beyond the output limit, so
  // that the decoder checks its limits only now and then; and how many blocks it decodes
  // before it moves the history back to the front.
  static constexpr std::size_t kInputMargin = 64;
  static constexpr std::size_t kOutputSlack = 1088;
  static constexpr std::size_t kOutputBlocks = 4;

  // The resource stream: two halves at first, then read on in halves behind what is left.
  std::array<std::uint8_t, kInputWindow + 2 * kInputMargin> window{};
  std::uint32_t decoded_size = 0;  // from header bytes 2..4
  std::size_t window_filled = 0;   // bytes the source delivered into the window by Prime
  ByteSource* source = nullptr;
  std::span<const std::uint8_t> in_place;  // the stream after the header, for a source in memory
  ByteSink* sink = nullptr;

  // History (the last kRingSize bytes produced) followed by room for kOutputBlocks blocks of
  // new output and slack for the group that crosses the end.
  std::array<std::uint8_t, kRingSize + kOutputBlocks * kHalfWindow + kOutputSlack> out{};
};

// Reads the first kInputWindow bytes of `source` into the window (fewer if it is shorter), or
// only the header from a source in memory, and takes the decoded size from the header. Call
// before DecodePayload.
void Prime(DecoderState& state, ByteSource& source);

// Decodes the primed payload: gives exactly decoded_size bytes to the sink, appended in units of
// kHalfWindow bytes and one shorter remainder; to a sink with room in place, most of them are
// written there instead, once the first kRingSize are appended. `progress`, when set, is told after
// the first group and once more after every further kProgressGroups groups (a little later, at most
// by a block) how many bytes of the file are decoded, of how many: ceil(groups / kProgressGroups)
// reports, one for an empty file. Returns Truncated when a byte the file depends on lay beyond
// the end of the source; what was appended is then not the file and must be discarded. Never
// reads or writes outside the state's buffers, the source's bytes and the room a sink gives,
// whatever the input.
DecodeResult DecodePayload(
    DecoderState& state,
    const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace yp
