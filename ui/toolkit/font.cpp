#include "ui/toolkit/font.h"

#include <array>

#include "win32/gdi.h"
#include "win32/handles.h"

namespace ui {
namespace {

// The designed face first (under its Japanese and its English name), then faces that render
// Japanese text at the same metrics closely enough for the fixed layout.
constexpr std::array<const wchar_t*, 5> kFaces = {L"ＭＳ Ｐゴシック", L"MS PGothic",
                                                  L"MS UI Gothic", L"IPAPGothic", L"IPAGothic"};

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool HasJapaneseFace(HDC dc, const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &query, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

std::wstring ChooseFace() {
  const win32::WindowDc screen(nullptr);
  for (const wchar_t* face : kFaces) {
    if (HasJapaneseFace(screen.get(), face)) return face;
  }
  return kFaces.front();
}

}  // namespace

const std::wstring& WindowFontFace() {
  static const std::wstring face = ChooseFace();
  return face;
}

HFONT WindowFont() {
  static const win32::Font font = [] {
    LOGFONTW lf{};
    lf.lfHeight = kFontHeight;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(lf.lfFaceName, WindowFontFace().c_str(), LF_FACESIZE);
    return win32::Font(CreateFontIndirectW(&lf));
  }();
  return font.get();
}

HDC MeasuringDc() {
  // The selection goes before the context, giving the context its own font back.
  struct Measuring {
    win32::MemoryDc dc{CreateCompatibleDC(nullptr)};
    win32::Selection font{dc.get(), WindowFont()};
  };
  static const Measuring measuring;
  return measuring.dc.get();
}

}  // namespace ui
