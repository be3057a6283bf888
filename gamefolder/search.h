// The automatic search of every fixed disk for the game's marker file.
#pragma once

#include <string>

namespace gamefolder {

// What the drive pass needs of the dialog that runs it. The folder-location dialog implements
// it; tests supply their own.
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

 protected:
  ~SearchView() = default;
};

// Set on a match and on an abort; cleared when a drive pass starts.
extern bool StopSearch;
// The folder in which the marker was found, exactly as given to SearchFolder.
extern std::wstring FoundDir;

// Lists `folder` and descends into its subfolders until StopSearch is set.
void SearchFolder(SearchView& view, const std::wstring& folder);

// Searches the fixed disks A: to Z:; on a match stores the folder and closes the view, else
// shows the not-found message.
void RunDrivePass(SearchView& view);

}  // namespace gamefolder
