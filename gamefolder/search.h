// The automatic search of every fixed disk for the game's marker file.
#pragma once

#include <string>

namespace gamefolder {

// What the drive pass needs of the dialog that runs it. The folder-location dialog implements
// it; tests supply their own.
//
// The dialog's part of the contract:
// - Abort: a click on the abort button, let in by ProcessMessages, sets StopSearch; the dialog
//   stays in its searching state until the pass calls SetIdle. The pass then runs out: the folder being entered and its
//   ancestors finish comparing their file names (a marker there is still stored), nothing
//   further is entered, the remaining drives are passed over.
// - Close request during a pass (close box), let in the same way: acts as the abort does and
//   makes CloseRequested() answer true; the dialog stays open. The pass then runs out as after
//   an abort and closes the dialog itself, without the not-found message. The dialog clears
//   the request before it starts the next pass.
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
  // Whether a close request came in during the running pass.
  virtual bool CloseRequested() const = 0;

 protected:
  ~SearchView() = default;
};

// Set on a match and on an abort; cleared when a drive pass starts.
extern bool StopSearch;
// The folder in which the marker was found, exactly as given to SearchFolder.
extern std::wstring FoundDir;

// Lists `folder` and descends into its subfolders until StopSearch is set. StopSearch is only
// looked at on entry, so a listing in progress is finished after a deeper match or an abort:
// its file names are still compared, and a marker among them replaces FoundDir.
void SearchFolder(SearchView& view, const std::wstring& folder);

// Searches the fixed disks A: to Z:, calling in this order:
//   SetSearching(); then ShowProgress and ProcessMessages once for every folder entered; then
//   found:                          WriteGameFolder(FoundDir), SetIdle(), Close();
//   not found, CloseRequested():    SetIdle(), Close();
//   not found:                      ShowNotFound(), SetIdle().
// A failure to store the folder propagates as win32::PlatformError right after SetSearching
// and the progress calls: the dialog's state is then the caller's to settle.
void RunDrivePass(SearchView& view);

}  // namespace gamefolder
