// The updater's own message dialog: a modal dialog of the standard dialog class with a title,
// a system icon, a text and a row of buttons. Built here rather than taken from the system's
// message box so that titles and button captions read exactly as given on every Windows
// language.
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace ui {

enum class MessageIcon { Information, Question, Error };

// Shows the dialog over `owner` (disabled meanwhile; may be null) and returns the index of the
// button pressed, or nothing when it was dismissed by its close box or Escape. The first button
// is the default and has the focus. A failure inside the dialog closes it and is raised again
// once it has closed.
std::optional<std::size_t> ShowMessageDialog(HWND owner, std::wstring_view title, MessageIcon icon,
                                             std::wstring_view text,
                                             std::initializer_list<std::wstring_view> buttons);

// The information message (title "情報") with a single button: "OK" unless another is given.
void ShowInformation(HWND owner, std::wstring_view text, std::wstring_view button);
void ShowInformation(HWND owner, std::wstring_view text);

// The confirmation (title "確認", "はい(&Y)" and "いいえ(&N)"); true only for yes.
bool Confirm(HWND owner, std::wstring_view question);

}  // namespace ui
