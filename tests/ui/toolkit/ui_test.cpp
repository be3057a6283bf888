// The texts of the default exception display: the application's title when none is set, and
// the message as shown.
#include <gtest/gtest.h>

#include "ui/toolkit/application.h"

namespace {

TEST(DefaultTitle, FileNameCutAtFirstDotAndLowerCasedAfterItsFirstCharacter) {
  const struct {
    const wchar_t* module;
    const wchar_t* title;
  } cases[] = {
      {L"C:\\qm-e2e\\quillmoor-update.exe", L"quillmoor-update"},
      {L"C:\\Games\\QuillMoor-Update.EXE", L"Quillmoor-update"},
      {L"D:\\a.b\\Setup.v2.exe", L"Setup"},  // a dot in a folder does not count
      {L"\\\\server\\share\\UPDATER", L"Updater"},
      {L"C:\\x\\.hidden.exe", L""},
      {L"アップデート.exe", L"アップデート"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::DefaultTitle(c.module), c.title) << win32::WideToUtf8(c.module);
  }
}

TEST(ExceptionText, DotAppendedOnlyAfterACharacterThatSortsAboveIt) {
  const struct {
    const wchar_t* message;
    const wchar_t* shown;
  } cases[] = {
      {L"'GameDir' のデータ型が不正です", L"'GameDir' のデータ型が不正です."},
      {L"Disk full", L"Disk full."},
      {L"Version 2", L"Version 2."},  // '2' sorts above '.'
      {L"Done.", L"Done."},
      {L"Really?", L"Really?."},  // '?' sorts above '.', so it gains one too
      {L"Stop!", L"Stop!"},       // '!' sorts below '.'
      {L"a-", L"a-"},             // '-' sorts below '.'
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ExceptionText(c.message), c.shown) << win32::WideToUtf8(c.message);
  }
}

}  // namespace
