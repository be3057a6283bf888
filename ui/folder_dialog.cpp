#include "ui/folder_dialog.h"

#include "gamefolder/manual.h"
#include "ui/texts.h"
#include "ui/toolkit/directory_dialog.h"
#include "ui/toolkit/message_dialog.h"
#include "ui/toolkit/texts.h"

namespace {

constexpr SIZE kClientSize{418, 175};  // at 96 dpi, as are the controls' bounds
using ui::text::kFolderDialogExplanation;

}  // namespace

FolderLocationDialog::FolderLocationDialog(ui::Application& app)
    : ui::Form(app, ui::Frame::Dialog, ui::text::kFolderDialogCaption, kClientSize,
               ui::SizeOf::Client),
      cause_(*this, {8, 16, 399, 12}, kFolderDialogExplanation[0]),
      cause_continued_(*this, {8, 32, 381, 12}, kFolderDialogExplanation[1]),
      search_note_(*this, {8, 56, 213, 12}, kFolderDialogExplanation[2]),
      fixed_disk_note_(*this, {8, 72, 375, 12}, kFolderDialogExplanation[3]),
      fixed_disk_note_continued_(*this, {16, 88, 177, 12}, kFolderDialogExplanation[4]),
      progress_(*this, {8, 152, 4, 12}, L"", ui::Label::Sizing::ToContent),
      search_button_(*this, {8, 112, 89, 33}, ui::text::kSearchButton, [this] { OnSearchClick(); }),
      manual_button_(*this, {120, 112, 91, 33}, ui::text::kManualButton,
                     [this] { OnManualClick(); }),
      exit_button_(*this, {328, 112, 81, 33}, ui::text::kExitButton, [this] { OnExitClick(); }) {}

std::optional<std::wstring> FolderLocationDialog::ChooseGameFolder() {
  chosen_.reset();
  ShowModal();
  return chosen_;
}

void FolderLocationDialog::OnShow() { CenterOnScreen(); }

bool FolderLocationDialog::OnCloseQuery() {
  if (!pass_running_) return true;
  // Closing during a search aborts it; the dialog goes once the pass has run out.
  close_requested_ = true;
  stop_requested_ = true;
  return false;
}

void FolderLocationDialog::OnSearchClick() {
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
    FolderLocationDialog& dialog;
    ~PassEnd() {
      dialog.pass_running_ = false;
      dialog.SetIdle();
    }
  } pass_end{*this};
  chosen_ = gamefolder::RunDrivePass(*this);
}

void FolderLocationDialog::OnManualClick() {
  if (pass_running_) return;  // disabled meanwhile; a click let in all the same starts nothing
  const ui::DirectoryChoice choice =
      ui::SelectDirectory(Handle(), [](const std::wstring& question) {
        // Over the directory dialog, which is the active window while it asks.
        return ui::Confirm(GetActiveWindow(), question);
      });
  if (!choice.accepted) return;
  if (auto stored = gamefolder::AcceptManualChoice(choice.folder)) {
    chosen_ = std::move(stored);
    Close();
  }
}

void FolderLocationDialog::OnExitClick() {
  if (OnCloseQuery()) Close();
}

void FolderLocationDialog::ShowProgress(const std::wstring& text) {
  entering_ = text;
  turn_due_ = pace_.Due();
  if (turn_due_) ShowEntering();
}

void FolderLocationDialog::ProcessMessages() {
  if (turn_due_) App().ProcessMessages();
}

void FolderLocationDialog::ShowEntering() {
  if (!entering_) return;
  progress_.SetText(*entering_);
  progress_.Repaint();
  entering_.reset();
}

void FolderLocationDialog::SetSearching() {
  // The first folder's turn comes at once: a click queued behind the start is taken there.
  pace_.Restart();
  search_button_.SetText(ui::text::kAbortSearchButton);
  manual_button_.SetEnabled(false);
  exit_button_.SetEnabled(false);
}

void FolderLocationDialog::SetIdle() {
  ShowEntering();
  search_button_.SetText(ui::text::kSearchButton);
  manual_button_.SetEnabled(true);
  exit_button_.SetEnabled(true);
}

void FolderLocationDialog::ShowNotFound() {
  ShowEntering();
  ui::ShowInformation(Handle(), ui::text::kNotFound, ui::text::kAbortButton);
}

void FolderLocationDialog::Close() { ui::Form::Close(); }

bool FolderLocationDialog::StopRequested() const { return stop_requested_; }

bool FolderLocationDialog::CloseRequested() const { return close_requested_; }
