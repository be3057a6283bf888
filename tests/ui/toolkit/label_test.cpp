// A label repainted with a shorter text than before leaves nothing of the longer one on the
// screen: neither on its own area (a label of fixed size) nor on the part of the form that a
// label sized to its content gives back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/win32/windows.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/font.h"
#include "win32/gdi.h"

namespace {

constexpr SIZE kClient{400, 60};

class LabelForm : public ui::Form {
 public:
  explicit LabelForm(ui::Application& app)
      : ui::Form(app, ui::Frame::Dialog, L"labels", kClient, ui::SizeOf::Client),
        fixed(*this, {8, 8, 380, 16}, L""),
        fitted(*this, {8, 32, 4, 12}, L"", ui::Label::Sizing::ToContent) {}

  ui::Label fixed;
  ui::Label fitted;
};

// The form's client rows [top, top + height) as they are on the screen.
win32_test::Image Rows(HWND form, int top, int height) {
  RECT client;
  GetClientRect(form, &client);
  const win32::WindowDc shown(form);
  return win32_test::Draw(client.right, height, [&](HDC dc) {
    BitBlt(dc, 0, 0, client.right, height, shown.get(), 0, top, SRCCOPY);
  });
}

int TextWidth(const std::wstring& text, int dpi) {
  SIZE size;
  GetTextExtentPoint32W(ui::MeasuringDc(dpi), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

TEST(Label, RepaintedWithAShorterTextLeavesOnlyTheFormsColourBeyondIt) {
  ui::Application app;
  LabelForm& form = app.CreateForm<LabelForm>();
  form.Show();
  app.ProcessMessages();
  const std::wstring longer(40, L'W');
  const std::wstring shorter = L"iii";
  const std::uint32_t face = win32_test::Rgb(GetSysColor(COLOR_BTNFACE));

  struct Case {
    const char* what;
    ui::Label& label;
  };
  const Case cases[] = {{"fixed size", form.fixed}, {"sized to its content", form.fitted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.label.SetText(longer);
    c.label.Repaint();
    c.label.SetText(shorter);
    c.label.Repaint();
    EXPECT_EQ(c.label.Text(), shorter);

    const ui::Bounds at = c.label.GetBounds();
    const win32_test::Image rows = Rows(form.Handle(), at.top, at.height);
    // Right of the short text (a pixel of margin for its last glyph's overhang) to the edge.
    const int beyond = at.left + TextWidth(shorter, form.Dpi()) + 1;
    ASSERT_LT(beyond, at.left + TextWidth(longer, form.Dpi()));
    int stray = 0;
    for (int y = 0; y < at.height; ++y) {
      for (int x = beyond; x < rows.width; ++x) stray += rows.At(x, y) != face;
    }
    EXPECT_EQ(stray, 0) << "pixels of the longer text are left";
  }
}

}  // namespace
