// The texts of the updater's two windows and of its own messages, shown exactly as written.
#pragma once

#include <array>

namespace ui::text {

// Main window
inline constexpr wchar_t kMainCaption[] = L"クイルムーア-アップデーター";
inline constexpr wchar_t kStartUpdateButton[] = L"アップデート開始";
inline constexpr wchar_t kExitButton[] = L"終了";
inline constexpr wchar_t kChangeFolderButton[] = L"アップデート先変更";
inline constexpr wchar_t kUpdateComplete[] = L"アップデート完了しました";
// At start-up, after an update that was cut off in the game folder.
inline constexpr wchar_t kInterruptedUpdateCompleted[] =
    L"前回中断されたアップデートを完了しました";
inline constexpr wchar_t kInterruptedUpdateUndone[] = L"前回中断されたアップデートを取り消しました";
// The banner, line by line. The second line has no closing "。": it reads on into the third
// after the gap.
inline constexpr std::array<const wchar_t*, 4> kBannerLines = {
    L"『クイルムーア』をお買い求めいただき、まことありがとうございます。",
    L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました",
    L"本プログラムは『クイルムーア』の不具合を修正するものです。",
    L"[アップデート開始] ボタンでアップデートを開始します。",
};

// Location dialog
inline constexpr wchar_t kLocationDialogCaption[] = L"インストール先不明";
inline constexpr std::array<const wchar_t*, 5> kLocationDialogExplanation = {
    L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由",
    L"により、ここでインストール先フォルダを指定していただく必要がございます。",
    L"・[自動検索] では多少時間がかかります。",
    L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、",
    L"[手動設定] を行う必要があります。",
};
inline constexpr wchar_t kSearchButton[] = L"自動検索";
inline constexpr wchar_t kAbortSearchButton[] = L"中止";
inline constexpr wchar_t kManualButton[] = L"手動設定";
inline constexpr wchar_t kNotFound[] = L"ＨＤＤ上にアップデート対象を発見できませんでした。";

}  // namespace ui::text
