// An exception of any kind that leaves an event handler stops at the window: the application's
// exception display shows it, and the program goes on. The updater has no handler that throws
// anything but user-facing errors, so the driver works a probe: a small program on the same window
// layer whose handlers throw, started from the driver's own executable and worked from this
// process as the updater is.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/win32/updater.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/folder_picker.h"
#include "win32/error.h"

namespace {

using namespace win32_test;

// One executable plays both parts: ProbeProcess starts a second copy of it with this switch as the
// first argument, and main() then runs the probe in place of the tests. ASCII only, since
// ProbeProcess widens it character by character.
constexpr std::string_view kProbeSwitch = "--probe";
constexpr wchar_t kProbeCaption[] = L"exception probe";
constexpr wchar_t kShownCaption[] = L"probe's second form";

// What throws, and how: a button each, a label that throws on a message of its own, and the
// second form, which throws as it is shown.
constexpr wchar_t kRuntimeError[] = L"std::runtime_error";
constexpr wchar_t kBadAlloc[] = L"std::bad_alloc";
constexpr wchar_t kNotAnException[] = L"int";
constexpr wchar_t kUserFacingError[] = L"win32::UserFacingError";
constexpr wchar_t kFromQuestion[] = L"folder picker's question";
constexpr wchar_t kFromShow[] = L"show the second form";
constexpr wchar_t kLabel[] = L"label";
// In the WM_APP range, which Windows leaves to applications, so no system message sets off the
// throw by accident.
constexpr UINT kLabelThrows = WM_APP + 1;

// Without a full stop: the box is expected to show this text with "." added.
constexpr wchar_t kProbeFailure[] = L"プローブの失敗";

// ---- the probe -------------------------------------------------------------------------

class ThrowingLabel : public ui::Label {
 public:
  using Label::Label;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    // Leaves straight from message handling, with no click callback in between, unlike the
    // buttons' exceptions.
    if (message == kLabelThrows) throw std::runtime_error("label");
    return Label::HandleMessage(message, wparam, lparam);
  }
};

class SecondForm : public ui::Form {
 public:
  explicit SecondForm(ui::Application& app)
      : Form(app, ui::Frame::Dialog, kShownCaption, {200, 40}, ui::SizeOf::Client) {}

 private:
  // Runs inside the Show() that the kFromShow button calls, so the exception passes through that
  // click handler too.
  void OnShow() override { throw std::logic_error("shown"); }
};

class ProbeForm : public ui::Form {
 public:
  explicit ProbeForm(ui::Application& app)
      : Form(app, ui::Frame::Dialog, kProbeCaption, {216, 260}, ui::SizeOf::Client),
        runtime_error_(*this, Row(0), kRuntimeError, [] { throw std::runtime_error("probe"); }),
        bad_alloc_(*this, Row(1), kBadAlloc, [] { throw std::bad_alloc(); }),
        not_an_exception_(*this, Row(2), kNotAnException, [] { throw 7; }),
        user_facing_error_(*this, Row(3), kUserFacingError,
                           [] { throw win32::UserFacingError(kProbeFailure); }),
        from_question_(*this, Row(4), kFromQuestion,
                       [this] {
                         // Handle() is read at the click, not at construction. The return type is
                         // spelled out because a body that only throws would be deduced as void.
                         ui::PickFolder(Handle(), [](const std::wstring&) -> bool {
                           throw std::runtime_error("question");
                         });
                       }),
        from_show_(*this, Row(5), kFromShow, [this] { second_->Show(); }),
        label_(*this, Row(6), kLabel) {}

  // Must come before the kFromShow button is clicked, which dereferences the pointer unchecked;
  // RunProbe calls it before Run().
  void SetSecondForm(SecondForm& second) { second_ = &second; }

 private:
  // Rows are 32 apart and 25 high, leaving gaps of 7. Row(6), the label, spans 200 to 225 and so
  // fits the client height of 260; the width is 8 + 200 + 8 = 216.
  static ui::Bounds Row(int i) { return {8, 8 + 32 * i, 200, 25}; }

  SecondForm* second_ = nullptr;
  ui::Button runtime_error_;
  ui::Button bad_alloc_;
  ui::Button not_an_exception_;
  ui::Button user_facing_error_;
  ui::Button from_question_;
  ui::Button from_show_;
  ThrowingLabel label_;
};

int RunProbe() {
  ui::Application app;
  ProbeForm& probe = app.CreateForm<ProbeForm>();
  probe.SetSecondForm(app.CreateForm<SecondForm>());
  app.Run();
  return 0;
}

// ---- the driver ------------------------------------------------------------------------

std::wstring OwnPath() {
  std::array<wchar_t, MAX_PATH> path{};
  // The returned length sizes the string, so no padding zeros get in; a failure returns 0 and
  // gives an empty string.
  return std::wstring(path.data(), GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
}

// The probe's process, ended by force if it is still running at the end.
class ProbeProcess {
 public:
  ProbeProcess() {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    const std::wstring self = OwnPath();
    // A mutable string, because CreateProcessW may write into its command line. The quotes keep a
    // path with spaces in one piece, so the switch stays argv[1].
    std::wstring command =
        L"\"" + self + L"\" " + std::wstring(kProbeSwitch.begin(), kProbeSwitch.end());
    started_ = CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              kWork, &si, &pi_) != FALSE;
  }
  // A copy would close the same handles twice.
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;
  ~ProbeProcess() {
    if (!started_) return;
    // A wait of 0 only asks whether the process still runs, as after a failed ASSERT. Termination
    // is asynchronous, hence the second wait before the handles are closed.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, INFINITE);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }

  DWORD Id() const { return pi_.dwProcessId; }
  // started_ is tested first, so a null handle is never waited on.
  bool Running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  // Empty after 30 seconds without an exit; an empty optional differs from 0u, so the comparison
  // in the test fails then too.
  std::optional<DWORD> WaitExit() const {
    if (WaitForSingleObject(pi_.hProcess, 30000) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// One probe serves all the cases, so each also shows that the program still works after the
// exceptions before it.
TEST(ExceptionsTest, EveryKindLeavingAHandlerIsShownAndTheProgramGoesOn) {
  ProbeProcess probe;
  HWND window = WaitWindow(probe.Id(), kProbeCaption);
  ASSERT_NE(window, nullptr) << "the probe did not open";
  // The driver's own path serves for the probe's title because both run the same executable.
  const std::wstring title = ui::DefaultTitle(OwnPath());

  // The same text whatever was thrown: neither the what() string "probe" nor the int 7 may show up
  // in the box.
  constexpr wchar_t kUnexpected[] = L"予期しないエラーが発生しました.";
  const auto click = [&](const wchar_t* caption) {
    // The caption is captured by value because the parameter is gone once the outer lambda
    // returns; the button is looked up only when the case runs.
    return [&window, caption] { Click(ChildByText(window, caption)); };
  };
  struct Case {
    const char* what;
    std::function<void()> provoke;
    std::wstring shown;
  };
  // The show case comes last: its second form stays open and is checked after the loop.
  const Case cases[] = {
      {"a standard exception from a click", click(kRuntimeError), kUnexpected},
      {"a failed allocation", click(kBadAlloc), L"メモリが不足しています."},
      {"no exception class at all", click(kNotAnException), kUnexpected},
      {"a user-facing error, as before", click(kUserFacingError),
       std::wstring(kProbeFailure) + L"."},
      {"a control's own message handler",
       [&] { PostMessageW(ChildByText(window, kLabel), kLabelThrows, 0, 0); }, kUnexpected},
      {"the folder picker's question, raised once the dialog has closed",
       [&] {
         // A failed ASSERT leaves only this lambda: the failure is recorded, but the loop still
         // goes on to wait for a box.
         HWND picker = OpenFolderPicker(probe.Id(), ChildByText(window, kFromQuestion));
         ASSERT_NE(picker, nullptr);
         EnterFolder(picker, L"C:\\qm-e2e\\no such folder");
         Click(GetDlgItem(picker, IDOK));
         ASSERT_TRUE(Eventually([&] { return Gone(picker); }));
       },
       kUnexpected},
      {"a form's show event", click(kFromShow), kUnexpected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.provoke();
    HWND box = WaitMessageBox(probe.Id());
    ASSERT_NE(box, nullptr) << "nothing shown";
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, title);
    EXPECT_EQ(v.texts, std::vector<std::wstring>{c.shown});
    EXPECT_EQ(v.captions, std::vector<std::wstring>{L"OK"});
    // at() throws when the box has no button, which the test framework reports as a failure. The
    // box must be gone before the next case, or its wait could find this one again.
    Click(v.buttons.at(0));
    EXPECT_TRUE(Eventually([&] { return Gone(box); }));
    EXPECT_TRUE(probe.Running());
    EXPECT_TRUE(IsWindowVisible(window));
  }
  // The show went on after its event failed.
  HWND second = WaitWindow(probe.Id(), kShownCaption);
  ASSERT_NE(second, nullptr);
  CloseBox(second);
  EXPECT_TRUE(Eventually([&] { return Gone(second); }));

  CloseBox(window);
  // 0 is what RunProbe returns once Run() ends, so this tells an orderly end from a crash.
  EXPECT_EQ(probe.WaitExit(), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the test framework sees the arguments, so the probe never runs tests or starts a
  // probe of its own. The string_view makes this a comparison of contents, not of pointers.
  if (argc > 1 && argv[1] == kProbeSwitch) return RunProbe();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
