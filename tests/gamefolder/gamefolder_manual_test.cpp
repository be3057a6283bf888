/*
 * Checks how a folder chosen by hand is turned into the stored game folder, using real files on
 * drive C. Each table row lays out entries under a folder named after the process, sets the
 * current folder and passes one choice to AcceptManualChoice. The returned value and what
 * ReadGameFolder then reads must agree. A separate test covers the drive root, which cannot be
 * placed under such a folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gamefolder/manual.h"
#include "gamefolder/setting.h"
#include "tests/support/win32/files.h"
#include "tests/support/win32/saved_key.h"

namespace {

// "@" in a case stands for the test's own folder (C:\...), "#" for the same without its drive.
std::wstring Expand(std::wstring text, const std::wstring& base) {
  // Each search restarts at the front, so it ends only because base holds neither sign. With base
  // C:\qm_manual7, "#\game" becomes "\qm_manual7\game".
  for (std::size_t at; (at = text.find_first_of(L"@#")) != std::wstring::npos;) {
    text.replace(at, 1, text[at] == L'@' ? base : base.substr(2));
  }
  return text;
}

struct ChoiceCase {
  const char* name;
  std::vector<const wchar_t*> entries;
  const wchar_t* current;  // the current folder at the moment of the choice
  const wchar_t* chosen;
  // Where accepted, the absolute folder with one backslash appended, even after an existing one.
  const wchar_t* stored;  // nullptr: refused
};

// Names the case in test listings in place of its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ManualChoice : public testing::TestWithParam<ChoiceCase> {
 protected:
  void SetUp() override {
    GetCurrentDirectoryW(MAX_PATH, previous_);
    ASSERT_TRUE(CreateDirectoryW(base_.c_str(), nullptr));
  }
  void TearDown() override {
    // Windows does not remove a folder that is a process's current one, so the test steps out
    // first.
    SetCurrentDirectoryW(previous_);
    win32_test::RemoveTree(base_);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole case.
  win32_test::SavedKey saved_{L"Software\\Kestrelby"};
  const std::wstring base_ = L"C:\\qm_manual" + std::to_wstring(GetCurrentProcessId());
  wchar_t previous_[MAX_PATH] = {};
};

TEST_P(ManualChoice, StoresTheAbsoluteFolderOnlyWhenTheMarkerFileIsInIt) {
  const ChoiceCase& c = GetParam();
  std::vector<std::wstring> entries;
  for (const wchar_t* entry : c.entries) entries.push_back(Expand(entry, base_));
  // Entries come first because the current folder may be one of them, as @\other is in
  // RelativeUpward.
  win32_test::MakeEntries(entries);
  ASSERT_TRUE(SetCurrentDirectoryW(Expand(c.current, base_).c_str()));

  const auto accepted = gamefolder::AcceptManualChoice(Expand(c.chosen, base_));

  if (c.stored) {
    EXPECT_EQ(accepted, Expand(c.stored, base_));
  } else {
    EXPECT_EQ(accepted, std::nullopt);
  }
  // A refusal must leave nothing stored, which also requires that no folder was stored beforehand.
  EXPECT_EQ(gamefolder::ReadGameFolder(), c.stored ? Expand(c.stored, base_) : L"");
}

// Absolute choices keep their spelling, doubled backslash and final dot included, while relative
// ones are resolved: "." in @ gives "@\", not "@\.\".
INSTANTIATE_TEST_SUITE_P(
    Choices, ManualChoice,
    testing::Values(
        ChoiceCase{"MarkerFile", {L"@\\game\\mg_data.mbl"}, L"C:\\", L"@\\game", L"@\\game\\"},
        ChoiceCase{
            "MarkerInOtherCase", {L"@\\game\\MG_Data.MBL"}, L"C:\\", L"@\\game", L"@\\game\\"},
        ChoiceCase{
            "FolderNamedLikeTheMarker", {L"@\\game\\mg_data.mbl\\"}, L"C:\\", L"@\\game", nullptr},
        ChoiceCase{
            "MarkerOnlyInASubfolder", {L"@\\game\\sub\\mg_data.mbl"}, L"C:\\", L"@\\game", nullptr},
        ChoiceCase{"FreshEmptyFolder", {L"@\\new\\"}, L"C:\\", L"@\\new", nullptr},
        ChoiceCase{"MissingFolder", {}, L"C:\\", L"@\\gone", nullptr},
        ChoiceCase{"AbsoluteKeptAsGiven",
                   {L"@\\game\\mg_data.mbl"},
                   L"C:\\",
                   L"@\\\\game\\.",
                   L"@\\\\game\\.\\"},
        ChoiceCase{"Relative", {L"@\\game\\mg_data.mbl"}, L"@", L"game", L"@\\game\\"},
        ChoiceCase{"RelativeUpward",
                   {L"@\\game\\mg_data.mbl", L"@\\other\\"},
                   L"@\\other",
                   L"..\\game",
                   L"@\\game\\"},
        ChoiceCase{"RelativeWithoutMarker", {L"@\\game\\"}, L"@", L"game", nullptr},
        ChoiceCase{"DriveRelative", {L"@\\game\\mg_data.mbl"}, L"@", L"C:game", L"@\\game\\"},
        ChoiceCase{"RootRelative", {L"@\\game\\mg_data.mbl"}, L"@", L"#\\game", L"@\\game\\"},
        ChoiceCase{"CurrentFolder", {L"@\\mg_data.mbl"}, L"@", L".", L"@\\"}),
    [](const auto& test) { return std::string(test.param.name); });

// A drive root as the folder picker gives it already ends with its separator.
TEST(ManualChoiceOfARoot, TestsAndStoresTheRootWithTwoBackslashes) {
  win32_test::SavedKey saved{L"Software\\Kestrelby"};
  constexpr wchar_t kRootMarker[] = L"C:\\mg_data.mbl";
  // Stops before the test could overwrite and delete a marker it did not make.
  ASSERT_EQ(GetFileAttributesW(kRootMarker), INVALID_FILE_ATTRIBUTES) << "left over";

  // Refused without the marker, so the later acceptance can only come from the file.
  EXPECT_FALSE(gamefolder::AcceptManualChoice(L"C:\\"));
  win32_test::MakeEntries({kRootMarker});
  const auto accepted = gamefolder::AcceptManualChoice(L"C:\\");
  // Deleted before the checks, as a marker left in the root would stop the next run at the
  // assertion above.
  DeleteFileW(kRootMarker);

  EXPECT_EQ(accepted, L"C:\\\\");
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"C:\\\\");
}

}  // namespace
