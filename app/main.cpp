// The entry: one updater at a time, the two windows, the message loop.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "gamefolder/setting.h"
#include "ui/location_dialog.h"
#include "ui/main_window.h"
#include "ui/texts.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/message_dialog.h"
#include "update/update.h"
#include "win32/handles.h"

namespace {

constexpr wchar_t kInstanceLock[] = L"QMR_SETUP";
constexpr int kStandardErrorFd = 2;

// The decoder's progress dots go to stderr, when the updater was started with one (redirected).
// It never attaches to the console of the program that started it: closing that console, or
// Ctrl+C in it, would end the updater at once, also while it replaces the game's files.
void ConnectStandardError() {
  HANDLE inherited = GetStdHandle(STD_ERROR_HANDLE);
  if (!inherited || inherited == INVALID_HANDLE_VALUE) return;
  if (reinterpret_cast<HANDLE>(_get_osfhandle(kStandardErrorFd)) == inherited) return;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(inherited), _O_WRONLY | _O_BINARY);
  if (fd >= 0) _dup2(fd, kStandardErrorFd);
}

// An update cut off in the saved game folder is completed or undone before any window takes
// input, and the player is told once. A setting that cannot be read is left to the main window
// to report.
void FinishInterruptedUpdate(const ui::Application& app) {
  std::wstring folder;
  try {
    folder = gamefolder::ReadGameFolder();
  } catch (const win32::UserFacingError&) {
    return;
  }
  if (folder.empty()) return;
  app.Guard([&] {
    switch (update::RecoverInterruptedUpdate(folder)) {
      case update::Recovery::NothingCutOff:
        break;
      case update::Recovery::Completed:
        ui::ShowInformation(nullptr, ui::text::kInterruptedUpdateCompleted);
        break;
      case update::Recovery::Undone:
        ui::ShowInformation(nullptr, ui::text::kInterruptedUpdateUndone);
        break;
    }
  });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A drive without media, touched in the folder picker, fails the call that touched it and
  // the dialog answers; the system's own "insert a disk" boxes never come up.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetLastError(ERROR_SUCCESS);
  const win32::Handle lock(CreateMutexW(nullptr, TRUE, kInstanceLock));
  // Any error, above all that the lock already exists: another updater runs.
  if (GetLastError() != ERROR_SUCCESS) return 1;

  ConnectStandardError();
  {
    ui::Application app;
    FinishInterruptedUpdate(app);
    try {
      ui::MainWindow& main_window = app.CreateForm<ui::MainWindow>();
      main_window.SetLocationDialog(app.CreateForm<ui::LocationDialog>());
      app.Run();
    } catch (const win32::UserFacingError& error) {
      app.ShowException(error);
    }
  }
  ReleaseMutex(lock.get());
  return 0;
}
