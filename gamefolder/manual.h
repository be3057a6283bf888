// The manual selection: what becomes of the folder the user accepted in the folder picker.
#pragma once

#include <optional>
#include <string>

namespace gamefolder {

// Stores `chosen` as the game folder when a file (not a folder) named "mg_data.mbl" lies in it,
// and returns the folder as stored: the location dialog then closes. Returns nothing,
// without a word, when there is none. A relative name (also "\x" and "C:x") is taken against the
// current folder at this moment and stored in its absolute form; an absolute one is stored as
// given, so that a drive root keeps its own backslash and gains a second one. Raises
// win32::UserFacingError when the folder cannot be stored.
std::optional<std::wstring> AcceptManualChoice(const std::wstring& chosen);

}  // namespace gamefolder
