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
// The folder, with its trailing separator.
inline constexpr wchar_t kNotGameFolder[] =
    L"フォルダ %s に『クイルムーア』が見つかりません。[アップデート先変更] でインストール先フォル"
    L"ダを指定してください";
// Needed, then free, each as written by the job ("1,234 KB").
inline constexpr wchar_t kNotEnoughSpace[] =
    L"ディスクの空き容量が足りません。必要な空き容量: %s、現在の空き容量: %s";
// A folder, a link or a file the job will not remove, at a name the job needs.
inline constexpr wchar_t kInTheWay[] =
    L"%s があるため、アップデートできません。これを削除してから、もう一度お試しください";
// A write the disk had no room for, after the check of the free space passed; the file's path.
inline constexpr wchar_t kDiskFull[] =
    L"ディスクがいっぱいになったため、ファイル %s を書き込めませんでした。ディスクの空き容量を増や"
    L"してから、もう一度お試しください";
// A file of an update under way in the folder (with its trailing separator) is held by another
// program: nothing is changed, and the update waits for a later start.
inline constexpr wchar_t kFolderBusy[] =
    L"フォルダ %s のファイルがほかのプログラムで使用されています。しばらく待ってから、アップデータ"
    L"ーをもう一度起動してください";
// Follows the cause, after "。", when the files already changed could not all be put back.
inline constexpr wchar_t kCannotUndo[] =
    L"変更したファイルを元に戻せませんでした。アップデーターをもう一度起動すると、中断されたア"
    L"ップデートを完了するか取り消します";

}  // namespace update::text
