#include "ui/Unit3.h"

#include "gamefolder/manual.h"
#include "ui/toolkit/directory_dialog.h"
#include "ui/toolkit/message_dialog.h"
#include "win32/texts.h"

TForm3* Form3 = nullptr;

namespace {

constexpr wchar_t kCaption[] = L"インストール先不明";
constexpr wchar_t kSearchCaption[] = L"自動検索";
constexpr wchar_t kAbortCaption[] = L"中止";
constexpr wchar_t kNotFound[] = L"ＨＤＤ上にアップデート対象を発見できませんでした。";
constexpr SIZE kClientSize{418, 175};

}  // namespace

TForm3::TForm3(ui::Application& app)
    : ui::Form(app, ui::Frame::Dialog, kCaption, kClientSize, ui::SizeOf::Client),
      Label1(*this, {8, 16, 399, 12},
             L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由"),
      Label2(*this, {8, 32, 381, 12},
             L"により、ここでインストール先フォルダを指定していただく必要がございます。"),
      Label3(*this, {8, 56, 213, 12}, L"・[自動検索] では多少時間がかかります。"),
      Label4(*this, {8, 72, 375, 12},
             L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、"),
      Label5(*this, {16, 88, 177, 12}, L"[手動設定] を行う必要があります。"),
      Label6(*this, {8, 152, 4, 12}, L"", ui::Label::Sizing::ToContent),
      Button1(*this, {8, 112, 89, 33}, kSearchCaption, [this] { Button1Click(); }),
      Button2(*this, {120, 112, 91, 33}, L"手動設定", [this] { Button2Click(); }),
      Button3(*this, {328, 112, 81, 33}, L"終了", [this] { Button3Click(); }) {}

void TForm3::FormShow() { CenterOnScreen(); }

bool TForm3::FormCloseQuery() {
  if (!pass_running_) return true;
  // Closing during a search aborts it; the dialog goes once the pass has run out.
  close_requested_ = true;
  gamefolder::StopSearch = true;
  return false;
}

void TForm3::Button1Click() {
  if (pass_running_) {
    // The abort. The pass runs out and returns the dialog to idle itself; until then the
    // button keeps reading "中止" and further clicks start nothing.
    gamefolder::StopSearch = true;
    return;
  }
  pass_running_ = true;
  close_requested_ = false;
  // Whatever the pass's outcome, the dialog is idle again when it is next seen.
  struct PassEnd {
    TForm3& form;
    ~PassEnd() {
      form.pass_running_ = false;
      form.SetIdle();
    }
  } pass_end{*this};
  gamefolder::RunDrivePass(*this);
}

void TForm3::Button2Click() {
  if (pass_running_) return;  // disabled meanwhile; a click let in all the same starts nothing
  const ui::DirectoryChoice choice =
      ui::SelectDirectory(Handle(), [](const std::wstring& question) {
        // Over the directory dialog, which is the active window while it asks.
        return ui::Confirm(GetActiveWindow(), question);
      });
  if (choice.accepted && gamefolder::AcceptManualChoice(choice.folder)) Close();
}

void TForm3::Button3Click() {
  if (FormCloseQuery()) Close();
}

void TForm3::ShowProgress(const std::wstring& text) {
  Label6.SetText(text);
  Label6.Repaint();
}

void TForm3::ProcessMessages() { App().ProcessMessages(); }

void TForm3::SetSearching() {
  Button1.SetText(kAbortCaption);
  Button2.SetEnabled(false);
  Button3.SetEnabled(false);
}

void TForm3::SetIdle() {
  Button1.SetText(kSearchCaption);
  Button2.SetEnabled(true);
  Button3.SetEnabled(true);
}

void TForm3::ShowNotFound() { ui::ShowInformation(Handle(), kNotFound, win32::text::kAbortButton); }

void TForm3::Close() { ui::Form::Close(); }

bool TForm3::CloseRequested() const { return close_requested_; }
