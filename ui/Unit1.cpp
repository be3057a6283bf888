#include "ui/Unit1.h"

#include "gamefolder/setting.h"
#include "ui/Unit3.h"

std::wstring GameDir;
TForm1* Form1 = nullptr;

namespace {

constexpr SIZE kOuterSize{534, 272};

}  // namespace

TForm1::TForm1(ui::Application& app)
    : ui::Form(app, ui::Frame::Sizeable, L"クイルムーア-アップデーター", kOuterSize,
               ui::SizeOf::Outer),
      Button4(*this, {296, 200, 113, 33}, L"アップデート先変更", [this] { Button4Click(); }) {}

void TForm1::FormCreate() {
  CenterOnScreen();
  GameDir = gamefolder::ReadGameFolder();
}

void TForm1::FormShow() {
  if (!GameDir.empty()) return;
  Form3->ShowModal();
  GameDir = gamefolder::ReadGameFolder();
  if (GameDir.empty()) Close();
}

void TForm1::Button4Click() { Form3->ShowModal(); }
