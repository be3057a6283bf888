// The texts of the platform layer that the updater's behaviour rests on: exception messages,
// the message dialogs' titles and buttons, the directory dialog's prompt. They are shown exactly
// as written, on every Windows language. "%s" is filled in with win32::Format.
#pragma once

namespace win32::text {

// Update job
inline constexpr wchar_t kResourceNotFound[] = L"%s リソースが見つかりません";
inline constexpr wchar_t kCannotCreateFile[] = L"ファイル %s を作成できません";
inline constexpr wchar_t kStreamWriteError[] = L"ストリームへの書き込みエラー";
inline constexpr wchar_t kOutOfMemory[] = L"メモリストリームの拡大中にメモリが足りなくなりました";
inline constexpr wchar_t kResourceDamaged[] = L"%s リソースが壊れています";
inline constexpr wchar_t kNoGameFolder[] = L"アップデート先フォルダが設定されていません";

// Registry record
inline constexpr wchar_t kInvalidDataType[] = L"'%s' のデータ型が不正です";
inline constexpr wchar_t kCannotCreateKey[] = L"キー %s の作成に失敗しました";
inline constexpr wchar_t kCannotSetValue[] = L"'%s' の設定に失敗しました";

// Directory dialog
inline constexpr wchar_t kCannotCreateDirectory[] = L"ディレクトリを作成できません";
inline constexpr wchar_t kCreateDirectoryPrompt[] =
    L"指定されたディレクトリが存在しません。作成しますか？";

// Windows
inline constexpr wchar_t kCannotCreateWindow[] = L"ウィンドウを作成できません";

// Message dialogs
inline constexpr wchar_t kInformationTitle[] = L"情報";
inline constexpr wchar_t kConfirmationTitle[] = L"確認";
inline constexpr wchar_t kOkButton[] = L"OK";
inline constexpr wchar_t kAbortButton[] = L"中止(&A)";
inline constexpr wchar_t kYesButton[] = L"はい(&Y)";
inline constexpr wchar_t kNoButton[] = L"いいえ(&N)";

}  // namespace win32::text
