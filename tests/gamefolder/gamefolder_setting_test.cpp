/*
 * Checks how the game folder setting is written to and read from the current user's registry, down
 * to the exact bytes stored. The helpers reach the registry directly, so a test can plant data
 * that the setting code would not write, and can inspect a write without trusting the matching
 * read. Each test runs between the save and restore done by its fixture's members. Access rights,
 * a volatile parent and a replaced store function provoke the failures, whose messages are
 * compared as text.
 */
#include <windows.h>

#include <sddl.h>  // after windows.h, which it needs

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamefolder/setting.h"
#include "gamefolder/setting_seam.h"
#include "tests/support/win32/saved_key.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\Kestrelby";
constexpr wchar_t kSubkey[] = L"Software\\Kestrelby\\QUILLMOOR";

// Opens without creating, so the check cannot bring about what it looks for. Any failure to open,
// not just a missing key, counts as absent.
bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Opens the key if it exists and creates it otherwise, missing parents included. `options` matters
// only on creation: an existing key stays volatile or lasting as it was. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
win32::RegKey CreateKey(const wchar_t* path, DWORD options = REG_OPTION_NON_VOLATILE) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  return win32::RegKey(key);
}

// `size` counts bytes, and neither type nor content is checked, so malformed values can be
// planted. A failed ASSERT leaves this helper only; the calling test goes on.
void PutValue(const wchar_t* path, DWORD type, const void* data, std::size_t size) {
  const auto key = CreateKey(path);
  ASSERT_EQ(RegSetValueExW(key.get(), L"GameDir", 0, type, static_cast<const BYTE*>(data),
                           static_cast<DWORD>(size)),
            ERROR_SUCCESS);
}

// A missing key or value leaves the type at REG_NONE and the bytes empty.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  DWORD values_in_key = 0;
};

// Asks for read access only, so it still works on a key that DenyFullAccess has restricted.
StoredValue ReadStored(const wchar_t* path) {
  StoredValue stored;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return stored;
  const win32::RegKey held(key);
  // Counted before the value is looked up, so the count is there even when GameDir is not.
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &stored.values_in_key,
                   nullptr, nullptr, nullptr, nullptr);
  DWORD size = 0;
  // With no buffer given, this call yields just the type and the size in bytes; the second call
  // fetches the data.
  if (RegQueryValueExW(key, L"GameDir", nullptr, &stored.type, nullptr, &size) != ERROR_SUCCESS) {
    return stored;
  }
  stored.bytes.resize(size);
  RegQueryValueExW(key, L"GameDir", nullptr, nullptr, stored.bytes.data(), &size);
  return stored;
}

// The bytes of `text` as a REG_SZ holds it, terminating zero included.
std::vector<BYTE> StringBytes(const std::wstring& text) {
  std::vector<BYTE> bytes((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(bytes.data(), text.c_str(), bytes.size());
  return bytes;
}

// Leaves the key readable by everyone but open with full access to no one.
void DenyFullAccess(const wchar_t* path) {
  // The handle has to be opened first: access is checked on opening, and once the new list is in
  // place full access is no longer granted. The P in the descriptor blocks inherited entries,
  // which could otherwise grant more than reading.
  const auto key = CreateKey(path);
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)",
                                                                   SDDL_REVISION_1, &sd, nullptr));
  // The status is kept so that the descriptor is freed before the ASSERT can return.
  const LSTATUS status = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
  ASSERT_EQ(status, ERROR_SUCCESS);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. The fallback text
// matches no expected message, which makes a missing exception fail the comparison; other
// exception types pass through.
std::wstring RaisedText(void (*operation)()) {
  try {
    operation();
  } catch (const win32::UserFacingError& e) {
    return e.Message();
  }
  return L"(nothing raised)";
}

// Every test starts without the setting, and with the fallback location under the root empty
// too; what was there before comes back afterwards.
class GameFolderSetting : public testing::Test {
 protected:
  // Members, so they are set up before SetUp and undone after TearDown, in derived fixtures too.
  win32_test::SavedKey saved_{kKey};
  win32_test::SavedKey saved_fallback_{L"QUILLMOOR"};
};

TEST_F(GameFolderSetting, ReadingWithNoKeyYieldsEmptyAndLeavesTheKeyButNoSubkey) {
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
  EXPECT_TRUE(KeyExists(kKey));
  EXPECT_FALSE(KeyExists(kSubkey));
}

TEST_F(GameFolderSetting, ReadingASubkeyWithoutTheValueYieldsEmpty) {
  CreateKey(kSubkey);
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
}

struct StoredCase {
  const char* name;
  DWORD type;
  std::vector<BYTE> bytes;
  const wchar_t* read;  // nullptr: the read raises the data-type error
};

// Names the case in test listings in place of its bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

std::vector<BYTE> Bytes(const void* data, std::size_t size) {
  const auto* begin = static_cast<const BYTE*>(data);
  return {begin, begin + size};
}

const DWORD kOne = 1;
const wchar_t kUnterminated[] = {L'D', L':', L'\\', L'g'};
// Twelve characters, 24 bytes: five for the first path, a zero, five for the second and the
// closing zero. The read must stop after the first five.
const wchar_t kInnerZero[] = L"C:\\a\\\0C:\\b\\";

class StoredValueRead : public GameFolderSetting, public testing::WithParamInterface<StoredCase> {};

// A foreign type is refused only when it carries data: a DWORD of four bytes raises the error, one
// of zero bytes reads as an empty string.
TEST_P(StoredValueRead, ReturnsStringsAsStoredAndRefusesOtherTypesWithData) {
  const StoredCase& c = GetParam();
  PutValue(kSubkey, c.type, c.bytes.data(), c.bytes.size());
  if (c.read) {
    EXPECT_EQ(gamefolder::ReadGameFolder(), c.read);
  } else {
    EXPECT_EQ(RaisedText([] { gamefolder::ReadGameFolder(); }), L"'GameDir' のデータ型が不正です");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, StoredValueRead,
    testing::Values(
        StoredCase{"NoTrailingBackslash", REG_SZ, StringBytes(L"C:\\Games\\Quillmoor"),
                   L"C:\\Games\\Quillmoor"},
        StoredCase{"DoubledRoot", REG_SZ, StringBytes(L"D:\\\\"), L"D:\\\\"},
        StoredCase{"EmptyString", REG_SZ, StringBytes(L""), L""},
        StoredCase{"NoData", REG_SZ, {}, L""},
        StoredCase{"UpToTheFirstZero", REG_SZ, Bytes(kInnerZero, sizeof kInnerZero), L"C:\\a\\"},
        StoredCase{"WithoutTerminatingZero", REG_SZ, Bytes(kUnterminated, sizeof kUnterminated),
                   L"D:\\g"},
        StoredCase{"ExpandableNotExpanded", REG_EXPAND_SZ, StringBytes(L"%WINDIR%\\game\\"),
                   L"%WINDIR%\\game\\"},
        StoredCase{"DwordWithData", REG_DWORD, Bytes(&kOne, sizeof kOne), nullptr},
        StoredCase{"BinaryWithData", REG_BINARY, StringBytes(L"C:\\game\\"), nullptr},
        StoredCase{"MultiStringWithData", REG_MULTI_SZ, StringBytes(L"C:\\game\\"), nullptr},
        StoredCase{"EmptyBinary", REG_BINARY, {}, L""},
        StoredCase{"EmptyDword", REG_DWORD, {}, L""}),
    [](const auto& test) { return std::string(test.param.name); });

class StoredFolder : public GameFolderSetting,
                     public testing::WithParamInterface<std::pair<const wchar_t*, const wchar_t*>> {
};

TEST_P(StoredFolder, IsTheFolderWithOneMoreBackslashAsAString) {
  const auto [folder, stored] = GetParam();
  gamefolder::WriteGameFolder(folder);
  const StoredValue value = ReadStored(kSubkey);
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value.bytes, StringBytes(stored));
  EXPECT_EQ(gamefolder::ReadGameFolder(), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StoredFolder,
    testing::Values(std::pair{L"C:\\Games\\Quillmoor", L"C:\\Games\\Quillmoor\\"},
                    std::pair{L"C:\\", L"C:\\\\"},              // a drive root, as chosen
                    std::pair{L"D:\\\\game", L"D:\\\\game\\"},  // below a root, as searched
                    std::pair{L"..\\game", L"..\\game\\"},      // stored as given
                    std::pair{L"", L"\\"}));

TEST_F(GameFolderSetting, WritingTwiceLeavesOneValueHoldingTheLastFolder) {
  gamefolder::WriteGameFolder(L"C:\\first");
  gamefolder::WriteGameFolder(L"C:\\first");
  EXPECT_EQ(ReadStored(kSubkey).values_in_key, 1u);
  gamefolder::WriteGameFolder(L"C:\\second");
  const StoredValue value = ReadStored(kSubkey);
  EXPECT_EQ(value.values_in_key, 1u);
  EXPECT_EQ(value.bytes, StringBytes(L"C:\\second\\"));
}

TEST_F(GameFolderSetting, WritingOverAValueOfAnotherTypeStoresAString) {
  PutValue(kSubkey, REG_DWORD, &kOne, sizeof kOne);
  gamefolder::WriteGameFolder(L"C:\\game");
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"C:\\game\\");
}

// A subkey that exists but cannot be opened with full access: reading treats it as missing,
// writing cannot create it.
TEST_F(GameFolderSetting, SubkeyWithoutFullAccessReadsEmptyAndRefusesTheWrite) {
  // Planted before access is cut, since PutValue itself needs full access to the key.
  PutValue(kSubkey, REG_SZ, StringBytes(L"C:\\old\\").data(), StringBytes(L"C:\\old\\").size());
  DenyFullAccess(kSubkey);
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
  EXPECT_EQ(RaisedText([] { gamefolder::WriteGameFolder(L"C:\\new"); }),
            L"キー QUILLMOOR の作成に失敗しました");
  EXPECT_EQ(ReadStored(kSubkey).bytes, StringBytes(L"C:\\old\\"));
}

// The registry refuses a lasting subkey below a volatile key.
TEST_F(GameFolderSetting, SubkeyThatCannotBeCreatedRaisesTheKeyError) {
  // Relies on the fixture having removed the key, as an existing lasting key would not turn
  // volatile.
  CreateKey(kKey, REG_OPTION_VOLATILE);
  EXPECT_EQ(RaisedText([] { gamefolder::WriteGameFolder(L"C:\\game"); }),
            L"キー QUILLMOOR の作成に失敗しました");
  EXPECT_FALSE(KeyExists(kSubkey));
}

// When the key cannot be opened with full access, the setting lives directly below the root.
TEST_F(GameFolderSetting, KeyWithoutFullAccessFallsBackToTheRootSilently) {
  DenyFullAccess(kKey);
  gamefolder::WriteGameFolder(L"C:\\game");
  EXPECT_FALSE(KeyExists(kSubkey));
  EXPECT_EQ(ReadStored(L"QUILLMOOR").bytes, StringBytes(L"C:\\game\\"));
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"C:\\game\\");
}

class RefusedStore : public GameFolderSetting {
 protected:
  // Must match RegSetValueExW in signature and calling convention to fit the seam's pointer.
  static LSTATUS WINAPI Refuse(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) {
    return ERROR_ACCESS_DENIED;
  }
  void SetUp() override { gamefolder::seam::set_value = &Refuse; }
  // The pointer is global, so leaving the refusal in place would break the writes of later tests.
  void TearDown() override { gamefolder::seam::set_value = &RegSetValueExW; }
};

TEST_F(RefusedStore, RaisesTheValueErrorAndStoresNothing) {
  EXPECT_EQ(RaisedText([] { gamefolder::WriteGameFolder(L"C:\\game"); }),
            L"'GameDir' の設定に失敗しました");
  // The subkey is created before the value is set, so a refused store leaves it behind empty,
  // which reads as no setting.
  EXPECT_TRUE(KeyExists(kSubkey));
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
}

}  // namespace
