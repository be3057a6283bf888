/*
 * Copies a registry key to a backup under a name of its own, deletes the key, and reverses this
 * when the object goes out of scope. Whether the key existed is recorded first and decides whether
 * there is anything to restore.
 */
#include "tests/support/win32/saved_key.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "win32/handles.h"

namespace win32_test {
namespace {

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

void CopyKey(const std::wstring& from, const std::wstring& to) {
  HKEY source = nullptr;
  HKEY target = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, from.c_str(), 0, KEY_READ, &source), ERROR_SUCCESS);
  // The holder closes the key even when a later assertion returns early.
  const win32::RegKey held_source(source);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &target, nullptr),
            ERROR_SUCCESS);
  const win32::RegKey held_target(target);
  ASSERT_EQ(RegCopyTreeW(source, nullptr, target), ERROR_SUCCESS);
}

}  // namespace

SavedKey::SavedKey(std::wstring path)
    : path_(std::move(path)),
      backup_(L"Software\\QmTestSaved" + std::to_wstring(GetCurrentProcessId())),
      existed_(KeyExists(path_)) {
  if (existed_) CopyKey(path_, backup_);
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

SavedKey::~SavedKey() {
  // Deleting first keeps values added by the test from mixing with the restored ones.
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  if (existed_) {
    CopyKey(backup_, path_);
    RegDeleteTreeW(HKEY_CURRENT_USER, backup_.c_str());
  }
}

}  // namespace win32_test
