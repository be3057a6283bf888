#include "gamefolder/setting.h"

#include <windows.h>

#include "gamefolder/setting_seam.h"
#include "gamefolder/texts.h"
#include "win32/error.h"
#include "win32/handles.h"
#include "win32/path.h"

namespace gamefolder {

namespace seam {
SetValueFn set_value = &RegSetValueExW;
}  // namespace seam

namespace {

constexpr wchar_t kKey[] = L"Software\\Kestrelby";
constexpr wchar_t kSubkey[] = L"QUILLMOOR";
constexpr wchar_t kValue[] = L"GameDir";

// The key under which the subkey lives, opened (and created if missing) with full access. When
// that fails the setting falls back to HKEY_CURRENT_USER itself, silently; `held` then stays
// empty so that the predefined key is never closed.
HKEY OpenBase(win32::RegKey& held) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return HKEY_CURRENT_USER;
  }
  held.reset(key);
  return key;
}

}  // namespace

std::wstring ReadGameFolder() {
  win32::RegKey base_key;
  const HKEY base = OpenBase(base_key);

  HKEY raw = nullptr;
  if (RegOpenKeyExW(base, kSubkey, 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) return {};
  const win32::RegKey subkey(raw);

  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExW(subkey.get(), kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      size == 0) {
    return {};
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw win32::UserFacingError(win32::Format(text::kInvalidDataType, kValue));
  }
  // Rounded up, plus a zero of our own: the stored data need not end with one.
  std::wstring text((size + 1) / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(subkey.get(), kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                       &size) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(text.find(L'\0'));
  return text;
}

std::wstring WriteGameFolder(const std::wstring& folder) {
  win32::RegKey base_key;
  const HKEY base = OpenBase(base_key);

  HKEY raw = nullptr;
  const LSTATUS created = RegCreateKeyExW(base, kSubkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS, nullptr, &raw, nullptr);
  if (created != ERROR_SUCCESS) {
    throw win32::UserFacingError(win32::Format(text::kCannotCreateKey, kSubkey),
                                 static_cast<unsigned long>(created));
  }
  const win32::RegKey subkey(raw);

  const std::wstring data = folder + win32::kSeparator;
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = seam::set_value(subkey.get(), kValue, 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  if (status != ERROR_SUCCESS) {
    throw win32::UserFacingError(win32::Format(text::kCannotSetValue, kValue),
                                 static_cast<unsigned long>(status));
  }
  return data;
}

}  // namespace gamefolder
