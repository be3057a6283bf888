// The game's data file whose presence marks the game folder. Every way of locating the folder and
// the update job test for it; the file system, and the search's comparison, ignore its letter
// case.
#pragma once

#include <string>

namespace gamefolder {

inline constexpr wchar_t kMarkerFile[] = L"mg_data.mbl";

// Whether a file (not a folder) named kMarkerFile lies directly in `folder`, which may end with a
// separator or not (a drive root "C:\" is tested as "C:\mg_data.mbl"). False also when it cannot
// be told, such as for a folder that is gone or cannot be read.
bool HoldsMarkerFile(const std::wstring& folder);

}  // namespace gamefolder
