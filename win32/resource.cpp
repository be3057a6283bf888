/*
 * Finds a resource by name in the program's own module and returns a view of its bytes in place,
 * copying nothing.
 */
#include "win32/resource.h"

#include <windows.h>

#include <string>

namespace win32 {

std::optional<std::span<const std::uint8_t>> FindRcData(std::wstring_view name) {
  // FindResourceW needs a terminated string, which a view does not promise.
  const std::wstring key(name);
  HRSRC info = FindResourceW(nullptr, key.c_str(), RT_RCDATA);
  HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) return std::nullopt;
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data),
                                       SizeofResource(nullptr, info));
}

}  // namespace win32
