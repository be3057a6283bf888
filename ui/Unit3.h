// The folder-location dialog: explains that the game folder is unknown and offers the
// automatic search, the manual selection and exit. Always shown modally; its result reaches
// the main window only through the registry record.
#pragma once

#include <string>

#include "gamefolder/search.h"
#include "ui/toolkit/application.h"

class TForm3 : public ui::Form, public gamefolder::SearchView {
 public:
  explicit TForm3(ui::Application& app);

  // What the drive pass needs of the dialog.
  void ShowProgress(const std::wstring& text) override;
  void ProcessMessages() override;
  void SetSearching() override;
  void SetIdle() override;
  void ShowNotFound() override;
  void Close() override;
  bool CloseRequested() const override;

 private:
  void FormShow() override;
  bool FormCloseQuery() override;
  void Button1Click();
  void Button2Click();
  void Button3Click();

  ui::Label Label1;
  ui::Label Label2;
  ui::Label Label3;
  ui::Label Label4;
  ui::Label Label5;
  ui::Label Label6;
  ui::Button Button1;
  ui::Button Button2;
  ui::Button Button3;

  // A drive pass is under way (its clicks arrive through the pass's message processing).
  bool pass_running_ = false;
  // The dialog was asked to close during the pass: it closes when the pass has run out.
  bool close_requested_ = false;
};

extern TForm3* Form3;
