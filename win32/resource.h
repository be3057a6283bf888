#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace win32 {

// The bytes of the RCDATA resource `name` of this program's own module. They stay mapped for
// the life of the process. Throws PlatformError (resource not found) when there is none.
std::span<const std::uint8_t> FindRcData(std::wstring_view name);

}  // namespace win32
