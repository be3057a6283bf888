/*
 * Drives the updater program from outside and supplies the states it is checked against. One part
 * handles the registry setting, the process and its windows; another builds a game folder with
 * known old files and the contents expected before and after an update. The expected new files are
 * decoded from the updater's own resources and checked against their digests, while the expected
 * banner is drawn anew with GDI.
 */
#include "tests/support/win32/updater.h"

#include <map>
#include <memory>
#include <span>

#include "codec/decoder.h"
#include "codec/digest.h"
#include "codec/payload_list.h"
#include "tests/support/vector_sink.h"
#include "tests/support/win32/files.h"
#include "win32/gdi.h"
#include "win32/handles.h"

namespace win32_test {
namespace {

constexpr wchar_t kSettingKey[] = L"Software\\Kestrelby\\QUILLMOOR";
constexpr wchar_t kSettingValue[] = L"GameDir";

}  // namespace

void DeleteSetting() { RegDeleteKeyW(HKEY_CURRENT_USER, kSettingKey); }

// Takes the type and raw bytes from the caller, so a test can also store a value that is not a
// string.
bool WriteSetting(DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegSetValueExW(key, kSettingValue, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return true;
}

bool SetSetting(const std::wstring& folder) {
  // The size is in bytes and includes the terminator: a folder of 4 characters gives (4 + 1) * 2 =
  // 10.
  return WriteSetting(REG_SZ, folder.c_str(),
                      static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

std::optional<std::wstring> ReadSetting() {
  wchar_t buffer[1024];
  DWORD size = sizeof(buffer);
  // The flag admits only REG_SZ, so a value of another type gives nullopt, as does a missing one
  // or one too long for the buffer. RegGetValueW makes sure the string is terminated.
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingKey, kSettingValue, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

Updater::Updater(HANDLE standard_error, const wchar_t* desktop, const wchar_t* program) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (standard_error) {
    // The handle reaches the child only if it is inheritable, as the one from NulStream is;
    // inheritance is switched on below just for this case.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = standard_error;
  }
  // lpDesktop wants a writable string, and this copy must live until CreateProcessW returns.
  std::wstring desktop_name = desktop ? desktop : L"";
  if (desktop) si.lpDesktop = desktop_name.data();
  // The quotes keep a path with spaces in one piece. CreateProcessW may write to the command line,
  // so it needs a buffer of its own.
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  started_ = CreateProcessW(program, command.data(), nullptr, nullptr,
                            standard_error ? TRUE : FALSE, 0, nullptr, kWork, &si, &pi_) != FALSE;
}

Updater::~Updater() {
  if (!started_) return;
  // A wait of zero only asks whether the process is still running; one that has ended keeps its
  // own exit code.
  if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(pi_.hProcess, 99);
    // Bounded all the same: a process the system cannot end must not keep the driver from ending.
    WaitForSingleObject(pi_.hProcess,
                        static_cast<DWORD>(std::chrono::milliseconds(kTimeout).count()));
  }
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
}

std::optional<DWORD> Updater::WaitExit(std::chrono::milliseconds timeout) const {
  // The process must have started. Running out of time gives nullopt, so it cannot be mistaken for
  // an exit code.
  if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

HANDLE NulStream() {
  // Opened on the first call and kept for the life of the test process, so callers must not close
  // it.
  static const HANDLE nul = [] {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       OPEN_EXISTING, 0, nullptr);
  }();
  return nul;
}

void Screenshot(HWND window, const std::wstring& name) {
  SaveBitmap(Capture(window), std::wstring(kShots) + L"\\" + name + L".bmp");
}

MainWindow FindMain(HWND window) {
  return {window, ChildByClass(window, kPictureClass), ChildByText(window, kStart),
          ChildByText(window, kExit), ChildByText(window, kChangeDestination)};
}

Image ExpectedBanner(int dpi) {
  const int width = Scaled(kBannerSize.cx, dpi);
  const int height = Scaled(kBannerSize.cy, dpi);
  return Draw(width, height, [&](HDC dc) {
    for (int row = 0; row < height; ++row) {
      // The blue fades downwards in integer steps: with a height of 100, row 0 gets 255, row 50
      // gets 127 and row 99 gets 2.
      const win32::Brush brush(CreateSolidBrush(RGB(0, 0, ((height - row) * 255) / height)));
      const RECT line{0, row, width, row + 1};
      FillRect(dc, &line, brush.get());
    }
    // Font height and text origins are scaled one by one, not by stretching a finished picture, so
    // each is rounded on its own.
    const win32::Selection font(dc, UpdaterFont(Scaled(kBannerFontHeight, dpi)));
    // Without transparent mode, the text would paint background boxes over the gradient.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    for (const BannerLine& line : kBannerLines) {
      TextOutW(dc, Scaled(line.origin.x, dpi), Scaled(line.origin.y, dpi), line.text,
               static_cast<int>(wcslen(line.text)));
    }
  });
}

namespace {

// The span points into the loaded module and is valid only until that module is freed.
std::optional<std::span<const std::uint8_t>> RcData(HMODULE module, const std::wstring& name) {
  HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  return std::span(data, SizeofResource(module, found));
}

std::string Decoded(HMODULE updater, const std::wstring& resource) {
  const auto payload = RcData(updater, resource);
  const auto digest = RcData(updater, resource + yp::kDigestSuffix);
  if (!payload || !digest) return {};
  const auto expected = yp::ParseDigest(*digest);
  auto state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(payload->data(), payload->size());
  yp_test::VectorSink sink;
  yp::Prime(*state, source);
  // The sink must be in place before DecodePayload runs, since the decoded bytes are delivered to
  // it.
  state->sink = &sink;
  // The payload must decode completely, and its length and SHA-256 must match the digest resource.
  // The test of expected comes before its first use. Any failure gives an empty string.
  if (yp::DecodePayload(*state) != yp::DecodeResult::Complete || !expected ||
      expected->size != sink.bytes.size() || expected->sha256 != yp::Sha256Of(sink.bytes)) {
    return {};
  }
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

}  // namespace

std::string Original(const wchar_t* resource) {
  // Read once: a test may replace or remove the updater's copy later.
  static std::map<std::wstring, std::string> files;
  // Later calls are answered from the map without opening the updater again. A failed load is not
  // stored, so the next call tries once more.
  if (const auto known = files.find(resource); known != files.end()) return known->second;
  const win32::Library updater(
      LoadLibraryExW(kUpdater, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!updater) return {};
  // Decoded returns a copy of the bytes, so the result outlives the library released on return.
  return files[resource] = Decoded(updater.get(), resource);
}

void CleanUp(std::initializer_list<std::filesystem::path> trees) {
  DeleteSetting();
  for (const auto& tree : trees) {
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so one stubborn tree does not
    // stop the removal of the others.
    std::filesystem::remove_all(tree, ignored);
  }
}

Contents ContentsOf(const std::filesystem::path& folder) {
  Contents contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Looks at one level only. An entry that cannot be read, a subfolder included, still appears
    // under its name with empty content, so a comparison notices it.
    contents[entry.path().filename().wstring()] = ReadWhole(entry.path()).value_or("");
  }
  return contents;
}

std::string OldContent(const wchar_t* file) {
  // The file's name is part of the text, so old files that were swapped show up in a comparison.
  return "installed " + std::filesystem::path(file).string() + " before the update";
}

std::filesystem::path InstallGame(const std::wstring& name, const wchar_t* lacking) {
  const std::filesystem::path folder = std::filesystem::path(kGames) / name;
  WriteWhole(folder / L"mg_data.mbl", kMarkerContent);
  for (const yp::Payload& target : yp::kPayloadList) {
    // A null lacking installs every file; otherwise the one with exactly that name is left out.
    if (!lacking || std::wstring_view(target.file) != lacking) {
      WriteWhole(folder / target.file, OldContent(target.file));
    }
  }
  return folder;
}

// Must stay in step with InstallGame: with the same lacking it describes the folder that function
// leaves.
Contents Installed(const wchar_t* lacking) {
  Contents contents{{L"mg_data.mbl", kMarkerContent}};
  for (const yp::Payload& target : yp::kPayloadList) {
    if (!lacking || std::wstring_view(target.file) != lacking) {
      contents[target.file] = OldContent(target.file);
    }
  }
  return contents;
}

// Lists every payload's file, including one that was lacking before, while the marker file keeps
// its content.
Contents Updated() {
  Contents contents{{L"mg_data.mbl", kMarkerContent}};
  for (const yp::Payload& target : yp::kPayloadList) {
    contents[target.file] = Original(target.resource);
  }
  return contents;
}

std::wstring WithSeparator(const std::filesystem::path& folder) { return folder.wstring() + L"\\"; }

HWND OpenFolderPicker(DWORD pid, HWND button) {
  Click(button);
  return WaitWindow(pid, kFolderPickerTitle);
}

void EnterFolder(HWND picker, const std::wstring& folder) {
  DWORD_PTR result = 0;
  // The timeout keeps a picker that has stopped answering from blocking the test for good.
  SendMessageTimeoutW(GetDlgItem(picker, kFolderNameField), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(folder.c_str()), SMTO_BLOCK, kAnswerTimeMs, &result);
}

bool ChooseFolderManually(DWORD pid, HWND button, const std::wstring& folder) {
  HWND picker = OpenFolderPicker(pid, button);
  if (!picker) return false;
  EnterFolder(picker, folder);
  Click(GetDlgItem(picker, IDOK));
  // Success means that the picker has closed, not merely that the button was clicked.
  return Eventually([&] { return Gone(picker); });
}

}  // namespace win32_test
