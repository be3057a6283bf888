#include "gamefolder/search.h"

#include <windows.h>

#include "gamefolder/marker.h"
#include "gamefolder/setting.h"
#include "win32/handles.h"
#include "win32/path.h"

namespace gamefolder {

namespace {

constexpr wchar_t kProgressPrefix[] = L"検索中 ";
constexpr wchar_t kListingPattern[] = L"*.*";

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsMarker(const wchar_t* name) {
  return CompareStringOrdinal(name, -1, kMarkerFile, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool IsFolderLink(unsigned long attributes, unsigned long reparse_tag) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  // Wine lists a Unix symbolic link to a folder with tag 0, a tag Windows never gives.
  return reparse_tag == 0 || IsReparseTagNameSurrogate(reparse_tag);
}

void FolderSearch::SearchFolder(const std::wstring& folder) {
  if (Stopped() || folder.empty()) return;

  view_.ShowProgress(kProgressPrefix + folder);
  view_.ProcessMessages();

  // A separator goes after every folder, a drive root's too: below a root the walk's paths, and
  // the game folder stored from one, carry two after the colon, which every file function takes.
  WIN32_FIND_DATAW entry;
  const win32::Find listing(
      FindFirstFileW((folder + win32::kSeparator + kListingPattern).c_str(), &entry));
  if (!listing) return;  // access denied or vanished: skipped without a word
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsFolderLink(entry.dwFileAttributes, entry.dwReserved0)) {
        SearchFolder(folder + win32::kSeparator + entry.cFileName);
      }
    } else if (IsMarker(entry.cFileName)) {
      found_ = folder;
      return;
    }
  } while (FindNextFileW(listing.get(), &entry));
}

std::optional<std::wstring> RunDrivePass(SearchView& view) {
  view.SetSearching();
  FolderSearch search(view);
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    // The drive-type query takes the root with its backslash, as the walk does.
    const std::wstring root{letter, L':', win32::kSeparator};
    if (GetDriveTypeW(root.c_str()) != DRIVE_FIXED) continue;
    search.SearchFolder(root);
    if (search.Found()) {
      std::wstring stored = WriteGameFolder(*search.Found());
      view.SetIdle();
      view.Close();
      return stored;
    }
  }

  const bool closing = view.CloseRequested();
  if (!closing) view.ShowNotFound();
  view.SetIdle();
  if (closing) view.Close();
  return std::nullopt;
}

}  // namespace gamefolder
