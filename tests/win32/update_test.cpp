// The update job on real folders of the prefix: what it writes, and that every failure leaves
// the game folder exactly as it was.
#include "update/update.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/win32/support/folders.h"
#include "update/memory_stream.h"
#include "win32/error.h"
#include "win32/handles.h"
#include "win32/resource.h"

namespace {

using update::kPayloadList;
using update::Payload;
using Bytes = std::vector<std::uint8_t>;

std::span<const std::uint8_t> Original(const std::wstring& resource) {
  return win32::FindRcData(resource + L"_ORIGINAL").value();
}

std::optional<Bytes> ReadWhole(const std::wstring& path) {
  const win32::File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  Bytes bytes(GetFileSize(file.get(), nullptr));
  DWORD read = 0;
  if (!bytes.empty() &&
      !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    return std::nullopt;
  }
  return bytes;
}

void WriteWhole(const std::wstring& path, std::string_view text) {
  const win32::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file) << "cannot create test file";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

// What a folder holds, one level deep: each entry's attributes, and the bytes of each file.
struct Entry {
  DWORD attributes;
  std::optional<Bytes> bytes;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::wstring, Entry>;

Snapshot Take(const std::wstring& folder) {
  Snapshot snapshot;
  WIN32_FIND_DATAW found;
  const win32::Find find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return snapshot;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool folderEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    snapshot[name] = {found.dwFileAttributes,
                      folderEntry ? std::nullopt : ReadWhole(folder + L"\\" + name)};
  } while (FindNextFileW(find.get(), &found));
  return snapshot;
}

std::vector<std::wstring> Names(const Snapshot& snapshot) {
  std::vector<std::wstring> names;
  for (const auto& [name, entry] : snapshot) names.push_back(name);
  return names;
}

// A fresh folder under `root`\qm-update-tests, removed with all it holds at the end.
class TestFolder {
 public:
  explicit TestFolder(const std::wstring& root) : parent_(root + L"qm-update-tests") {
    static int serial = 0;
    CreateDirectoryW(parent_.c_str(), nullptr);
    path_ =
        parent_ + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    win32_test::RemoveTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr)) ADD_FAILURE() << "cannot create test folder";
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  ~TestFolder() {
    win32_test::RemoveTree(path_);
    RemoveDirectoryW(parent_.c_str());  // only when no other run uses it
  }
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring parent_, path_;
};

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

std::wstring Message(const std::function<void()>& run) {
  try {
    run();
  } catch (const win32::PlatformError& e) {
    return e.Message();
  }
  return L"(no exception)";
}

// Files of the game that the update must leave alone, and older versions of three of the four
// targets (longer than nothing, shorter than the new ones); mg_data2.mbl starts absent.
void SeedGameFolder(const std::wstring& folder) {
  WriteWhole(folder + L"\\mg_data.mbl", "marker");
  WriteWhole(folder + L"\\save01.dat", "saved game");
  WriteWhole(folder + L"\\quillmoor.exe", "old program");
  WriteWhole(folder + L"\\mg_gra3.mbl", "old graphics, a little longer");
  WriteWhole(folder + L"\\mg_ogg2.mbl", "old sound");
}

void ExpectUpdated(const std::wstring& folder, const Snapshot& before) {
  const Snapshot after = Take(folder);
  for (const Payload& p : kPayloadList) {
    const auto written = ReadWhole(folder + L"\\" + p.file);
    ASSERT_TRUE(written) << win32::WideToUtf8(p.file) << " missing";
    const auto original = Original(p.resource);
    EXPECT_TRUE(std::equal(written->begin(), written->end(), original.begin(), original.end()))
        << win32::WideToUtf8(p.file) << " differs from the file its payload was packed from";
  }
  for (const auto& [name, entry] : before) {  // the game's other files are untouched
    if (!after.contains(name)) continue;
    const bool target = std::any_of(std::begin(kPayloadList), std::end(kPayloadList),
                                    [&](const Payload& p) { return name == p.file; });
    if (!target) {
      EXPECT_EQ(after.at(name), entry) << win32::WideToUtf8(name);
    }
  }
  Snapshot expectedNames = before;
  for (const Payload& p : kPayloadList) expectedNames[p.file];
  EXPECT_EQ(Names(after), Names(expectedNames)) << "the update left files of its own";
}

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
  WriteWhole(folder / L"mg_data2.mbl", "old data that must go");

  update::RunUpdate(folder.path() + L"\\");
  EXPECT_EQ(ReadWhole(folder / L"mg_data2.mbl"), Bytes{});
}

// Game folders as other programs and the folder dialogs leave them; `gameDir` is formed from
// the game folder's path (absolute) or its name (relative to its parent, made current). The
// parent is a test folder of its own, so that files glued to the folder name land in it.
struct FolderForm {
  const char* name;
  std::wstring (*gameDir)(const std::wstring& path, const std::wstring& name);
};

void PrintTo(const FolderForm& form, std::ostream* out) { *out << form.name; }

class GameFolderForm : public testing::TestWithParam<FolderForm> {};

TEST_P(GameFolderForm, TargetsLandInTheFolder) {
  TestFolder parent(L"C:\\");
  const std::wstring name = L"game";
  const std::wstring path = parent / name;
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  SeedGameFolder(path);
  const Snapshot before = Take(path);
  CurrentFolder current(parent.path());

  update::RunUpdate(GetParam().gameDir(path, name));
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

// A list like the updater's with one resource replaced, for the resource failures.
constexpr Payload kThirdMissing[] = {{L"EXE", L"quillmoor.exe"},
                                     {L"DAT2", L"mg_data2.mbl"},
                                     {L"GRA3_ABSENT", L"mg_gra3.mbl"},
                                     {L"OGG2", L"mg_ogg2.mbl"}};
constexpr Payload kThirdDamaged[] = {{L"EXE", L"quillmoor.exe"},
                                     {L"DAT2", L"mg_data2.mbl"},
                                     {L"DAMAGED", L"mg_gra3.mbl"},
                                     {L"OGG2", L"mg_ogg2.mbl"}};

std::wstring CannotCreate(const std::wstring& target) {
  return L"ファイル " + target + L" を作成できません";
}

// One way for the update to fail. `arrange` changes the seeded folder; `hold` names a file that
// another handle keeps open without sharing during the update; `gameDir` is given the folder's
// path without separator; `message` the text expected, given the same.
struct Failure {
  const char* name;
  const wchar_t* root = L"C:\\";
  void (*arrange)(const TestFolder&) = [](const TestFolder&) {};
  const wchar_t* hold = nullptr;
  std::span<const Payload> payloads = kPayloadList;
  std::wstring (*gameDir)(const std::wstring&) = [](const std::wstring& f) { return f + L"\\"; };
  std::wstring (*message)(const std::wstring&);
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

  const std::wstring message =
      Message([&] { update::RunUpdate(failure.gameDir(folder.path()), failure.payloads); });
  held.reset();

  EXPECT_EQ(message, failure.message(folder.path()));
  EXPECT_EQ(Take(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Update, UpdateFailure,
    testing::Values(
        Failure{.name = "MissingFolder",
                .gameDir = [](auto& f) { return f + L"\\absent\\"; },
                .message = [](auto& f) { return CannotCreate(f + L"\\absent\\quillmoor.exe"); }},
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
        Failure{.name = "TargetInUse",
                .hold = L"mg_gra3.mbl",
                .message = [](auto& f) { return CannotCreate(f + L"\\mg_gra3.mbl"); }},
        Failure{.name = "TargetIsAFolder",
                .arrange =
                    [](auto& f) {
                      DeleteFileW((f / L"mg_ogg2.mbl").c_str());
                      ASSERT_TRUE(CreateDirectoryW((f / L"mg_ogg2.mbl").c_str(), nullptr));
                    },
                .message = [](auto& f) { return CannotCreate(f + L"\\mg_ogg2.mbl"); }},
        // Found only while the files are put in place, after the first two are: they must be
        // put back.
        Failure{.name = "BackupNameTaken",
                .arrange =
                    [](auto& f) {
                      ASSERT_TRUE(CreateDirectoryW((f / L"mg_gra3.mbl.qmold").c_str(), nullptr));
                    },
                .message = [](auto& f) { return CannotCreate(f + L"\\mg_gra3.mbl"); }},
        Failure{
            .name = "MissingResource",
            .payloads = kThirdMissing,
            .message = [](auto&) { return std::wstring(L"GRA3_ABSENT リソースが見つかりません"); }},
        Failure{.name = "DamagedPayload",
                .payloads = kThirdDamaged,
                .message = [](auto&) { return std::wstring(L"DAMAGED リソースが壊れています"); }},
        Failure{
            .name = "EmptyGameFolder",
            .gameDir = [](auto&) { return std::wstring(); },
            .message =
                [](auto&) { return std::wstring(L"アップデート先フォルダが設定されていません"); }},
        // Q: is a disk too small for the payloads, prepared by update_full_disk.sh.
        Failure{.name = "FullDisk",
                .root = L"Q:\\",
                .message = [](auto&) { return std::wstring(L"ストリームへの書き込みエラー"); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MemoryStream, GrowthBeyondMemoryRaisesTheMemoryStreamText) {
  update::MemoryStream stream;
  EXPECT_EQ(Message([&] { stream.Reserve(std::vector<std::uint8_t>().max_size()); }),
            L"メモリストリームの拡大中にメモリが足りなくなりました");
}

}  // namespace
