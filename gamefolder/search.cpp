#include "gamefolder/search.h"

#include <windows.h>

#include "gamefolder/marker.h"
#include "gamefolder/setting.h"
#include "win32/handles.h"

namespace gamefolder {

bool StopSearch = false;
std::wstring FoundDir;

namespace {

constexpr wchar_t kProgressPrefix[] = L"検索中 ";
constexpr wchar_t kListingPattern[] = L"\\*.*";

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsMarker(const wchar_t* name) {
  return CompareStringOrdinal(name, -1, kMarkerFile, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

void SearchFolder(SearchView& view, const std::wstring& folder) {
  if (StopSearch || folder.empty()) return;

  view.ShowProgress(kProgressPrefix + folder);
  view.ProcessMessages();

  WIN32_FIND_DATAW entry;
  const win32::Find listing(FindFirstFileW((folder + kListingPattern).c_str(), &entry));
  if (!listing) return;  // access denied or vanished: skipped without a word
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      SearchFolder(view, folder + L'\\' + entry.cFileName);
    } else if (IsMarker(entry.cFileName)) {
      StopSearch = true;
      FoundDir = folder;
      return;
    }
  } while (FindNextFileW(listing.get(), &entry));
}

void RunDrivePass(SearchView& view) {
  view.SetSearching();
  StopSearch = false;
  FoundDir.clear();

  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const wchar_t drive[] = {letter, L':', L'\0'};
    if (GetDriveTypeW(drive) != DRIVE_FIXED) continue;
    SearchFolder(view, std::wstring{letter, L':', L'\\'});
    if (!FoundDir.empty()) {
      WriteGameFolder(FoundDir);
      view.SetIdle();
      view.Close();
      return;
    }
  }

  const bool closing = view.CloseRequested();
  if (!closing) view.ShowNotFound();
  view.SetIdle();
  if (closing) view.Close();
}

}  // namespace gamefolder
