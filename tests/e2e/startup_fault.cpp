// Linked into a test build of the updater only, never into the updater itself: the system
// refuses to create the updater's Nth form window (N from the environment variable
// QM_REFUSED_FORM, 1 when unset), as it would when it is out of resources, so that the user-facing
// error this raises leaves start-up.
#include <windows.h>

#include <cwchar>

namespace {

HHOOK hook = nullptr;
int forms_left = 1;

LRESULT CALLBACK RefuseForm(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    wchar_t name[32] = L"";
    GetClassNameW(reinterpret_cast<HWND>(wparam), name, 32);
    if (std::wcscmp(name, L"QmForm") == 0 && --forms_left == 0) {
      UnhookWindowsHookEx(hook);
      return 1;  // the window is not created
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Installed before the entry point runs, for the thread that will create the windows.
const bool installed = [] {
  wchar_t refused[8] = L"";
  if (GetEnvironmentVariableW(L"QM_REFUSED_FORM", refused, 8) > 0) {
    forms_left = static_cast<int>(std::wcstol(refused, nullptr, 10));
  }
  hook = SetWindowsHookExW(WH_CBT, RefuseForm, nullptr, GetCurrentThreadId());
  return hook != nullptr;
}();

}  // namespace
