#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace win32 {

// The bytes of the RCDATA resource `name` of this program's own module, or nothing when it has
// none. They stay mapped for the life of the process.
std::optional<std::span<const std::uint8_t>> FindRcData(std::wstring_view name);

}  // namespace win32
