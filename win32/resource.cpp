#include "win32/resource.h"

#include <windows.h>

#include <string>

#include "win32/error.h"
#include "win32/texts.h"

namespace win32 {

std::span<const std::uint8_t> FindRcData(std::wstring_view name) {
  const std::wstring key(name);
  HRSRC info = FindResourceW(nullptr, key.c_str(), RT_RCDATA);
  HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) throw PlatformError(Format(text::kResourceNotFound, name));
  return {static_cast<const std::uint8_t*>(data), SizeofResource(nullptr, info)};
}

}  // namespace win32
