// The updater's main window: the banner, the start-update, exit and change-destination buttons.
// GameDir, the game folder the update writes into, lives here.
#pragma once

#include <string>

#include "ui/toolkit/application.h"

// The in-memory game folder: set at creation from the registry record, once more after the
// folder-location dialog has run at start-up when it was empty, and again after every change
// of destination.
extern std::wstring GameDir;

class TForm1 : public ui::Form {
 public:
  explicit TForm1(ui::Application& app);

 private:
  void FormCreate() override;
  void FormShow() override;
  void Button1Click();
  void Button3Click();
  void Button4Click();
  void PaintBanner();

  ui::Picture Image1;
  // Created in tab order.
  ui::Button Button1;
  ui::Button Button3;
  ui::Button Button4;
};

extern TForm1* Form1;
