#include "ui/Unit1.h"

#include <array>

#include "gamefolder/setting.h"
#include "payload/update.h"
#include "ui/Unit3.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/message_dialog.h"
#include "win32/handles.h"

std::wstring GameDir;
TForm1* Form1 = nullptr;

namespace {

constexpr wchar_t kCaption[] = L"クイルムーア-アップデーター";
constexpr wchar_t kUpdateComplete[] = L"アップデート完了しました";
constexpr SIZE kOuterSize{534, 272};

// Cell height of the banner font (a positive LOGFONT height).
constexpr int kBannerFontHeight = 16;
constexpr COLORREF kBannerTextColour = RGB(255, 255, 255);

struct BannerLine {
  int left;
  int top;
  const wchar_t* text;
};
// The second line has no closing "。": it reads on into the third after the gap.
constexpr std::array<BannerLine, 4> kBannerLines = {{
    {10, 10, L"『クイルムーア』をお買い求めいただき、まことありがとうございます。"},
    {10, 30, L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました"},
    {10, 80, L"本プログラムは『クイルムーア』の不具合を修正するものです。"},
    {10, 130, L"[アップデート開始] ボタンでアップデートを開始します。"},
}};

}  // namespace

TForm1::TForm1(ui::Application& app)
    : ui::Form(app, ui::Frame::Sizeable, kCaption, kOuterSize, ui::SizeOf::Outer),
      Image1(*this, {8, 8, 512, 185}),
      Button1(*this, {8, 200, 113, 33}, L"アップデート開始", [this] { Button1Click(); }),
      Button3(*this, {432, 200, 83, 33}, L"終了", [this] { Button3Click(); }),
      Button4(*this, {296, 200, 113, 33}, L"アップデート先変更", [this] { Button4Click(); }) {}

void TForm1::FormCreate() {
  CenterOnScreen();
  GameDir = gamefolder::ReadGameFolder();
}

void TForm1::FormShow() {
  PaintBanner();
  if (!GameDir.empty()) return;
  Form3->ShowModal();
  GameDir = gamefolder::ReadGameFolder();
  // Closed before the window takes any input: the program ends with the showing.
  if (GameDir.empty()) Close();
}

void TForm1::Button1Click() {
  payload::RunUpdate(GameDir);
  ui::ShowInformation(Handle(), kUpdateComplete);
  Close();
}

void TForm1::Button3Click() { Close(); }

// The dialog's result arrives only through the record; an update started after the change
// goes to the folder just chosen, or to the one before when the dialog stored nothing.
void TForm1::Button4Click() {
  Form3->ShowModal();
  GameDir = gamefolder::ReadGameFolder();
}

void TForm1::PaintBanner() {
  HDC canvas = Image1.Canvas();
  const int width = Image1.GetBounds().width;
  const int height = Image1.GetBounds().height;
  // Blue fading towards black, one row at a time: row r has blue ((H - r) * 255) / H.
  for (int row = 0; row < height; ++row) {
    const auto blue = static_cast<BYTE>(((height - row) * 255) / height);
    const win32::GdiObject brush(CreateSolidBrush(RGB(0, 0, blue)));
    const RECT line{0, row, width, row + 1};
    FillRect(canvas, &line, static_cast<HBRUSH>(brush.get()));
  }

  LOGFONTW lf{};
  lf.lfHeight = kBannerFontHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(lf.lfFaceName, ui::WindowFontFace().c_str(), LF_FACESIZE);
  const win32::GdiObject font(CreateFontIndirectW(&lf));
  const HGDIOBJ old_font = SelectObject(canvas, font.get());
  SetBkMode(canvas, TRANSPARENT);
  SetTextColor(canvas, kBannerTextColour);
  for (const BannerLine& line : kBannerLines) {
    TextOutW(canvas, line.left, line.top, line.text, lstrlenW(line.text));
  }
  // A font still selected into a device context would not be deleted.
  SelectObject(canvas, old_font);
  Image1.Invalidate();
}
