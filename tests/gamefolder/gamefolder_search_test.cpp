// The drive pass over real drives. It runs in prefixes of its own (see CMakeLists.txt) whose
// drive C: is not a fixed disk. In the one of DrivePass, D: and G: are fixed disks with nothing
// on them, E: is an optical and F: a removable drive; each case lays out its own tree on them.
// In the one of FolderLinks, the fixture has made a tree of folder links. NoFixedDisk runs in a
// prefix whose only drive C: is not a fixed disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gamefolder/search.h"
#include "gamefolder/setting.h"
#include "tests/support/win32/files.h"
#include "tests/support/win32/saved_key.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace {

using win32_test::MakeEntries;
using win32_test::MakeFolderListedBefore;

constexpr wchar_t kProgress[] = L"検索中 ";

// Stands in for the dialog: records what the pass asks of it, and at the folder named in
// abort_on (close_on) does what an abort click (a close request) let in there would do.
class RecordingView final : public gamefolder::SearchView {
 public:
  std::wstring abort_on;
  std::wstring close_on;
  std::wstring vanish_on;  // this folder is removed after its progress, before its listing

  // The pass is stopped, as by an abort, once it has entered this many folders: a walk that
  // would not end by itself fails in place of hanging.
  std::size_t stop_after = std::numeric_limits<std::size_t>::max();

  std::vector<std::wstring> progress;
  std::size_t messages = 0;
  std::vector<std::string> calls;

  void ShowProgress(const std::wstring& text) override { progress.push_back(text); }
  void ProcessMessages() override {
    ++messages;
    if (progress.size() >= stop_after) stop_requested = true;
    const std::wstring& entering = progress.back();
    if (entering == kProgress + abort_on || entering == kProgress + close_on) {
      stop_requested = true;
      close_requested_ = entering == kProgress + close_on;
    }
    if (entering == kProgress + vanish_on) win32_test::RemoveTree(vanish_on);
  }
  void SetSearching() override { calls.push_back("searching"); }
  void SetIdle() override { calls.push_back("idle"); }
  void ShowNotFound() override { calls.push_back("not found"); }
  void Close() override { calls.push_back("close"); }
  bool StopRequested() const override { return stop_requested; }
  bool CloseRequested() const override { return close_requested_; }

  bool stop_requested = false;

  bool Entered(const std::wstring& folder) const {
    return std::find(progress.begin(), progress.end(), kProgress + folder) != progress.end();
  }
  bool EnteredAnyOn(wchar_t drive) const {
    return std::any_of(progress.begin(), progress.end(), [&](const std::wstring& text) {
      return text.compare(0, 5, kProgress + std::wstring{drive, L':'}) == 0;
    });
  }

 private:
  bool close_requested_ = false;
};

const std::vector<std::string> kFound = {"searching", "idle", "close"};
const std::vector<std::string> kNotFound = {"searching", "not found", "idle"};
const std::vector<std::string> kClosed = {"searching", "idle", "close"};

struct DriveType {
  const wchar_t* root;
  UINT type;
};

void ExpectDriveTypes(std::initializer_list<DriveType> layout) {
  for (const auto& drive : layout) {
    ASSERT_EQ(GetDriveTypeW(drive.root), drive.type)
        << drive.root << ": this test needs the prefix of its ctest fixture";
  }
}

class PassTest : public testing::Test {
 protected:
  // Runs the pass and checks what holds for every pass: one message round per folder entered,
  // no folder entered twice.
  void Run(RecordingView& view) {
    result_ = gamefolder::RunDrivePass(view);
    EXPECT_EQ(view.messages, view.progress.size());
    auto sorted = view.progress;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "entered twice";
  }
  // The pass matched `folder`: its result, the stored setting and the calls agree.
  void ExpectFound(const RecordingView& view, const std::wstring& folder) const {
    EXPECT_EQ(result_, folder + L"\\");
    EXPECT_EQ(gamefolder::ReadGameFolder(), folder + L"\\");
    EXPECT_EQ(view.calls, kFound);
  }
  void ExpectNothingStored() const {
    EXPECT_EQ(result_, std::nullopt);
    EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
  }

  std::optional<std::wstring> result_ = L"stale";

  win32_test::SavedKey saved_{L"Software\\Kestrelby"};
};

class DrivePass : public PassTest {
 protected:
  static void SetUpTestSuite() {
    ExpectDriveTypes({{L"C:", DRIVE_REMOTE},
                      {L"D:", DRIVE_FIXED},
                      {L"E:", DRIVE_CDROM},
                      {L"F:", DRIVE_REMOVABLE},
                      {L"G:", DRIVE_FIXED},
                      {L"H:", DRIVE_NO_ROOT_DIR}});
  }
  void SetUp() override {
    for (const wchar_t* root : {L"D:\\", L"E:\\", L"F:\\", L"G:\\"}) {
      win32_test::EmptyFolder(root);
    }
  }
  void TearDown() override { SetUp(); }
};

struct PassCase {
  const char* name = "";
  std::vector<std::wstring> entries = {};  // "\" at the end: a folder
  std::wstring abort_on = {}, close_on = {}, vanish_on = {};
  std::wstring found = {};  // "": nothing found
  std::vector<std::wstring> entered = {}, not_entered = {};
  std::vector<wchar_t> drives_passed_over = {};
};

// Names the case in test listings in place of its bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class DrivePassCase : public DrivePass, public testing::WithParamInterface<PassCase> {};

TEST_P(DrivePassCase, FindsTheExpectedFolder) {
  const PassCase& c = GetParam();
  MakeEntries(c.entries);
  RecordingView view;
  view.abort_on = c.abort_on;
  view.close_on = c.close_on;
  view.vanish_on = c.vanish_on;

  Run(view);

  if (!c.found.empty()) {
    ExpectFound(view, c.found);
  } else {
    ExpectNothingStored();
    EXPECT_EQ(view.calls, c.close_on.empty() ? kNotFound : kClosed);
  }
  for (const auto& folder : c.entered) EXPECT_TRUE(view.Entered(folder)) << folder;
  for (const auto& folder : c.not_entered) EXPECT_FALSE(view.Entered(folder)) << folder;
  for (const wchar_t drive : c.drives_passed_over) {
    EXPECT_FALSE(view.EnteredAnyOn(drive)) << static_cast<char>(drive);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DrivePassCase,
    testing::Values(
        PassCase{.name = "Nested",
                 .entries = {L"D:\\a\\b\\c\\mg_data.mbl", L"D:\\a\\b\\c\\d\\"},
                 .found = L"D:\\\\a\\b\\c",
                 .entered = {L"D:\\", L"D:\\\\a", L"D:\\\\a\\b"}},
        PassCase{.name = "DriveRoot",
                 .entries = {L"D:\\mg_data.mbl"},
                 .found = L"D:\\",
                 .drives_passed_over = {L'G'}},
        PassCase{.name = "MixedCase", .entries = {L"D:\\x\\Mg_DaTa.MbL"}, .found = L"D:\\\\x"},
        PassCase{.name = "FolderNamedLikeTheMarkerIsEntered",
                 .entries = {L"D:\\MG_DATA.MBL\\mg_data.mbl"},
                 .found = L"D:\\\\MG_DATA.MBL"},
        PassCase{.name = "OnTheSecondFixedDisk",
                 .entries = {L"D:\\other\\", L"G:\\game\\mg_data.mbl"},
                 .found = L"G:\\\\game",
                 .entered = {L"D:\\\\other"}},
        PassCase{.name = "FirstFixedDiskWins",
                 .entries = {L"D:\\one\\mg_data.mbl", L"G:\\two\\mg_data.mbl"},
                 .found = L"D:\\\\one",
                 .drives_passed_over = {L'G'}},
        PassCase{.name = "OnlyOnOpticalAndRemovable",
                 .entries = {L"E:\\mg_data.mbl", L"F:\\game\\mg_data.mbl", L"D:\\empty\\"},
                 .drives_passed_over = {L'E', L'F'}},
        PassCase{.name = "MarkerFolderOnly",
                 .entries = {L"D:\\mg_data.mbl\\"},
                 .entered = {L"D:\\\\mg_data.mbl"}},
        PassCase{.name = "VanishedFolderSkipped",
                 .entries = {L"D:\\gone\\mg_data.mbl", L"G:\\game\\mg_data.mbl"},
                 .vanish_on = L"D:\\\\gone",
                 .found = L"G:\\\\game"},
        PassCase{.name = "AbortInTheFirstRootStillComparesItsFiles",
                 .entries = {L"D:\\sub\\", L"D:\\mg_data.mbl"},
                 .abort_on = L"D:\\",
                 .found = L"D:\\",
                 .not_entered = {L"D:\\\\sub"}},
        PassCase{.name = "AbortInTheFirstRootPassesOverTheRest",
                 .entries = {L"D:\\sub\\mg_data.mbl", L"G:\\mg_data.mbl"},
                 .abort_on = L"D:\\",
                 .not_entered = {L"D:\\\\sub"},
                 .drives_passed_over = {L'G'}},
        PassCase{.name = "AbortInAFolderThatHoldsTheMarker",
                 .entries = {L"D:\\a\\b\\c\\", L"D:\\a\\b\\mg_data.mbl"},
                 .abort_on = L"D:\\\\a\\b",
                 .found = L"D:\\\\a\\b",
                 .not_entered = {L"D:\\\\a\\b\\c"}},
        PassCase{.name = "CloseRequestEndsWithoutTheMessage",
                 .entries = {L"D:\\sub\\mg_data.mbl"},
                 .close_on = L"D:\\",
                 .not_entered = {L"D:\\\\sub"}},
        PassCase{.name = "CloseRequestStillStoresAMarkerMetOnTheWayOut",
                 .entries = {L"D:\\sub\\", L"D:\\mg_data.mbl"},
                 .close_on = L"D:\\",
                 .found = L"D:\\"}),
    [](const auto& test) { return std::string(test.param.name); });

// Of two game folders the one listed first wins, and the other is never entered.
TEST_F(DrivePass, FirstGameFolderInListingOrderWins) {
  MakeEntries({L"D:\\p\\mg_data.mbl", L"D:\\q\\mg_data.mbl"});
  const auto order = win32_test::ListingOrder(L"D:\\");
  ASSERT_EQ(order.size(), 2u);
  RecordingView view;
  Run(view);
  ExpectFound(view, L"D:\\\\" + order[0]);
  EXPECT_FALSE(view.Entered(L"D:\\\\" + order[1]));
}

// The deeper match comes first, then the ancestor's listing goes on and meets its own marker.
TEST_F(DrivePass, AncestorsOwnMarkerReplacesADeeperMatch) {
  MakeEntries({L"D:\\top\\"});
  const std::wstring sub = MakeFolderListedBefore(L"D:\\top", L"mg_data.mbl");
  MakeEntries({L"D:\\top\\" + sub + L"\\mg_data.mbl"});
  RecordingView view;
  Run(view);
  EXPECT_TRUE(view.Entered(L"D:\\\\top\\" + sub));
  ExpectFound(view, L"D:\\\\top");
}

// After an abort the ancestors still compare the files listed after the aborting folder.
TEST_F(DrivePass, AbortRunOutFindsTheMarkerOfAnAncestor) {
  MakeEntries({L"D:\\a\\"});
  const std::wstring sub = MakeFolderListedBefore(L"D:\\a", L"mg_data.mbl");
  MakeEntries({L"D:\\a\\" + sub + L"\\deep\\mg_data.mbl"});
  RecordingView view;
  view.abort_on = L"D:\\\\a\\" + sub;
  Run(view);
  EXPECT_FALSE(view.Entered(L"D:\\\\a\\" + sub + L"\\deep"));
  ExpectFound(view, L"D:\\\\a");
}

TEST_F(DrivePass, ProgressNamesEachFolderAsEntered) {
  MakeEntries({L"D:\\a\\b\\"});
  RecordingView view;
  Run(view);
  EXPECT_EQ(view.progress, (std::vector<std::wstring>{L"検索中 D:\\", L"検索中 D:\\\\a",
                                                      L"検索中 D:\\\\a\\b", L"検索中 G:\\"}));
}

// A failure to store the result leaves the pass at once: no idle, no close.
TEST_F(DrivePass, StoreFailurePropagatesAndLeavesTheViewSearching) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Kestrelby", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  MakeEntries({L"D:\\game\\mg_data.mbl"});
  RecordingView view;
  try {
    gamefolder::RunDrivePass(view);
    ADD_FAILURE() << "no exception";
  } catch (const win32::UserFacingError& e) {
    EXPECT_EQ(e.Message(), L"キー QUILLMOOR の作成に失敗しました");
  }
  EXPECT_EQ(view.calls, std::vector<std::string>{"searching"});
}

TEST_F(DrivePass, SearchFolderEntersNothingWhenStoppedOrGivenNoFolder) {
  MakeEntries({L"D:\\mg_data.mbl"});
  RecordingView view;
  gamefolder::FolderSearch search(view);
  search.SearchFolder(L"");
  view.stop_requested = true;
  search.SearchFolder(L"D:\\");
  EXPECT_TRUE(view.progress.empty());
  EXPECT_EQ(view.messages, 0u);
  EXPECT_EQ(search.Found(), std::nullopt);
}

// ---- folder links -------------------------------------------------------------------------

// Tags as Windows lists them, and Wine's untagged Unix symbolic links.
TEST(FolderLinkTags, OnlyNameSurrogatesAndUntaggedReparsePointsAreLinks) {
  constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD kReparse = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  const struct {
    const char* what;
    DWORD attributes;
    DWORD tag;
    bool link;
  } cases[] = {
      {"junction or mount point", kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"symbolic link", kReparse, IO_REPARSE_TAG_SYMLINK, true},
      {"Unix symbolic link under Wine", kReparse, 0, true},
      {"cloud-synced folder", kReparse, IO_REPARSE_TAG_CLOUD_6, false},
      {"other placeholder", kReparse, IO_REPARSE_TAG_WCI_1, false},
      {"plain folder", kFolder, 0, false},
      {"plain folder, tag field not cleared", kFolder, IO_REPARSE_TAG_MOUNT_POINT, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gamefolder::IsFolderLink(c.attributes, c.tag), c.link) << c.what;
  }
}

// The folder a path leads to, whichever links it passes through.
std::optional<std::pair<DWORD, ULONGLONG>> FolderIdentity(const std::wstring& path) {
  const win32::File folder(
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!folder || !GetFileInformationByHandle(folder.get(), &info)) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber,
                   (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The tree its fixture (CMakeLists.txt) made as Unix symbolic links, which Wine lists as
// folder links: on the fixed disk D:, two links in D:\links back at D:\links, two links to
// D:\real\inner, one to G:\game on the next fixed disk and one to E:\game on an optical drive.
constexpr const wchar_t* kLinks[] = {L"D:\\\\links\\up1", L"D:\\\\links\\up2", L"D:\\\\dup1",
                                     L"D:\\\\dup2",       L"D:\\\\tog",        L"D:\\\\disc"};
constexpr const wchar_t* kRealFolders[] = {L"D:\\\\links\\sub", L"D:\\\\real\\inner",
                                           L"G:\\\\game"};
constexpr const wchar_t* kMarkerPlaces[] = {
    L"G:\\game\\mg_data.mbl", L"D:\\real\\inner\\mg_data.mbl", L"E:\\game\\mg_data.mbl"};
// Far more than the tree holds: only a walk through the links gets there.
constexpr std::size_t kWalkLimit = 2000;

struct LinkCase {
  const char* name = "";
  std::wstring marker = {};  // "": none
  std::wstring found = {};   // "": nothing found
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class FolderLinks : public PassTest, public testing::WithParamInterface<LinkCase> {
 protected:
  static void SetUpTestSuite() {
    ExpectDriveTypes({{L"C:", DRIVE_REMOTE},
                      {L"D:", DRIVE_FIXED},
                      {L"E:", DRIVE_CDROM},
                      {L"F:", DRIVE_NO_ROOT_DIR},
                      {L"G:", DRIVE_FIXED}});
    WIN32_FIND_DATAW entry;
    const win32::Find link(FindFirstFileW(L"D:\\links\\up1", &entry));
    ASSERT_TRUE(link && gamefolder::IsFolderLink(entry.dwFileAttributes, entry.dwReserved0))
        << "this test needs the folder links of its ctest fixture";
  }
  void SetUp() override {
    for (const wchar_t* marker : kMarkerPlaces) DeleteFileW(marker);
  }
  void TearDown() override { SetUp(); }
};

// The pass ends by itself, enters no link and no folder twice (whatever path it took), and
// finds a marker through the folder's real path when that lies on a fixed disk.
TEST_P(FolderLinks, PassEndsAndFindsMarkersOnlyThroughRealPaths) {
  const LinkCase& c = GetParam();
  if (!c.marker.empty()) MakeEntries({c.marker});
  RecordingView view;
  view.stop_after = kWalkLimit;

  Run(view);

  ASSERT_LT(view.progress.size(), kWalkLimit) << "the walk did not end by itself";
  if (!c.found.empty()) {
    ExpectFound(view, c.found);
  } else {
    ExpectNothingStored();
    EXPECT_EQ(view.calls, kNotFound);
    for (const wchar_t* folder : kRealFolders) EXPECT_TRUE(view.Entered(folder)) << folder;
  }
  for (const wchar_t* link : kLinks) EXPECT_FALSE(view.Entered(link)) << link;
  std::vector<std::pair<DWORD, ULONGLONG>> entered;
  for (const std::wstring& text : view.progress) {
    const std::wstring folder = text.substr(std::size(kProgress) - 1);
    const auto identity = FolderIdentity(folder);
    ASSERT_TRUE(identity) << "cannot open " << testing::PrintToString(folder);
    entered.push_back(*identity);
  }
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(std::adjacent_find(entered.begin(), entered.end()), entered.end())
      << "a folder was entered twice";
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderLinks,
                         testing::Values(LinkCase{.name = "NoMarker"},
                                         LinkCase{.name = "BehindALinkToTheNextFixedDisk",
                                                  .marker = L"G:\\game\\mg_data.mbl",
                                                  .found = L"G:\\\\game"},
                                         LinkCase{.name = "BehindTwoLinksAndItsRealPath",
                                                  .marker = L"D:\\real\\inner\\mg_data.mbl",
                                                  .found = L"D:\\\\real\\inner"},
                                         LinkCase{.name = "OnlyBehindALinkToAnOpticalDrive",
                                                  .marker = L"E:\\game\\mg_data.mbl"}),
                         [](const auto& test) { return std::string(test.param.name); });

// With no fixed disk at all the pass enters nothing, stores nothing and says at once that
// nothing was found.
TEST(NoFixedDisk, ThePassReportsNotFoundAtOnce) {
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    ASSERT_NE(GetDriveTypeW(root), static_cast<UINT>(DRIVE_FIXED))
        << static_cast<char>(letter) << ": this test needs the prefix of its ctest fixture";
  }
  win32_test::SavedKey saved{L"Software\\Kestrelby"};
  RecordingView view;
  EXPECT_EQ(gamefolder::RunDrivePass(view), std::nullopt);
  EXPECT_EQ(view.calls, kNotFound);
  EXPECT_TRUE(view.progress.empty());
  EXPECT_EQ(view.messages, 0u);
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
}

}  // namespace
