/*
 * Decides by one attribute query on the joined path, without opening the file.
 */
#include "gamefolder/marker.h"

#include <windows.h>

#include "win32/path.h"

namespace gamefolder {

bool HoldsMarkerFile(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(win32::JoinPath(folder, kMarkerFile).c_str());
  // Other attributes don't matter: a hidden or read-only file counts too.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace gamefolder
