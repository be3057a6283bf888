// The updater runs elevated, usually from a downloads folder; a file there named like a DLL that
// Windows loads on demand (version.dll, uxtheme.dll, ...) must not get into the process.
#include "win32/dll_search.h"

#include <windows.h>

namespace win32 {

void RestrictDllSearchToSystem() noexcept {
  // Looked up at run time: a static import of it would keep the updater from starting on a
  // Windows that lacks it.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto set_default_dll_directories =
      reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (set_default_dll_directories && set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return;
  }
  SetDllDirectoryW(L"");
}

namespace {

// A constructor rather than a call in wWinMain: it covers the static constructors of every
// other file of the program, which may load DLLs (a window toolkit's set-up, say), and it stays
// first whatever the entry routine becomes. 101 is the earliest priority open to programs.
// What the loader maps before any code runs is the import table's business: it names only
// system DLLs.
__attribute__((constructor(101))) void RestrictAtStart() { RestrictDllSearchToSystem(); }

}  // namespace

}  // namespace win32
