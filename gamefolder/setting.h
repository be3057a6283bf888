// The game-folder setting, the folder saved for later runs: in the registry under
// HKEY_CURRENT_USER "Software\Kestrelby", subkey "QUILLMOOR", string value "GameDir", holding the
// folder with a trailing backslash.
#pragma once

#include <string>

namespace gamefolder {

// The stored game folder exactly as stored (no separator added, no environment references
// expanded), or "" when the subkey or the value is missing or cannot be opened. Raises
// win32::UserFacingError when the value holds data of a type other than a string.
std::wstring ReadGameFolder();

// Stores `folder` + "\" whatever `folder` ends with, creating the key and subkey as needed, and
// returns what it stored. Raises win32::UserFacingError when the subkey cannot be created or the
// value not stored.
std::wstring WriteGameFolder(const std::wstring& folder);

}  // namespace gamefolder
