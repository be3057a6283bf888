// A registry key put aside for the length of a test.
#pragma once

#include <string>

namespace win32_test {

// Moves the HKEY_CURRENT_USER key `path` (with everything below it) out of the way on
// construction and puts it back on destruction, removing whatever the test left there.
class SavedKey {
 public:
  explicit SavedKey(std::wstring path);
  ~SavedKey();
  SavedKey(const SavedKey&) = delete;
  SavedKey& operator=(const SavedKey&) = delete;

 private:
  std::wstring path_;
  std::wstring backup_;
  bool existed_ = false;
};

}  // namespace win32_test
