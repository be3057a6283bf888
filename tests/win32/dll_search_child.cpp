// Started by dll_search_test from a folder that holds the probe DLL, with a current folder that
// holds another copy of it; reports in its exit code which loads by name found a planted DLL.
// Built twice: with the search restriction, as the updater is, and without it, to show that
// the planted DLLs are found when nothing stops it.
#include "tests/win32/dll_search_child.h"

#include <windows.h>

#include "win32/handles.h"

namespace {

bool LoadsByName(const wchar_t* name) {
  return static_cast<bool>(win32::Library(LoadLibraryW(name)));
}

// An ordinary static constructor, as a window toolkit's set-up would be.
const bool kBesideLoadedByStaticConstructor = LoadsByName(qm_dll_search::kBesideName);

}  // namespace

int wmain() {
  using namespace qm_dll_search;
  int found = 0;
  if (kBesideLoadedByStaticConstructor) found |= kBesideInStaticConstructor;
  if (LoadsByName(kBesideName)) found |= kBeside;
  if (LoadsByName(kCurrentName)) found |= kCurrent;
  if (!LoadsByName(L"version.dll")) found |= kSystemMissing;
  return found;
}
