/*
 * Seeds a throwaway game folder, records it as a snapshot and compares it after an update, so that
 * a test can tell replaced files from untouched ones and from leftovers. The snapshot has to be
 * taken after seeding and before the job, since the later checks measure against it. Held files
 * and caught error texts let the same tests drive the job into its failures.
 */
#include "tests/update/update_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "update/update.h"
#include "win32/error.h"
#include "win32/handles.h"
#include "win32/resource.h"

namespace update_test {

using win32_test::RemoveTree;

std::span<const std::uint8_t> Original(const std::wstring& resource) {
  return win32::FindRcData(resource + L"_ORIGINAL").value();
}

// Lists one level only: a subfolder is recorded without bytes and its contents are not looked at.
// A folder that cannot be listed gives an empty snapshot, not a failure.
Snapshot Take(const std::wstring& folder) {
  Snapshot snapshot;
  WIN32_FIND_DATAW found;
  const win32::Find find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return snapshot;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool folder_entry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    snapshot[name] = {found.dwFileAttributes,
                      folder_entry ? std::nullopt : ReadWhole(folder + L"\\" + name)};
  } while (FindNextFileW(find.get(), &found));
  return snapshot;
}

std::vector<std::wstring> Names(const Snapshot& snapshot) {
  std::vector<std::wstring> names;
  for (const auto& [name, entry] : snapshot) names.push_back(name);
  return names;
}

TestFolder::TestFolder(const std::wstring& root) : parent_(root + L"qm-update-tests") {
  static int serial = 0;
  CreateDirectoryW(parent_.c_str(), nullptr);
  path_ =
      parent_ + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
  // A process id can come round again, so a folder of the same name may be left from an earlier
  // run.
  RemoveTree(path_);
  if (!CreateDirectoryW(path_.c_str(), nullptr)) ADD_FAILURE() << "cannot create test folder";
}

TestFolder::~TestFolder() {
  RemoveTree(path_);
  RemoveDirectoryW(parent_.c_str());  // only when no other run uses it
}

// mg_data2.mbl is left out on purpose of the four targets: the job must create it, and makes three
// backups, not four. Without mg_data.mbl a recovery does nothing.
void SeedGameFolder(const std::wstring& folder) {
  WriteWhole(folder + L"\\mg_data.mbl", "marker");
  WriteWhole(folder + L"\\save01.dat", "saved game");
  WriteWhole(folder + L"\\quillmoor.exe", "old program");
  WriteWhole(folder + L"\\mg_gra3.mbl", "old graphics, a little longer");
  WriteWhole(folder + L"\\mg_ogg2.mbl", "old sound");
}

void ExpectUpdated(const std::wstring& folder, const Snapshot& before) {
  const Snapshot after = Take(folder);
  for (const update::Payload& p : update::kPayloadList) {
    const auto written = ReadWhole(folder + L"\\" + p.file);
    ASSERT_TRUE(written) << win32::WideToUtf8(p.file) << " missing";
    const auto original = Original(p.resource);
    EXPECT_TRUE(std::equal(written->begin(), written->end(), original.begin(), original.end()))
        << win32::WideToUtf8(p.file) << " differs from the file its payload was packed from";
  }
  for (const auto& [name, entry] : before) {  // the game's other files are untouched
    // A name that vanished is not lost: the comparison of names at the end reports it.
    if (!after.contains(name)) continue;
    // The binding is named in the capture: the clang of tools/tidy-check.sh (14) cannot capture
    // a structured binding.
    const bool target =
        std::any_of(std::begin(update::kPayloadList), std::end(update::kPayloadList),
                    [&file = name](const update::Payload& p) { return file == p.file; });
    if (!target) {
      EXPECT_EQ(after.at(name), entry) << win32::WideToUtf8(name);
    }
  }
  Snapshot expected_names = before;
  // Indexing adds the name if it is absent, so the five seeded names become six with mg_data2.mbl.
  for (const update::Payload& p : update::kPayloadList) expected_names[p.file];
  EXPECT_EQ(Names(after), Names(expected_names)) << "the update left files of its own";
}

// Other exceptions pass through, and `error` is written only when a UserFacingError was caught.
std::wstring Message(const std::function<void()>& run, unsigned long* error) {
  try {
    run();
  } catch (const win32::UserFacingError& e) {
    if (error) *error = e.SystemError();
    return e.Message();
  }
  return L"(no exception)";
}

std::wstring CannotCreate(const std::wstring& path) {
  return L"ファイル " + path + L" を作成できません";
}

// Share mode 0 makes other opens of the file fail with a sharing violation while the handle lives.
// The thread resets file_, so file_ must be initialised before release_.
Hold::Hold(const std::wstring& path, std::chrono::milliseconds duration)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)),
      release_([this, duration](std::stop_token stop) {
        std::mutex mutex;
        std::unique_lock lock(mutex);
        // The predicate is never true, so only the elapsed duration or a stop request ends the
        // wait; a 60 s hold can thus be dropped early.
        std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
        file_.reset();
      }) {
  EXPECT_TRUE(file_) << "cannot hold " << win32::WideToUtf8(path);
}

}  // namespace update_test
