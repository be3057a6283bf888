#include "payload/decoder.h"

#include <algorithm>
#include <cstring>

namespace yp {
namespace {

constexpr std::size_t kBlockStart = kRingSize;  // the output block sits right after the history
constexpr std::size_t kWideCopy = 16;           // far copies move this many bytes per step
constexpr std::size_t kWord = 8;                // near copies move this many bytes per step

std::uint32_t ReadU24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// For a distance d below a word: how the first word of a repeating copy picks from the d bytes
// behind it, and the longest whole number of periods that fits in a word.
constexpr auto kPhase = [] {
  std::array<std::array<std::uint8_t, kWord>, kWord> phase{};
  for (std::size_t d = 1; d < kWord; ++d) {
    for (std::size_t i = 0; i < kWord; ++i) phase[d][i] = static_cast<std::uint8_t>(i % d);
  }
  return phase;
}();
constexpr auto kPeriods = [] {
  std::array<std::uint8_t, kWord> step{};
  for (std::size_t d = 1; d < kWord; ++d) step[d] = static_cast<std::uint8_t>(kWord / d * d);
  return step;
}();

// Fills [dst, dst + length) from `distance` bytes behind it. Overlapping copies repeat what
// they have just written, as the format requires. Works in whole words and may write up to
// kWideCopy - 1 bytes past the end; the output buffer has slack for that, and those bytes are
// overwritten later.
inline void CopyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length) {
  const std::uint8_t* src = dst - distance;
  if (distance >= kWideCopy) {
    std::memcpy(dst, src, kWideCopy);
    for (std::size_t i = kWideCopy; i < length; i += kWideCopy) std::memcpy(dst + i, src + i, kWideCopy);
  } else if (distance >= kWord) {
    // Each word's source lies wholly before it.
    std::memcpy(dst, src, kWord);
    for (std::size_t i = kWord; i < length; i += kWord) std::memcpy(dst + i, src + i, kWord);
  } else {
    // A run of a pattern shorter than a word: build one word of it, then lay it down at a
    // whole number of periods apart.
    std::uint8_t pattern[kWord];
    for (std::size_t i = 0; i < kWord; ++i) pattern[i] = src[kPhase[distance][i]];
    const std::size_t step = kPeriods[distance];
    for (std::size_t i = 0; i < length; i += step) std::memcpy(dst + i, pattern, kWord);
  }
}

// How far into the group at `pos` the decoder must read before it has produced `needed` more
// bytes. Items after that point only pad the final group and never reach the file.
std::size_t BytesNeededOfGroup(const std::uint8_t* group, std::uint32_t needed) {
  if (needed == 0) return 0;
  std::uint8_t flags = group[0];
  std::size_t pos = 1;
  std::uint32_t produced = 0;
  for (std::size_t item = 0; item < kItemsPerGroup; ++item, flags <<= 1) {
    if (flags & 0x80) {
      produced += kLengthTable[group[pos] & 0x0F];
      pos += 2;
    } else {
      produced += 1;
      pos += 1;
    }
    if (produced >= needed) break;
  }
  return pos;
}

}  // namespace

std::size_t SpanSource::Read(std::uint8_t* dst, std::size_t n) {
  const std::size_t count = std::min(n, size_ - pos_);
  if (count > 0) std::memcpy(dst, data_ + pos_, count);
  pos_ += count;
  return count;
}

void Prime(DecoderState& state, ByteSource& source) {
  state.source = &source;
  std::size_t filled = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    filled += source.Read(state.window.data() + half * kHalfWindow, kHalfWindow);
    if (filled < (half + 1) * kHalfWindow) break;
  }
  state.windowFilled = filled;
  state.decodedSize = ReadU24(state.window.data() + 2);
}

DecodeResult DecodePayload(DecoderState& state) {
  if (state.windowFilled < kHeaderSize) return DecodeResult::Truncated;

  std::uint8_t* const out = state.out.data();
  std::fill_n(out, kRingSize, std::uint8_t{0});
  const std::uint8_t* const in = state.window.data();
  const std::uint32_t size = state.decodedSize;

  std::size_t readPos = kHeaderSize;
  std::uint64_t windowBase = 0;             // stream offset of window[0]
  std::uint64_t delivered = state.windowFilled;  // stream bytes the source has delivered so far
  std::size_t fill = 0;
  std::uint32_t produced = 0;
  std::uint32_t appended = 0;
  std::uint32_t groups = 0;

  do {
    const std::size_t groupStart = readPos;
    const std::uint32_t producedBefore = produced;
    std::uint8_t* dst = out + kBlockStart + fill;
    std::uint8_t flags = in[readPos++];
    if (flags == 0) {
      std::memcpy(dst, in + readPos, kItemsPerGroup);
      readPos += kItemsPerGroup;
      dst += kItemsPerGroup;
    } else {
      for (std::size_t item = 0; item < kItemsPerGroup; ++item, flags <<= 1) {
        if (flags & 0x80) {
          const std::uint8_t b1 = in[readPos];
          const std::uint8_t b2 = in[readPos + 1];
          readPos += 2;
          const std::size_t length = kLengthTable[b1 & 0x0F];
          const std::size_t distance = (b1 >> 4) | (std::size_t{b2} << 4);
          CopyMatch(dst, distance == 0 ? kRingSize : distance, length);
          dst += length;
        } else {
          *dst++ = in[readPos++];
        }
      }
    }
    const std::size_t groupBytes = static_cast<std::size_t>(dst - (out + kBlockStart + fill));
    fill += groupBytes;
    produced += static_cast<std::uint32_t>(groupBytes);

    if (windowBase + readPos > delivered) {
      // Part of this group lay beyond the end of the stream. That is harmless only for the
      // padding items of the final group.
      const bool last = produced >= size;
      const std::size_t needed =
          last ? BytesNeededOfGroup(in + groupStart, size - producedBefore) : readPos - groupStart;
      if (windowBase + groupStart + needed > delivered) return DecodeResult::Truncated;
    }

    if (readPos >= kHalfWindow) {
      readPos -= kHalfWindow;
      windowBase += kHalfWindow;
      std::memcpy(state.window.data(), in + kHalfWindow, kHalfWindow);
      delivered += state.source->Read(state.window.data() + kHalfWindow, kHalfWindow);
    }

    if (fill >= kHalfWindow) {
      const std::uint32_t n = std::min<std::uint32_t>(kHalfWindow, size - appended);
      if (n > 0) state.sink->Append(out + kBlockStart, n);
      appended += n;
      // The block just written becomes the history; the overflow becomes the new block.
      std::memmove(out, out + kHalfWindow, kRingSize + (fill - kHalfWindow));
      fill -= kHalfWindow;
    }

    if ((groups & (kProgressGroups - 1)) == 0 && state.trace != nullptr) {
      std::fputc('.', state.trace);
    }
    ++groups;
  } while (produced < size);

  if (appended < size) state.sink->Append(out + kBlockStart, size - appended);
  return DecodeResult::Complete;
}

}  // namespace yp
