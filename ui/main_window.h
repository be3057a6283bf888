// The updater's main window: the banner, the start-update, exit and change-folder buttons. It
// holds the game folder the update writes into.
#pragma once

#include <string>

#include "ui/toolkit/application.h"

namespace ui {

class LocationDialog;

class MainWindow : public Form {
 public:
  explicit MainWindow(Application& app);

  // The dialog that asks for the game folder; set before the window is shown.
  void SetLocationDialog(LocationDialog& dialog) { location_dialog_ = &dialog; }

  // The game folder: read from the registry setting at creation, again after the location dialog
  // has run, and the folder chosen there when it chose one.
  const std::wstring& GameFolder() const { return game_folder_; }

 private:
  void OnCreate() override;
  void OnShow() override;
  void OnDpiChanged() override;
  void OnStartUpdateClick();
  void OnExitClick();
  void OnChangeFolderClick();
  void AskForGameFolder();
  void PaintBanner();

  LocationDialog* location_dialog_ = nullptr;
  std::wstring game_folder_;
  // The update runs once a run: a failed one may be started again, a completed one not.
  enum class Update { NotRun, Running, Completed };
  Update update_ = Update::NotRun;

  Picture banner_;
  // Created in tab order.
  Button start_update_button_;
  Button exit_button_;
  Button change_folder_button_;
};

}  // namespace ui
