// The update job's texts, shown by the default exception display exactly as written. "%s" is
// filled in with win32::Format.
#pragma once

namespace update::text {

inline constexpr wchar_t kResourceNotFound[] = L"%s リソースが見つかりません";
inline constexpr wchar_t kCannotCreateFile[] = L"ファイル %s を作成できません";
inline constexpr wchar_t kStreamWriteError[] = L"ストリームへの書き込みエラー";
inline constexpr wchar_t kOutOfMemory[] = L"メモリストリームの拡大中にメモリが足りなくなりました";
inline constexpr wchar_t kResourceDamaged[] = L"%s リソースが壊れています";
inline constexpr wchar_t kNoGameFolder[] = L"アップデート先フォルダが設定されていません";

}  // namespace update::text
