// The update job on real folders of the prefix: what it writes, and that every failure leaves
// the game folder exactly as it was.
#include "update/update.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/update/update_support.h"
#include "update/memory_stream.h"
#include "update/protocol.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace {

using namespace update_test;
using update::kPayloadList;
using update::Payload;

TEST(Update, WritesEachPayloadExactlyAndAgainTheSame) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot before = Take(folder.path());

  update::RunUpdate(folder.path() + L"\\");
  ExpectUpdated(folder.path(), before);
  const Snapshot first = Take(folder.path());

  update::RunUpdate(folder.path() + L"\\");
  EXPECT_EQ(Take(folder.path()), first);
}

TEST(Update, EmptyPayloadMakesAnEmptyFile) {
  ASSERT_TRUE(Original(L"DAT2").empty()) << "the test data must keep mg_data2.mbl empty";
  TestFolder folder(L"C:\\");
  WriteWhole(folder / L"mg_data.mbl", "marker");
  WriteWhole(folder / L"mg_data2.mbl", "old data that must go");

  update::RunUpdate(folder.path() + L"\\");
  EXPECT_EQ(ReadWhole(folder / L"mg_data2.mbl"), Bytes{});
}

// Plain files at the staged and backup names are an earlier run's: they go, and what the
// update writes is always a new file. Here they are second names (hard links) of a file
// outside the game folder, which must not change.
TEST(Update, LeftoversAtItsNamesAreRemovedNeverWrittenInto) {
  TestFolder outside(L"C:\\");
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot before = Take(folder.path());
  WriteWhole(outside / L"precious.dat", "not the game's");
  for (const wchar_t* name : {L"mg_gra3.mbl.qmnew", L"quillmoor.exe.qmold"}) {
    ASSERT_TRUE(
        CreateHardLinkW((folder / name).c_str(), (outside / L"precious.dat").c_str(), nullptr));
  }
  const Snapshot outside_before = Take(outside.path());

  update::RunUpdate(folder.path());
  ExpectUpdated(folder.path(), before);
  const auto precious = ReadWhole(outside / L"precious.dat");
  ASSERT_TRUE(precious);
  EXPECT_TRUE(std::string(precious->begin(), precious->end()) == "not the game's")
      << "written through a second name";
  EXPECT_EQ(Names(Take(outside.path())), Names(outside_before));
}

// Held for about a second: waited out. Held for the whole update: see TargetInUse below.
TEST(Update, TargetHeldForAMomentIsWaitedOut) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot before = Take(folder.path());
  Hold hold(folder / L"mg_gra3.mbl", std::chrono::milliseconds(1000));

  update::RunUpdate(folder.path());
  ExpectUpdated(folder.path(), before);
}

// Game folders as other programs, the location dialog and the folder picker leave them; `game_dir`
// is formed from the game folder's path (absolute) or its name (relative to its parent, made
// current). The parent is a test folder of its own, so that files glued to the folder name land in
// it.
struct FolderForm {
  const char* name;
  std::wstring (*game_dir)(const std::wstring& path, const std::wstring& name);
};

void PrintTo(const FolderForm& form, std::ostream* out) { *out << form.name; }

// Sets the current folder for the life of the object.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::wstring& path) {
    GetCurrentDirectoryW(MAX_PATH, saved_);
    EXPECT_TRUE(SetCurrentDirectoryW(path.c_str()));
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  // Wine starts the tests in a Linux folder that the prefix may not map; the test folder must
  // stop being current all the same, so that it can be removed.
  ~CurrentFolder() {
    if (!SetCurrentDirectoryW(saved_)) SetCurrentDirectoryW(L"C:\\");
  }

 private:
  wchar_t saved_[MAX_PATH] = {};
};

class GameFolderForm : public testing::TestWithParam<FolderForm> {};

TEST_P(GameFolderForm, TargetsLandInTheFolder) {
  TestFolder parent(L"C:\\");
  const std::wstring name = L"game";
  const std::wstring path = parent / name;
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  SeedGameFolder(path);
  const Snapshot before = Take(path);
  CurrentFolder current(parent.path());

  update::RunUpdate(GetParam().game_dir(path, name));
  ExpectUpdated(path, before);
  EXPECT_EQ(Names(Take(parent.path())), std::vector<std::wstring>{name})
      << "files written beside the game folder";
}

INSTANTIATE_TEST_SUITE_P(
    Update, GameFolderForm,
    testing::Values(FolderForm{"TrailingBackslash", [](auto& path, auto&) { return path + L"\\"; }},
                    FolderForm{"NoTrailingSeparator", [](auto& path, auto&) { return path; }},
                    FolderForm{"TrailingSlash", [](auto& path, auto&) { return path + L"/"; }},
                    FolderForm{
                        "DoubledAfterDrive",
                        [](auto& path, auto&) { return L"C:\\\\" + path.substr(3) + L"\\"; }},
                    FolderForm{"Relative", [](auto&, auto& name) { return name + L"\\"; }},
                    FolderForm{"RelativeNoSeparator", [](auto&, auto& name) { return name; }}),
    [](const auto& row) { return std::string(row.param.name); });

// The updater's list with the third resource replaced by `resource`, for the resource failures
// (update_damaged.rc).
using PayloadList = std::array<Payload, std::size(kPayloadList)>;
constexpr PayloadList ThirdReplaced(const wchar_t* resource) {
  PayloadList list{};
  std::copy(std::begin(kPayloadList), std::end(kPayloadList), list.begin());
  list[2].resource = resource;
  return list;
}
constexpr PayloadList kThirdMissing = ThirdReplaced(L"GRA3_ABSENT");
constexpr PayloadList kThirdDamaged = ThirdReplaced(L"DAMAGED");
constexpr PayloadList kThirdFlipped = ThirdReplaced(L"FLIPPED");
constexpr PayloadList kThirdShrunk = ThirdReplaced(L"SHRUNK");
constexpr PayloadList kThirdUnrecorded = ThirdReplaced(L"UNRECORDED");
constexpr PayloadList kThirdMisrecorded = ThirdReplaced(L"MISRECORDED");

std::wstring InTheWay(const std::wstring& path) {
  return path + L" があるため、アップデートできません。これを削除してから、もう一度お試しください";
}

std::wstring NotGameFolder(const std::wstring& folder) {
  return L"フォルダ " + folder +
         L" に『クイルムーア』が見つかりません。[アップデート先変更] でインストール先フォルダを"
         L"指定してください";
}

// What the update needs on drive `root` and what is free there, as its message gives them.
std::wstring NotEnoughSpace(const wchar_t* root) {
  ULARGE_INTEGER free;
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceExW(root, &free, nullptr, nullptr) ||
      !GetDiskFreeSpaceW(root, &sectors, &bytes, &free_clusters, &clusters)) {
    return L"(free space unknown)";
  }
  const std::uint64_t cluster = std::uint64_t{sectors} * bytes;
  std::uint64_t needed = cluster;  // the journal
  for (const Payload& p : kPayloadList) {
    needed += (Original(p.resource).size() + cluster - 1) / cluster * cluster;
  }
  // Both below 1,000 KB on the small disk: no thousands separator.
  return L"ディスクの空き容量が足りません。必要な空き容量: " +
         std::to_wstring((needed + 1023) / 1024) + L" KB、現在の空き容量: " +
         std::to_wstring(free.QuadPart / 1024) + L" KB";
}

// One way for the update to fail. `arrange` changes the seeded folder; `hold` names a file that
// another handle keeps open without sharing during the update; `game_dir` is given the folder's
// path without separator; `message` the text expected, given the same; `error` the system's
// error code expected with it, where the cause shows in it.
struct Failure {
  const char* name;
  const wchar_t* root = L"C:\\";
  void (*arrange)(const TestFolder&) = [](const TestFolder&) {};
  const wchar_t* hold = nullptr;
  std::span<const Payload> payloads = kPayloadList;
  std::wstring (*game_dir)(const std::wstring&) = [](const std::wstring& f) { return f + L"\\"; };
  std::wstring (*message)(const std::wstring&);
  std::optional<unsigned long> error = std::nullopt;
};

void SetAttribute(const std::wstring& path, DWORD attribute) {
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | attribute));
}

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class UpdateFailure : public testing::TestWithParam<Failure> {};

TEST_P(UpdateFailure, ReportsItsCauseAndLeavesTheFolderAsItWas) {
  const Failure& failure = GetParam();
  if (GetFileAttributesW(failure.root) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "drive " << win32::WideToUtf8(failure.root) << " is not prepared";
  }
  TestFolder folder(failure.root);
  SeedGameFolder(folder.path());
  failure.arrange(folder);
  const Snapshot before = Take(folder.path());
  CurrentFolder current(folder.path());  // where an empty game folder would write
  win32::File held;
  if (failure.hold) {
    held.reset(CreateFileW((folder / failure.hold).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
  }

  unsigned long error = 0;
  const std::wstring message = Message(
      [&] { update::RunUpdate(failure.game_dir(folder.path()), failure.payloads); }, &error);
  held.reset();

  EXPECT_EQ(message, failure.message(folder.path()));
  if (failure.error) {
    EXPECT_EQ(error, *failure.error);
  }
  EXPECT_EQ(Take(folder.path()), before);
}

void MakeFolder(const std::wstring& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); }

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateFailure,
    testing::Values(
        Failure{.name = "MissingFolder",
                .game_dir = [](auto& f) { return f + L"\\absent\\"; },
                .message = [](auto& f) { return NotGameFolder(f + L"\\absent\\"); }},
        // The setting names a folder the game has left.
        Failure{.name = "FolderWithoutTheGame",
                .arrange = [](auto& f) { ASSERT_TRUE(DeleteFileW((f / L"mg_data.mbl").c_str())); },
                .message = [](auto& f) { return NotGameFolder(f + L"\\"); },
                .error = ERROR_FILE_NOT_FOUND},
        Failure{
            .name = "ReadOnlyTarget",
            .arrange = [](auto& f) { SetAttribute(f / L"mg_gra3.mbl", FILE_ATTRIBUTE_READONLY); },
            .message = [](auto& f) { return CannotCreate(f + L"\\mg_gra3.mbl"); }},
        Failure{.name = "HiddenTarget",
                .arrange = [](auto& f) { SetAttribute(f / L"mg_ogg2.mbl", FILE_ATTRIBUTE_HIDDEN); },
                .message = [](auto& f) { return CannotCreate(f + L"\\mg_ogg2.mbl"); }},
        Failure{
            .name = "SystemTarget",
            .arrange = [](auto& f) { SetAttribute(f / L"quillmoor.exe", FILE_ATTRIBUTE_SYSTEM); },
            .message = [](auto& f) { return CannotCreate(f + L"\\quillmoor.exe"); }},
        // Held for the whole update, well beyond the wait for a brief hold.
        Failure{.name = "TargetInUse",
                .hold = L"mg_gra3.mbl",
                .message = [](auto& f) { return CannotCreate(f + L"\\mg_gra3.mbl"); },
                .error = ERROR_SHARING_VIOLATION},
        Failure{.name = "TargetIsAFolder",
                .arrange =
                    [](auto& f) {
                      DeleteFileW((f / L"mg_ogg2.mbl").c_str());
                      MakeFolder(f / L"mg_ogg2.mbl");
                    },
                .message = [](auto& f) { return CannotCreate(f + L"\\mg_ogg2.mbl"); }},
        // What stands at a name the update needs and is not an earlier run's plain file is
        // named, and stays.
        Failure{.name = "BackupNameTaken",
                .arrange = [](auto& f) { MakeFolder(f / L"mg_gra3.mbl.qmold"); },
                .message = [](auto& f) { return InTheWay(f + L"\\mg_gra3.mbl.qmold"); }},
        Failure{.name = "StagedNameTaken",
                .arrange = [](auto& f) { MakeFolder(f / L"quillmoor.exe.qmnew"); },
                .message = [](auto& f) { return InTheWay(f + L"\\quillmoor.exe.qmnew"); }},
        Failure{.name = "ReadOnlyFileAtStagedName",
                .arrange =
                    [](auto& f) {
                      WriteWhole(f / L"mg_gra3.mbl.qmnew", "read-only, so not ours");
                      SetAttribute(f / L"mg_gra3.mbl.qmnew", FILE_ATTRIBUTE_READONLY);
                    },
                .message = [](auto& f) { return InTheWay(f + L"\\mg_gra3.mbl.qmnew"); }},
        Failure{.name = "HiddenFileAtBackupName",
                .arrange =
                    [](auto& f) {
                      WriteWhole(f / L"mg_ogg2.mbl.qmold", "hidden, so not ours");
                      SetAttribute(f / L"mg_ogg2.mbl.qmold", FILE_ATTRIBUTE_HIDDEN);
                    },
                .message = [](auto& f) { return InTheWay(f + L"\\mg_ogg2.mbl.qmold"); }},
        Failure{.name = "JournalNameTaken",
                .arrange = [](auto& f) { MakeFolder(f / L"quillmoor-update.journal"); },
                .message = [](auto& f) { return InTheWay(f + L"\\quillmoor-update.journal"); }},
        Failure{
            .name = "MissingResource",
            .payloads = kThirdMissing,
            .message = [](auto&) { return std::wstring(L"GRA3_ABSENT リソースが見つかりません"); }},
        // Its stream ends before its decoded size.
        Failure{.name = "DamagedPayload",
                .payloads = kThirdDamaged,
                .message = [](auto&) { return std::wstring(L"DAMAGED リソースが壊れています"); }},
        // One byte of the stream changed: it decodes in full, to another file.
        Failure{.name = "PayloadWithAByteChanged",
                .payloads = kThirdFlipped,
                .message = [](auto&) { return std::wstring(L"FLIPPED リソースが壊れています"); }},
        // The decoded size in the header lowered: it decodes in full, to the file's start.
        Failure{.name = "PayloadWithItsSizeLowered",
                .payloads = kThirdShrunk,
                .message = [](auto&) { return std::wstring(L"SHRUNK リソースが壊れています"); }},
        Failure{
            .name = "PayloadWithoutDigest",
            .payloads = kThirdUnrecorded,
            .message = [](auto&) { return std::wstring(L"UNRECORDED リソースが壊れています"); }},
        Failure{
            .name = "PayloadWithMalformedDigest",
            .payloads = kThirdMisrecorded,
            .message = [](auto&) { return std::wstring(L"MISRECORDED リソースが壊れています"); }},
        Failure{
            .name = "EmptyGameFolder",
            .game_dir = [](auto&) { return std::wstring(); },
            .message =
                [](auto&) { return std::wstring(L"アップデート先フォルダが設定されていません"); }},
        // Q: is a disk too small for the payloads, prepared by update_full_disk.sh.
        Failure{.name = "FullDisk",
                .root = L"Q:\\",
                .message = [](auto&) { return NotEnoughSpace(L"Q:\\"); },
                .error = ERROR_DISK_FULL}),
    [](const auto& row) { return std::string(row.param.name); });

// A link planted at a name the update uses: update_links.sh makes C:\qm-update-links\<case>
// holding a Unix link to a folder outside it, which Wine shows as a link (a reparse point) to a
// folder. Refused, and never followed: nothing changes on either side of it.
struct PlantedLink {
  const char* name;
  const wchar_t* at;
  std::wstring (*message)(const std::wstring& link);
};

void PrintTo(const PlantedLink& link, std::ostream* out) { *out << link.name; }

class LinkAtItsNames : public testing::TestWithParam<PlantedLink> {};

TEST_P(LinkAtItsNames, IsRefusedAndNeverFollowed) {
  const std::wstring root = L"C:\\qm-update-links\\";
  const std::wstring folder = root + win32::Utf8ToWide(GetParam().name);
  const std::wstring link = folder + L"\\" + GetParam().at;
  const std::wstring outside = root + L"outside-" + win32::Utf8ToWide(GetParam().name);
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no link planted: run through update_links.sh";
  }
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  SeedGameFolder(folder);
  const Snapshot before = Take(folder);
  const Snapshot outside_before = Take(outside);
  ASSERT_FALSE(outside_before.empty());

  EXPECT_EQ(Message([&] { update::RunUpdate(folder); }), GetParam().message(link));
  EXPECT_EQ(Take(folder), before);
  EXPECT_EQ(Take(outside), outside_before);
}

INSTANTIATE_TEST_SUITE_P(
    Update, LinkAtItsNames,
    testing::Values(PlantedLink{"Target", L"mg_data2.mbl", CannotCreate},
                    PlantedLink{"StagedName", L"mg_gra3.mbl.qmnew", InTheWay},
                    PlantedLink{"BackupName", L"quillmoor.exe.qmold", InTheWay},
                    PlantedLink{"PartialBackupName", L"mg_ogg2.mbl.qmpart", InTheWay},
                    PlantedLink{"JournalName", L"quillmoor-update.journal", InTheWay}),
    [](const auto& row) { return std::string(row.param.name); });

// A game folder reached through a link of the player's own (a junction or mount point on
// Windows): the job works in the folder the link leads to, and the link stays.
TEST(LinkAtItsNames, GameFolderThroughALinkIsUpdatedWhereItIs) {
  const std::wstring link = L"C:\\qm-update-links\\through-a-link",
                     game = L"C:\\qm-update-links\\linked-game";
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no link planted: run through update_links.sh";
  }
  SeedGameFolder(game);
  const Snapshot before = Take(game);

  update::RunUpdate(link + L"\\");
  ExpectUpdated(game, before);
  EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// ---- the journal ----------------------------------------------------------------------------

update::Journal SampleJournal(update::State state) {
  update::Journal journal{state, {}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    yp::Digest written{i * 1000 + 7, {}};
    written.sha256.fill(static_cast<std::uint8_t>(0x11 * i));
    journal.files.push_back({i != 1, written});
  }
  return journal;
}

// Every state reads back as written, and takes the same bytes: a change of state, the commit
// point above all, is one write over the journal's own bytes.
TEST(Journal, ReadsBackWhatItWroteInTheSameBytesInEveryState) {
  const std::size_t size = update::FormatJournal(kPayloadList, SampleJournal({})).size();
  for (const update::State state :
       {update::State::Replacing, update::State::Finishing, update::State::Restoring}) {
    const update::Journal journal = SampleJournal(state);
    const std::string text = update::FormatJournal(kPayloadList, journal);
    EXPECT_EQ(update::ParseJournal(kPayloadList, text), journal);
    EXPECT_EQ(text.size(), size);
  }
}

// A journal cut short anywhere, or with any byte changed, is never taken for one; nor is one
// written for other names.
TEST(Journal, DamagedOrForeignIsNeverTrusted) {
  const std::string journal =
      update::FormatJournal(kPayloadList, SampleJournal(update::State::Finishing));
  ASSERT_LT(journal.size(), update::kJournalMaxSize);
  for (std::size_t length = 0; length < journal.size(); ++length) {
    EXPECT_EQ(update::ParseJournal(kPayloadList, journal.substr(0, length)), std::nullopt)
        << "cut to " << length;
  }
  for (std::size_t at = 0; at < journal.size(); ++at) {
    std::string changed = journal;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_EQ(update::ParseJournal(kPayloadList, changed), std::nullopt) << "byte " << at;
  }
  EXPECT_EQ(update::ParseJournal(kPayloadList, journal + "\n"), std::nullopt);
  EXPECT_EQ(update::ParseJournal(std::span(kPayloadList).first(3), journal), std::nullopt);
}

TEST(MemoryStream, GrowthBeyondMemoryRaisesTheMemoryStreamText) {
  update::MemoryStream stream;
  EXPECT_EQ(Message([&] { stream.Reserve(std::vector<std::uint8_t>().max_size()); }),
            L"メモリストリームの拡大中にメモリが足りなくなりました");
}

}  // namespace
