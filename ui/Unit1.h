// The updater's main window. GameDir, the game folder the update writes into, lives here.
#pragma once

#include <string>

#include "ui/toolkit/application.h"

// The in-memory game folder: set at creation from the registry record and, when that was
// empty, once more after the folder-location dialog has run.
extern std::wstring GameDir;

class TForm1 : public ui::Form {
 public:
  explicit TForm1(ui::Application& app);

 private:
  void FormCreate() override;
  void FormShow() override;
  void Button4Click();

  ui::Button Button4;
};

extern TForm1* Form1;
