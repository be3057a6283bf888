#include "ui/toolkit/font.h"

#include <array>
#include <map>
#include <optional>

#include "ui/toolkit/scale.h"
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

win32::Font CreateWindowFont(int dpi) {
  LOGFONTW lf{};
  lf.lfHeight = ScaleToDpi(kFontHeight, dpi);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, WindowFontFace().c_str(), LF_FACESIZE);
  return win32::Font(CreateFontIndirectW(&lf));
}

// The fonts of every scale seen so far and the measuring context. One object, so that at exit
// the selection goes first, then the context, then the fonts.
class Fonts {
 public:
  HFONT At(int dpi) {
    auto found = fonts_.find(dpi);
    if (found == fonts_.end()) found = fonts_.emplace(dpi, CreateWindowFont(dpi)).first;
    return found->second.get();
  }

  HDC Measuring(int dpi) {
    if (dpi != measuring_dpi_) {
      selection_.reset();
      selection_.emplace(measuring_.get(), At(dpi));
      measuring_dpi_ = dpi;
    }
    return measuring_.get();
  }

 private:
  std::map<int, win32::Font> fonts_;
  win32::MemoryDc measuring_{CreateCompatibleDC(nullptr)};
  std::optional<win32::Selection> selection_;
  int measuring_dpi_ = 0;
};

Fonts& TheFonts() {
  static Fonts fonts;
  return fonts;
}

}  // namespace

const std::wstring& WindowFontFace() {
  static const std::wstring face = ChooseFace();
  return face;
}

HFONT WindowFont(int dpi) { return TheFonts().At(dpi); }

HDC MeasuringDc(int dpi) { return TheFonts().Measuring(dpi); }

}  // namespace ui
