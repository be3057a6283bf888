// A DLL planted beside the exe or in the current folder is not loaded by name, not even by a
// static constructor, while system DLLs still are.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/win32/dll_search_child.h"
#include "win32/error.h"
#include "win32/handles.h"
#include "win32/resource.h"

namespace {

using namespace qm_dll_search;

// CREATE_NEW makes a file already at `path` a failure instead of overwriting it. The handle closes
// on return, before the child is started from these files. An ASSERT here leaves only this
// function, so the test has to check for fatal failures itself.
void WriteResource(const wchar_t* name, const std::wstring& path) {
  const auto bytes = win32::FindRcData(name).value();
  const win32::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file) << win32::WideToUtf8(path);
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

// A folder of this test's own under the temp folder, with the child exe and the probe beside
// it in app\ and another copy of the probe in current\; removed again afterwards.
class PlantedFolders {
 public:
  // Only forms the path; Plant creates the folders. The process id keeps test processes running at
  // the same time apart.
  PlantedFolders()
      : root_(TempFolder() + L"qm_dll_search_" + std::to_wstring(GetCurrentProcessId()) + L"\\") {}
  // RemoveDirectoryW takes only empty folders, hence files first and the root last. Results are
  // ignored, so this also clears up after a Plant that stopped halfway.
  ~PlantedFolders() {
    for (const auto& file : {App() + L"child.exe", App() + kBesideName, Current() + kCurrentName}) {
      DeleteFileW(file.c_str());
    }
    RemoveDirectoryW(App().c_str());
    RemoveDirectoryW(Current().c_str());
    RemoveDirectoryW(root_.c_str());
  }
  std::wstring App() const { return root_ + L"app\\"; }
  std::wstring Current() const { return root_ + L"current\\"; }

  void Plant(const wchar_t* child) const {
    // The root comes first because CreateDirectoryW makes one level at a time.
    for (const auto& folder : {root_, App(), Current()}) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << win32::WideToUtf8(folder);
    }
    WriteResource(child, App() + L"child.exe");
    WriteResource(L"DLL_PROBE", App() + kBesideName);
    WriteResource(L"DLL_PROBE", Current() + kCurrentName);
  }

 private:
  static std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    // GetTempPathW returns the length without the terminator, and the path ends in a backslash, so
    // names can be appended directly.
    return std::wstring(temp, GetTempPathW(MAX_PATH, temp));
  }
  std::wstring root_;
};

DWORD RunChild(const PlantedFolders& folders) {
  const std::wstring exe = folders.App() + L"child.exe";
  // CreateProcessW may write into its command line, so this is a mutable string; the quotes keep a
  // path with spaces in one piece.
  std::wstring command_line = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, folders.Current().c_str(), &startup, &info)) {
    ADD_FAILURE() << "cannot start the child: error " << GetLastError();
    // No combination of the child's bits gives this value, so it cannot pass for a result.
    return ~DWORD{0};
  }
  const win32::Handle process(info.hProcess);
  const win32::Handle thread(info.hThread);
  // Without the wait the exit code could read STILL_ACTIVE, and the folders could not be removed
  // under a running exe.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = ~DWORD{0};
  GetExitCodeProcess(process.get(), &code);
  return code;
}

struct Child {
  const char* label;
  const wchar_t* resource;
  // Compared with the whole exit code: 0 when restricted, 1 | 2 | 4 = 7 when not. A missing system
  // DLL adds 8 and fails either row.
  DWORD found;  // the planted DLLs it loads
};

void PrintTo(const Child& child, std::ostream* out) { *out << child.label; }

class PlantedDll : public testing::TestWithParam<Child> {};

TEST_P(PlantedDll, IsLoadedByNameOnlyWithoutTheRestriction) {
  const PlantedFolders folders;
  ASSERT_NO_FATAL_FAILURE(folders.Plant(GetParam().resource));
  EXPECT_EQ(RunChild(folders), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Child, PlantedDll,
                         testing::Values(Child{"Restricted", L"CHILD_RESTRICTED", 0},
                                         Child{"Unrestricted", L"CHILD_UNRESTRICTED",
                                               kBesideInStaticConstructor | kBeside | kCurrent}),
                         [](const testing::TestParamInfo<Child>& param_info) {
                           // Becomes part of the test's name, so labels must be unique and hold
                           // only letters, digits and underscores.
                           return std::string(param_info.param.label);
                         });

std::wstring ModuleFolder(HMODULE module) {
  wchar_t path[MAX_PATH];
  const std::wstring full(path, GetModuleFileNameW(module, path, MAX_PATH));
  // Cuts the last backslash too, as GetSystemDirectoryW gives its path without one:
  // C:\Windows\System32\version.dll becomes C:\Windows\System32.
  return full.substr(0, full.rfind(L'\\'));
}

TEST(DllSearch, SystemDllsStillLoadByNameFromTheSystemFolder) {
  wchar_t system[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  // Neither is loaded by the test exe itself, so the search runs for them.
  for (const wchar_t* name : {L"version.dll", L"uxtheme.dll"}) {
    const win32::Library library(LoadLibraryW(name));
    ASSERT_TRUE(library) << "cannot load " << win32::WideToUtf8(name);
    // TRUE ignores case, since the two paths may differ in it.
    EXPECT_EQ(CompareStringOrdinal(ModuleFolder(library.get()).c_str(), -1, system, -1, TRUE),
              CSTR_EQUAL)
        << win32::WideToUtf8(ModuleFolder(library.get()));
  }
}

}  // namespace
