#include "ui/main_window.h"

#include <array>

#include "gamefolder/setting.h"
#include "ui/location_dialog.h"
#include "ui/texts.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/message_dialog.h"
#include "ui/toolkit/scale.h"
#include "update/update.h"
#include "win32/gdi.h"
#include "win32/handles.h"

namespace ui {
namespace {

// Figures at 96 dpi, scaled to the window's.
constexpr SIZE kOuterSize{534, 272};

// Cell height of the banner font (a positive LOGFONT height).
constexpr int kBannerFontHeight = 16;
constexpr COLORREF kBannerTextColour = RGB(255, 255, 255);
// Where each banner line starts, in the banner.
constexpr std::array<POINT, text::kBannerLines.size()> kBannerLineOrigins = {
    {{10, 10}, {10, 30}, {10, 80}, {10, 130}}};

}  // namespace

MainWindow::MainWindow(Application& app)
    : Form(app, Frame::Sizeable, text::kMainCaption, kOuterSize, SizeOf::Outer),
      banner_(*this, {8, 8, 512, 185}),
      start_update_button_(*this, {8, 200, 113, 33}, text::kStartUpdateButton,
                           [this] { OnStartUpdateClick(); }),
      exit_button_(*this, {432, 200, 83, 33}, text::kExitButton, [this] { OnExitClick(); }),
      change_folder_button_(*this, {296, 200, 113, 33}, text::kChangeFolderButton,
                            [this] { OnChangeFolderClick(); }) {}

void MainWindow::OnCreate() {
  CenterOnScreen();
  game_folder_ = gamefolder::ReadGameFolder();
}

void MainWindow::OnShow() {
  PaintBanner();
  if (!game_folder_.empty()) return;
  AskForGameFolder();
  // Closed before the window takes any input: the program ends with the showing.
  if (game_folder_.empty()) Close();
}

void MainWindow::OnDpiChanged() { PaintBanner(); }

// The job writes files only, so it runs off the window's thread while the window, busy, stays
// painted and takes no input. A click posted to the button while the job runs, or while the
// completion message waits, starts nothing.
void MainWindow::OnStartUpdateClick() {
  if (update_ != Update::NotRun) return;
  update_ = Update::Running;
  try {
    RunBusy([folder = game_folder_] { update::RunUpdate(folder); });
  } catch (...) {
    update_ = Update::NotRun;
    throw;
  }
  update_ = Update::Completed;
  ShowInformation(Handle(), text::kUpdateComplete);
  Close();
}

void MainWindow::OnExitClick() { Close(); }

// An update started after the change goes to the folder just chosen, or to the one before when
// the dialog chose none.
void MainWindow::OnChangeFolderClick() { AskForGameFolder(); }

void MainWindow::AskForGameFolder() {
  const auto chosen = location_dialog_->ChooseGameFolder();
  // Read again when nothing was chosen: a setting the dialog could not mend (one of the wrong
  // type) is reported once more.
  game_folder_ = chosen ? *chosen : gamefolder::ReadGameFolder();
}

void MainWindow::PaintBanner() {
  HDC canvas = banner_.Canvas();
  const int width = banner_.GetBounds().width;
  const int height = banner_.GetBounds().height;
  // Blue fading towards black, one row at a time: row r has blue ((H - r) * 255) / H.
  for (int row = 0; row < height; ++row) {
    const auto blue = static_cast<BYTE>(((height - row) * 255) / height);
    const win32::Brush brush(CreateSolidBrush(RGB(0, 0, blue)));
    const RECT line{0, row, width, row + 1};
    FillRect(canvas, &line, brush.get());
  }

  LOGFONTW lf{};
  lf.lfHeight = ScaleToDpi(kBannerFontHeight, Dpi());
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(lf.lfFaceName, WindowFontFace().c_str(), LF_FACESIZE);
  const win32::Font font(CreateFontIndirectW(&lf));
  const win32::Selection selected(canvas, font.get());
  SetBkMode(canvas, TRANSPARENT);
  SetTextColor(canvas, kBannerTextColour);
  for (std::size_t i = 0; i < text::kBannerLines.size(); ++i) {
    const wchar_t* text = text::kBannerLines[i];
    TextOutW(canvas, ScaleToDpi(kBannerLineOrigins[i].x, Dpi()),
             ScaleToDpi(kBannerLineOrigins[i].y, Dpi()), text, lstrlenW(text));
  }
  banner_.Invalidate();
}

}  // namespace ui
