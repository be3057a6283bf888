// The updater's update job, built with its steps reported (qm_update_steps), for the tests of a
// job cut off. `cut_update update FOLDER` runs the update on FOLDER, `cut_update recover FOLDER`
// the recovery, each with the payloads the updater carries; the process ends itself without
// any clean-up, as a power cut, a crash or Task Manager would end it, the moment the job
// reaches the step that the environment variable names.
#include "tests/e2e/cut_update.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "update/steps.h"
#include "update/update.h"
#include "win32/error.h"

namespace {

int cut_step = -1;
std::size_t cut_file = 0;

}  // namespace

void update::Reached(Step step, std::size_t file) {
  if (static_cast<int>(step) == cut_step && file == cut_file) {
    TerminateProcess(GetCurrentProcess(), cut_update::kCutExitCode);
  }
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return static_cast<int>(cut_update::kFailed);
  wchar_t at[32] = L"";
  if (GetEnvironmentVariableW(cut_update::kCutAtVariable, at, 32) > 0) {
    std::swscanf(at, L"%d %zu", &cut_step, &cut_file);
  }
  const std::wstring mode = argv[1], folder = argv[2];
  try {
    if (mode == L"update") {
      update::RunUpdate(folder);
    } else {
      update::RecoverInterruptedUpdate(folder);
    }
  } catch (const win32::UserFacingError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return static_cast<int>(cut_update::kFailed);
  }
  return static_cast<int>(cut_update::kRanThrough);
}
