/*
 * Shows a modal notice or question and turns the way it ended into a button index. LayOut works
 * out every rectangle for a given DPI from the text and the captions, and both the client size and
 * the children's places come from it, so frame and contents agree at each scale. The base class's
 * dialog procedure drives the object: it has the children made, asks for the size and passes on
 * commands, and EndDialog carries the answer back to Show. The free functions at the end add fixed
 * titles and captions.
 */
#include "ui/toolkit/message_dialog.h"

#include <algorithm>
#include <vector>

#include "ui/toolkit/font.h"
#include "ui/toolkit/texts.h"
#include "ui/toolkit/window.h"
#include "win32/handles.h"

namespace ui {
namespace {

// Layout at 96 dpi, scaled to the dialog's.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextMaxWidth = 420;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonPadding = 16;
constexpr int kButtonGap = 8;
constexpr int kButtonGapAbove = 16;
// Ids must differ from one another and from IDCANCEL (2), which Escape and the close box send.
// Buttons count up from 100 in the order given.
constexpr int kIconId = 10;
constexpr int kTextId = 11;
constexpr int kFirstButtonId = 100;

// Where everything goes at one scale, in client pixels.
struct Layout {
  SIZE client;
  Bounds icon;
  Bounds text;
  std::vector<Bounds> buttons;
};

const wchar_t* SystemIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return IDI_INFORMATION;
    case MessageIcon::Question:
      return IDI_QUESTION;
    case MessageIcon::Error:
      break;
  }
  return IDI_ERROR;
}

// Size of `text` in the window font at `dpi`; `flags` adds DrawText options.
SIZE Measure(std::wstring_view text, UINT flags, int max_width, int dpi) {
  // DT_CALCRECT draws nothing and only adjusts `r`: wrapped text extends it downward, while a
  // single line widens it to fit, so captions can start from a width of 0.
  RECT r{0, 0, max_width, 0};
  DrawTextW(MeasuringDc(dpi), text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | flags);
  return {r.right - r.left, r.bottom - r.top};
}

class MessageDialog final : public Dialog {
 public:
  MessageDialog(MessageIcon icon, std::wstring_view text,
                std::initializer_list<std::wstring_view> buttons)
      : icon_(icon), text_(text), buttons_(buttons) {}

  // Button i ends the dialog with i + 1, which leaves 0 for a dismissal and -1 for a dialog the
  // system could not show; both become nullopt.
  std::optional<std::size_t> Show(HWND owner, std::wstring_view title) {
    const INT_PTR result = ShowModal(owner, title);
    if (result <= 0) return std::nullopt;
    return static_cast<std::size_t>(result - 1);
  }

 private:
  // Depends on `dpi` and the const members alone, so it can also answer for a DPI the dialog has
  // not taken yet.
  Layout LayOut(int dpi) const {
    const auto scaled = [dpi](int figure) { return ScaleToDpi(figure, dpi); };
    const int margin = scaled(kMargin);
    const int icon_size = scaled(kIconSize);
    const int gap = scaled(kButtonGap);
    const SIZE text =
        Measure(text_, DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS, scaled(kTextMaxWidth), dpi);
    const int text_left = margin + icon_size + margin;
    // Text lower than the icon is centred on it: 16 pixels at 96 dpi start at 12 + (32 - 16) / 2 =
    // 20. Taller text starts at the margin.
    const int text_top = margin + std::max(0, (icon_size - static_cast<int>(text.cy)) / 2);

    std::vector<int> widths;
    // Starting at minus one gap cancels the gap added after the last button: two of 75 give -8 +
    // 83 + 83 = 158.
    int row_width = -gap;
    for (auto caption : buttons_) {
      const int w =
          std::max<int>(scaled(kButtonMinWidth),
                        Measure(caption, DT_SINGLELINE, 0, dpi).cx + scaled(kButtonPadding));
      widths.push_back(w);
      row_width += w + gap;
    }

    Layout layout;
    // The wider of text and button row decides. At 96 dpi a text 200 wide ends at 56 + 200 = 256,
    // beyond a row of 158, so the client is 268 wide and the row starts at 55.
    const int client_width = std::max(text_left + static_cast<int>(text.cx), row_width) + margin;
    const int buttons_top = std::max(margin + icon_size, text_top + static_cast<int>(text.cy)) +
                            scaled(kButtonGapAbove);
    const int button_height = scaled(kButtonHeight);
    layout.client = {client_width, buttons_top + button_height + margin};
    layout.icon = {margin, margin, icon_size, icon_size};
    layout.text = {text_left, text_top, static_cast<int>(text.cx), static_cast<int>(text.cy)};
    int left = (client_width - row_width) / 2;
    for (const int w : widths) {
      layout.buttons.push_back({left, buttons_top, w, button_height});
      left += w + gap;
    }
    return layout;
  }

  SIZE ClientSizeAt(int dpi) const override { return LayOut(dpi).client; }

  void OnInitDialog() override {
    AddChild(L"STATIC", L"", SS_ICON, 0, kIconId);
    AddChild(L"STATIC", text_, SS_LEFT | SS_NOPREFIX, 0, kTextId);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const DWORD style = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      AddChild(L"BUTTON", buttons_[i], style, 0, kFirstButtonId + static_cast<int>(i));
    }
    // The children were created without a size; this gives them their font, place and icon.
    ScaleContents();
    if (HWND first = GetDlgItem(Handle(), kFirstButtonId)) SetFocus(first);
  }

  // The children at Dpi(), the system icon drawn at the size of the scale.
  void ScaleContents() override {
    const Layout layout = LayOut(Dpi());
    const int icon_size = ScaleToDpi(kIconSize, Dpi());
    win32::Icon icon(static_cast<HICON>(
        LoadImageW(nullptr, SystemIcon(icon_), IMAGE_ICON, icon_size, icon_size, 0)));
    HWND icon_control = GetDlgItem(Handle(), kIconId);
    // The static control does not own the icon it shows. If no icon of the wanted size loads, it
    // gets the system's shared one, which must not be destroyed and so stays out of `icon_image_`.
    SendMessageW(
        icon_control, STM_SETICON,
        reinterpret_cast<WPARAM>(icon ? icon.get() : LoadIconW(nullptr, SystemIcon(icon_))), 0);
    icon_image_ = std::move(icon);  // the one shown before goes only once replaced
    PlaceChild(icon_control, layout.icon);
    PlaceChild(GetDlgItem(Handle(), kTextId), layout.text);
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
      PlaceChild(GetDlgItem(Handle(), kFirstButtonId + static_cast<int>(i)), layout.buttons[i]);
    }
  }

  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM) override {
    switch (message) {
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORDLG:
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
        SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOWTEXT));
        // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself, not TRUE. A
        // system colour brush must not be deleted.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDCANCEL) {
          EndDialog(Handle(), 0);
          return TRUE;
        }
        if (id >= kFirstButtonId && id < kFirstButtonId + static_cast<int>(buttons_.size())) {
          EndDialog(Handle(), id - kFirstButtonId + 1);
          return TRUE;
        }
        return FALSE;
      }
      default:
        return FALSE;
    }
  }

  const MessageIcon icon_;
  // Views of the caller's characters, which must last until Show returns.
  const std::wstring_view text_;
  const std::vector<std::wstring_view> buttons_;
  win32::Icon icon_image_;  // of the size the scale asks for; outlives the dialog
};

}  // namespace

std::optional<std::size_t> ShowMessageDialog(HWND owner, std::wstring_view title, MessageIcon icon,
                                             std::wstring_view text,
                                             std::initializer_list<std::wstring_view> buttons) {
  return MessageDialog(icon, text, buttons).Show(owner, title);
}

void ShowInformation(HWND owner, std::wstring_view text, std::wstring_view button) {
  ShowMessageDialog(owner, ui::text::kInformationTitle, MessageIcon::Information, text, {button});
}

void ShowInformation(HWND owner, std::wstring_view text) {
  ShowInformation(owner, text, ui::text::kOkButton);
}

bool Confirm(HWND owner, std::wstring_view question) {
  // An empty optional never equals 0, so closing the dialog or pressing Escape counts as no.
  return ShowMessageDialog(owner, ui::text::kConfirmationTitle, MessageIcon::Question, question,
                           {ui::text::kYesButton, ui::text::kNoButton}) == 0u;
}

}  // namespace ui
