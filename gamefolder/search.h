// The automatic search of every fixed disk for the game's marker file.
#pragma once

#include <optional>
#include <string>

namespace gamefolder {

// What the drive pass needs of the dialog that runs it. The location dialog implements
// it; tests supply their own.
//
// The dialog's part of the contract:
// - Abort: a click on the abort button, let in by ProcessMessages, makes StopRequested()
//   answer true; the dialog stays in its searching state until the pass calls SetIdle. The
//   pass then runs out: the folder being entered and its ancestors finish comparing their file
//   names (a marker there is still taken), nothing further is entered, the remaining drives
//   are passed over.
// - Close request during a pass (close box), let in the same way: acts as the abort does and
//   makes CloseRequested() answer true as well; the dialog stays open. The pass then runs out
//   as after an abort and closes the dialog itself, without the not-found message. The dialog
//   clears both requests before it starts the next pass.
// - No second pass is started while one runs: the pass is not re-entrant.
class SearchView {
 public:
  // Shows `text` as the progress caption and repaints it at once.
  virtual void ShowProgress(const std::wstring& text) = 0;
  // Handles every window message that is pending (this is where an abort click arrives).
  virtual void ProcessMessages() = 0;
  virtual void SetSearching() = 0;
  virtual void SetIdle() = 0;
  // The information message that no marker file was found; returns when it is dismissed.
  virtual void ShowNotFound() = 0;
  virtual void Close() = 0;
  // Whether an abort or a close request came in during the running pass; asked on entry to
  // every folder.
  virtual bool StopRequested() const = 0;
  // Whether a close request came in during the running pass.
  virtual bool CloseRequested() const = 0;

 protected:
  ~SearchView() = default;
};

// One walk for the marker file through folders, reporting to its view.
class FolderSearch {
 public:
  explicit FolderSearch(SearchView& view) : view_(view) {}

  // Lists `folder` and descends into its subfolders until a marker is found or the view asks
  // to stop. That is only looked at on entry, so a listing in progress is finished after a
  // deeper match or an abort: its file names are still compared, and a marker among them
  // replaces the folder found. Folder links (IsFolderLink) are never entered.
  void SearchFolder(const std::wstring& folder);

  // Whether no further folder is entered.
  bool Stopped() const { return found_.has_value() || view_.StopRequested(); }
  // The folder in which the marker was found, exactly as given to SearchFolder.
  const std::optional<std::wstring>& Found() const { return found_; }

 private:
  SearchView& view_;
  std::optional<std::wstring> found_;
};

// Whether a listed folder is a link to another folder (a junction, mount point or symbolic
// link: a name surrogate), from its attributes and its reparse tag (WIN32_FIND_DATAW's
// dwFileAttributes and dwReserved0). Links may point back at an ancestor, or several at one
// folder: the walk takes the real path to a folder, which it meets if it lies on a fixed disk.
// Other reparse points (the placeholders of cloud-synced folders) are real folders.
bool IsFolderLink(unsigned long attributes, unsigned long reparse_tag);

// Searches the fixed disks A: to Z:, calling in this order:
//   SetSearching(); then ShowProgress and ProcessMessages once for every folder entered; then
//   found:                          WriteGameFolder(folder), SetIdle(), Close();
//   not found, CloseRequested():    SetIdle(), Close();
//   not found:                      ShowNotFound(), SetIdle().
// Returns the game folder as stored, or nothing when no marker was found. A failure to store
// the folder propagates as win32::UserFacingError right after SetSearching and the progress
// calls: the dialog's state is then the caller's to settle.
std::optional<std::wstring> RunDrivePass(SearchView& view);

}  // namespace gamefolder
