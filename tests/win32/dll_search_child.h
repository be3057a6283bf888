// What dll_search_child plants and reports: the file names of the probe DLL copies and the bits
// of its exit code.
#pragma once

namespace qm_dll_search {

inline constexpr wchar_t kBesideName[] = L"qm_dll_probe.dll";           // beside the child
inline constexpr wchar_t kCurrentName[] = L"qm_dll_probe_current.dll";  // in its current folder

inline constexpr int kBesideInStaticConstructor = 1;
inline constexpr int kBeside = 2;
inline constexpr int kCurrent = 4;
inline constexpr int kSystemMissing = 8;  // a system DLL did not load by name

}  // namespace qm_dll_search
