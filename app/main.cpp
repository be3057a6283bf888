// The entry: one updater at a time, the two windows, the message loop.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "ui/main_window.h"
#include "ui/folder_dialog.h"
#include "ui/toolkit/application.h"
#include "win32/handles.h"

namespace {

constexpr wchar_t kInstanceLock[] = L"QMR_SETUP";
constexpr int kStandardErrorFd = 2;

// The decoder's progress dots go to stderr. A program without a console window gets its
// stderr only as a handle it was started with (redirected), or from the console of the
// program that started it.
void ConnectStandardError() {
  HANDLE inherited = GetStdHandle(STD_ERROR_HANDLE);
  if (!inherited || inherited == INVALID_HANDLE_VALUE) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) std::freopen("CONOUT$", "w", stderr);
    return;
  }
  if (reinterpret_cast<HANDLE>(_get_osfhandle(kStandardErrorFd)) == inherited) return;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(inherited), _O_WRONLY | _O_BINARY);
  if (fd >= 0) _dup2(fd, kStandardErrorFd);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A drive without media, touched in the directory dialog, fails the call that touched it and
  // the dialog answers; the system's own "insert a disk" boxes never come up.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetLastError(ERROR_SUCCESS);
  const win32::Handle lock(CreateMutexW(nullptr, TRUE, kInstanceLock));
  // Any error, above all that the lock already exists: another updater runs.
  if (GetLastError() != ERROR_SUCCESS) return 1;

  ConnectStandardError();
  {
    ui::Application app;
    try {
      MainWindow& main_window = app.CreateForm<MainWindow>();
      main_window.SetFolderDialog(app.CreateForm<FolderLocationDialog>());
      app.Run();
    } catch (const win32::PlatformError& error) {
      app.ShowException(error);
    }
  }
  ReleaseMutex(lock.get());
  return 0;
}
