// Joining a folder and a name: one separator between them whatever the folder ends with, none
// put before a name of no folder; both separators the system accepts are taken as one.
#include <gtest/gtest.h>

#include <string>

#include "win32/path.h"

namespace {

TEST(JoinPath, PutsASeparatorOnlyWhereTheFolderEndsWithNone) {
  const struct {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* joined;
  } cases[] = {
      {L"C:\\x", L"a", L"C:\\x\\a"},
      {L"C:\\", L"a", L"C:\\a"},  // a drive root keeps its one separator
      {L"C:\\x\\", L"a", L"C:\\x\\a"},
      {L"C:/x/", L"a", L"C:/x/a"},  // the slash is a separator too
      {L"C:/x", L"a", L"C:/x\\a"},
      {L"C:\\\\", L"a", L"C:\\\\a"},  // two are left as they are
      {L"\\\\server\\share", L"a", L"\\\\server\\share\\a"},
      {L"sub", L"a", L"sub\\a"},
      {L"", L"a", L"a"},  // relative stays relative
      {L"C:\\x", L"", L"C:\\x\\"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
}

TEST(WithSeparator, EndsANonEmptyFolderWithOne) {
  EXPECT_EQ(win32::WithSeparator(L"C:\\Games\\Q"), L"C:\\Games\\Q\\");
  EXPECT_EQ(win32::WithSeparator(L"C:\\Games\\Q\\"), L"C:\\Games\\Q\\");
  EXPECT_EQ(win32::WithSeparator(L"C:\\Games\\Q/"), L"C:\\Games\\Q/");
  EXPECT_EQ(win32::WithSeparator(L""), L"");
}

}  // namespace
