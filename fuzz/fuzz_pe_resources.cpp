// Reads any bytes as a Windows program and looks up every resource the updater carries. The
// reader must refuse what it cannot read with a PeError and nothing else, never read outside the
// bytes, and hand back only resources that lie inside them.
//
// The seeds are programs that carry small payloads as the updater does, made with the same
// resource compiler and linker (tests/native/carrier.cmake): as linked, with its sections on
// 16-byte boundaries, signed with a throwaway certificate, with resources of other types and
// numbers beside them, cut in its last resource name (with its section and resource directory
// shortened to match, so that only the name runs past the end), and a program without resources.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codec/payload_list.h"
#include "fuzz/fuzz_check.h"
#include "tools/yppack/pe_resources.h"

namespace {

std::u16string Utf16(const wchar_t* ascii) {
  std::u16string text;
  for (; *ascii != L'\0'; ++ascii) text += static_cast<char16_t>(*ascii);
  return text;
}

void Look(const pe::RcDataResources& resources, std::span<const std::uint8_t> image,
          const std::u16string& name) {
  try {
    const auto found = resources.Find(name);
    if (!found) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(image.data());
    const auto at = reinterpret_cast<std::uintptr_t>(found->data());
    QM_FUZZ_CHECK(at >= begin && found->size() <= image.size() - (at - begin));
    // Touch every byte, so that the sanitizer sees any read outside the image.
    volatile std::uint8_t sum = 0;
    for (const std::uint8_t byte : *found) sum = static_cast<std::uint8_t>(sum + byte);
  } catch (const pe::PeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  try {
    const pe::RcDataResources resources(image);
    for (const yp::Payload& payload : yp::kPayloadList) {
      Look(resources, image, Utf16(payload.resource));
      Look(resources, image, Utf16(payload.resource) + Utf16(yp::kDigestSuffix));
    }
  } catch (const pe::PeError&) {
  }
  return 0;
}
