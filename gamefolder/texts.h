// The registry setting's failure texts, shown by the default exception display exactly as
// written. "%s" is filled in with win32::Format.
#pragma once

namespace gamefolder::text {

inline constexpr wchar_t kInvalidDataType[] = L"'%s' のデータ型が不正です";
inline constexpr wchar_t kCannotCreateKey[] = L"キー %s の作成に失敗しました";
inline constexpr wchar_t kCannotSetValue[] = L"'%s' の設定に失敗しました";

}  // namespace gamefolder::text
