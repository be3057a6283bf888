// What the update job's tests share: test folders of the prefix and what they hold, the files
// the test payloads were packed from, and the job's failure text.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/win32/files.h"
#include "win32/handles.h"

namespace update_test {

using win32_test::Bytes;
using win32_test::WriteWhole;

// The file a test payload was packed from (resource "<resource>_ORIGINAL" of the test exe).
std::span<const std::uint8_t> Original(const std::wstring& resource);

// The whole of the file `path`, or nothing when it cannot be read.
inline std::optional<Bytes> ReadWhole(const std::wstring& path) {
  return win32_test::ReadWhole<Bytes>(path);
}

// What a folder holds, one level deep: each entry's attributes, and the bytes of each file.
struct Entry {
  DWORD attributes;
  std::optional<Bytes> bytes;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::wstring, Entry>;

Snapshot Take(const std::wstring& folder);
std::vector<std::wstring> Names(const Snapshot& snapshot);

// A fresh folder under `root`\qm-update-tests, removed with all it holds at the end.
class TestFolder {
 public:
  explicit TestFolder(const std::wstring& root);
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  ~TestFolder();
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring parent_, path_;
};

// Files of the game that the update must leave alone, and older versions of three of the four
// targets (longer than nothing, shorter than the new ones); mg_data2.mbl starts absent.
void SeedGameFolder(const std::wstring& folder);

// Checks that every target of the updater's payload list holds exactly the file its payload was
// packed from, that the other files of `before` are untouched, and that nothing else is left.
void ExpectUpdated(const std::wstring& folder, const Snapshot& before);

// The message of the win32::UserFacingError that `run` raises, or "(no exception)"; with its
// system error code when `error` is given.
std::wstring Message(const std::function<void()>& run, unsigned long* error = nullptr);

std::wstring CannotCreate(const std::wstring& path);

// A handle on `path` without sharing, as a virus scanner or search indexer takes one on a
// freshly written file: taken at once, released after `duration` or at the end of the object,
// whichever comes first.
class Hold {
 public:
  Hold(const std::wstring& path, std::chrono::milliseconds duration);

 private:
  win32::File file_;
  std::jthread release_;
};

}  // namespace update_test
