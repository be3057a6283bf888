// Start-up: the single-instance lock by its name, and a failure that leaves the windows'
// creation. The latter needs a test build of the updater whose windows the system refuses to
// create (startup_fault.cpp); this driver carries it as a resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/win32/files.h"
#include "tests/support/win32/updater.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace {

using namespace win32_test;

constexpr wchar_t kFaultFolder[] = L"C:\\qm-e2e\\startup-fault";
// Under the updater's own name, which gives its error boxes their title.
constexpr wchar_t kFaultBuild[] = L"C:\\qm-e2e\\startup-fault\\quillmoor-update.exe";
constexpr wchar_t kRefusedForm[] = L"QM_REFUSED_FORM";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteSetting(); }
  void TearDown() override { DeleteSetting(); }
};

// Held by another program, the mutex QMR_SETUP makes the updater end at once with code 1,
// before any window; a mutex of another name does not stop it.
TEST_F(StartupTest, OnlyTheMutexQmrSetupKeepsTheUpdaterFromRunning) {
  const struct {
    const wchar_t* held;
    bool runs;
  } cases[] = {{L"QMR_SETUP", false}, {L"QMR_SETUP2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(win32::WideToUtf8(c.held));
    const win32::Handle lock(CreateMutexW(nullptr, TRUE, c.held));
    ASSERT_TRUE(lock);
    Updater updater;
    ASSERT_TRUE(updater.Started());
    if (c.runs) {
      HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
      ASSERT_NE(dialog, nullptr);
      Click(ChildByText(dialog, kExit));
      EXPECT_EQ(updater.WaitExit(), 0u);
      continue;
    }
    bool window_seen = false;
    EXPECT_TRUE(Eventually([&] {
      window_seen = window_seen || !TopWindows(updater.Id()).empty();
      return window_seen || updater.WaitExit(std::chrono::milliseconds(0)).has_value();
    }));
    EXPECT_FALSE(window_seen);
    EXPECT_EQ(updater.WaitExit(kMoment), 1u);
  }
}

void WriteFaultBuild() {
  HRSRC found = FindResourceW(nullptr, L"STARTUP_FAULT", MAKEINTRESOURCEW(10));  // RT_RCDATA
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  WriteWhole(kFaultBuild, std::string_view(bytes, SizeofResource(nullptr, found)));
}

// The user-facing error raised when the system refuses to create the main window, or the
// location dialog after it, leaves the windows' creation: it is shown by the default
// exception display, and the program then ends with code 0.
TEST_F(StartupTest, AnExceptionLeavingStartUpIsShownAndTheExitCodeIsZero) {
  WriteFaultBuild();
  const struct {
    const char* refused;
    const wchar_t* form;
  } cases[] = {{"main window", L"1"}, {"location dialog", L"2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    SetEnvironmentVariableW(kRefusedForm, c.form);
    Updater updater(nullptr, nullptr, kFaultBuild);
    SetEnvironmentVariableW(kRefusedForm, nullptr);
    ASSERT_TRUE(updater.Started());
    HWND box = nullptr;
    Eventually([&] {
      const auto boxes = TopWindows(updater.Id(), kMessageClass);
      box = boxes.empty() ? nullptr : boxes.front();
      return box || updater.WaitExit(std::chrono::milliseconds(0)).has_value();
    });
    ASSERT_NE(box, nullptr) << "nothing shown; exit code " << updater.WaitExit(kMoment).value_or(0);
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, kApplicationTitle);
    EXPECT_EQ(IconShown(box), "error");
    EXPECT_EQ(v.texts, std::vector<std::wstring>{L"ウィンドウを作成できません."});
    EXPECT_EQ(v.captions, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(TopWindows(updater.Id()), std::vector<HWND>{box}) << "a window besides the error";
    Click(v.buttons.at(0));
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
  std::error_code ignored;
  std::filesystem::remove_all(kFaultFolder, ignored);
}

}  // namespace
