// The window layer's own texts that the updater's behaviour rests on: the message dialogs'
// titles and buttons, the folder picker's, the failures of window creation and the exception
// display's texts for failures of other kinds. They are shown exactly as written, on
// every Windows language.
#pragma once

namespace ui::text {

// Message dialogs
inline constexpr wchar_t kInformationTitle[] = L"情報";
inline constexpr wchar_t kConfirmationTitle[] = L"確認";
inline constexpr wchar_t kOkButton[] = L"OK";
inline constexpr wchar_t kAbortButton[] = L"中止(&A)";
inline constexpr wchar_t kYesButton[] = L"はい(&Y)";
inline constexpr wchar_t kNoButton[] = L"いいえ(&N)";

// Folder picker (its OK button is kOkButton)
inline constexpr wchar_t kFolderPickerTitle[] = L"フォルダの選択";
inline constexpr wchar_t kFolderNameLabel[] = L"フォルダ名(&N):";
inline constexpr wchar_t kFolderListLabel[] = L"フォルダ(&D):";
inline constexpr wchar_t kDriveListLabel[] = L"ドライブ(&V):";
inline constexpr wchar_t kCancelButton[] = L"キャンセル";
inline constexpr wchar_t kHelpButton[] = L"ヘルプ";
inline constexpr wchar_t kFolderPickerHelp[] =
    L"このダイアログにはヘルプがありません。\n"
    L"ドライブとフォルダを選ぶか、フォルダ名を入力して [OK] を押してください。";
inline constexpr wchar_t kCannotCreateDirectory[] = L"ディレクトリを作成できません";
inline constexpr wchar_t kCreateDirectoryPrompt[] =
    L"指定されたディレクトリが存在しません。作成しますか？";

// Windows
inline constexpr wchar_t kCannotCreateWindow[] = L"ウィンドウを作成できません";

// The exception display, for failures that carry no user-facing message
inline constexpr wchar_t kOutOfMemory[] = L"メモリが不足しています";
inline constexpr wchar_t kUnexpectedError[] = L"予期しないエラーが発生しました";

}  // namespace ui::text
