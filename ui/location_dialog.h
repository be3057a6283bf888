// The location dialog: explains that the game folder is unknown and offers the automatic
// search, the manual selection (in the folder picker) and exit. Always shown modally.
#pragma once

#include <optional>
#include <string>

#include "gamefolder/search.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/frame_pace.h"

namespace ui {

class LocationDialog : public Form, public gamefolder::SearchView {
 public:
  explicit LocationDialog(Application& app);

  // Shows the dialog modally; returns the game folder as stored in the registry setting when the
  // search found one or the player chose one, or nothing when the dialog was left without.
  std::optional<std::wstring> ChooseGameFolder();

  // What the drive pass needs of the dialog.
  void ShowProgress(const std::wstring& text) override;
  void ProcessMessages() override;
  void SetSearching() override;
  void SetIdle() override;
  void ShowNotFound() override;
  void Close() override;
  bool StopRequested() const override;
  bool CloseRequested() const override;

 private:
  void OnShow() override;
  bool OnCloseQuery() override;
  void OnSearchClick();
  void OnManualClick();
  void OnExitClick();
  void ShowEntering();

  // The explanation, line by line.
  Label cause_;
  Label cause_continued_;
  Label search_note_;
  Label fixed_disk_note_;
  Label fixed_disk_note_continued_;
  Label progress_;
  // Created in tab order.
  Button search_button_;  // reads "中止" during a search, and then aborts it
  Button manual_button_;
  Button exit_button_;

  // The search enters folders far faster than a display shows them: the progress label and the
  // turns of message processing follow the display's pace. At each turn the label shows the
  // folder being entered; the pass's end shows the last.
  FramePace pace_;
  bool turn_due_ = false;
  std::optional<std::wstring> entering_;  // the folder entered since the label last changed

  std::optional<std::wstring> chosen_;
  // A drive pass is under way (its clicks arrive through the pass's message processing).
  bool pass_running_ = false;
  // The pass was asked to stop, by the abort button or a close request.
  bool stop_requested_ = false;
  // The dialog was asked to close during the pass: it closes when the pass has run out.
  bool close_requested_ = false;
};

}  // namespace ui
