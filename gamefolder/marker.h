// The game's data file whose presence marks the game folder. Both ways of locating the folder
// test for it; the file system, and the search's comparison, ignore its letter case.
#pragma once

namespace gamefolder {

inline constexpr wchar_t kMarkerFile[] = L"mg_data.mbl";

}  // namespace gamefolder
