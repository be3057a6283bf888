#include "ui/location_dialog.h"

#include "gamefolder/manual.h"
#include "ui/texts.h"
#include "ui/toolkit/folder_picker.h"
#include "ui/toolkit/message_dialog.h"
#include "ui/toolkit/texts.h"

namespace ui {
namespace {

constexpr SIZE kClientSize{418, 175};  // at 96 dpi, as are the controls' bounds
using text::kLocationDialogExplanation;

}  // namespace

LocationDialog::LocationDialog(Application& app)
    : Form(app, Frame::Dialog, text::kLocationDialogCaption, kClientSize, SizeOf::Client),
      cause_(*this, {8, 16, 399, 12}, kLocationDialogExplanation[0]),
      cause_continued_(*this, {8, 32, 381, 12}, kLocationDialogExplanation[1]),
      search_note_(*this, {8, 56, 213, 12}, kLocationDialogExplanation[2]),
      fixed_disk_note_(*this, {8, 72, 375, 12}, kLocationDialogExplanation[3]),
      fixed_disk_note_continued_(*this, {16, 88, 177, 12}, kLocationDialogExplanation[4]),
      progress_(*this, {8, 152, 4, 12}, L"", Label::Sizing::ToContent),
      search_button_(*this, {8, 112, 89, 33}, text::kSearchButton, [this] { OnSearchClick(); }),
      manual_button_(*this, {120, 112, 91, 33}, text::kManualButton, [this] { OnManualClick(); }),
      exit_button_(*this, {328, 112, 81, 33}, text::kExitButton, [this] { OnExitClick(); }) {}

std::optional<std::wstring> LocationDialog::ChooseGameFolder() {
  chosen_.reset();
  ShowModal();
  return chosen_;
}

void LocationDialog::OnShow() { CenterOnScreen(); }

bool LocationDialog::OnCloseQuery() {
  if (!pass_running_) return true;
  // Closing during a search aborts it; the dialog goes once the pass has run out.
  close_requested_ = true;
  stop_requested_ = true;
  return false;
}

void LocationDialog::OnSearchClick() {
  if (pass_running_) {
    // The abort. The pass runs out and returns the dialog to idle itself; until then the
    // button keeps reading "中止" and further clicks start nothing.
    stop_requested_ = true;
    return;
  }
  pass_running_ = true;
  stop_requested_ = false;
  close_requested_ = false;
  // Whatever the pass's outcome, the dialog is idle again when it is next seen.
  struct PassEnd {
    LocationDialog& dialog;
    ~PassEnd() {
      dialog.pass_running_ = false;
      dialog.SetIdle();
    }
  } pass_end{*this};
  chosen_ = gamefolder::RunDrivePass(*this);
}

void LocationDialog::OnManualClick() {
  if (pass_running_) return;  // disabled meanwhile; a click let in all the same starts nothing
  const FolderChoice choice = PickFolder(Handle(), [](const std::wstring& question) {
    // Over the folder picker, which is the active window while it asks.
    return Confirm(GetActiveWindow(), question);
  });
  if (!choice.accepted) return;
  if (auto stored = gamefolder::AcceptManualChoice(choice.folder)) {
    chosen_ = std::move(stored);
    Close();
  }
}

void LocationDialog::OnExitClick() {
  if (OnCloseQuery()) Close();
}

void LocationDialog::ShowProgress(const std::wstring& text) {
  entering_ = text;
  turn_due_ = pace_.Due();
  if (turn_due_) ShowEntering();
}

void LocationDialog::ProcessMessages() {
  if (turn_due_) App().ProcessMessages();
}

void LocationDialog::ShowEntering() {
  if (!entering_) return;
  progress_.SetText(*entering_);
  progress_.Repaint();
  entering_.reset();
}

void LocationDialog::SetSearching() {
  // The first folder's turn comes at once: a click queued behind the start is taken there.
  pace_.Restart();
  search_button_.SetText(text::kAbortSearchButton);
  manual_button_.SetEnabled(false);
  exit_button_.SetEnabled(false);
}

void LocationDialog::SetIdle() {
  ShowEntering();
  search_button_.SetText(text::kSearchButton);
  manual_button_.SetEnabled(true);
  exit_button_.SetEnabled(true);
}

void LocationDialog::ShowNotFound() {
  ShowEntering();
  ShowInformation(Handle(), text::kNotFound, text::kAbortButton);
}

void LocationDialog::Close() { Form::Close(); }

bool LocationDialog::StopRequested() const { return stop_requested_; }

bool LocationDialog::CloseRequested() const { return close_requested_; }

}  // namespace ui
