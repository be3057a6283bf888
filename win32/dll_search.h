// Where DLLs that the updater loads by name may come from. The search is narrowed once, at
// start-up, before any static constructor of the program runs: an exe only has to link the
// qm_dll_search object library.
#pragma once

namespace win32 {

// Limits the search for DLLs loaded by name (LoadLibrary, delay loads, DLLs that system DLLs
// pull in) to the system folder. Windows that lack SetDefaultDllDirectories (Vista and 7
// without its update) at least lose the current folder from the search.
void RestrictDllSearchToSystem() noexcept;

}  // namespace win32
