// The banner's four lines, letter for letter: the picture the main window shows against the same
// lines drawn here, in the same face and height, at the same places, over the same gradient.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "tests/e2e/driver_support.h"

namespace {

using namespace e2e;

constexpr int kBannerFontHeight = 16;  // the cell height
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Line {
  POINT origin;
  const wchar_t* text;
};
constexpr std::array<Line, 4> kLines = {{
    {{10, 10}, L"『クイルムーア』をお買い求めいただき、まことありがとうございます。"},
    {{10, 30}, L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました"},
    {{10, 80}, L"本プログラムは『クイルムーア』の不具合を修正するものです。"},
    {{10, 130}, L"[アップデート開始] ボタンでアップデートを開始します。"},
}};

// The banner as it should be: blue fading row by row, ((H - r) * 255) / H in row r, and the four
// lines in white over it.
Image ExpectedBanner(int width, int height) {
  return Draw(width, height, [&](HDC dc) {
    for (int row = 0; row < height; ++row) {
      HBRUSH brush = CreateSolidBrush(RGB(0, 0, ((height - row) * 255) / height));
      const RECT line{0, row, width, row + 1};
      FillRect(dc, &line, brush);
      DeleteObject(brush);
    }
    HGDIOBJ old = SelectObject(dc, UpdaterFont(kBannerFontHeight));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kWhite);
    for (const Line& line : kLines) {
      TextOutW(dc, line.origin.x, line.origin.y, line.text, static_cast<int>(wcslen(line.text)));
    }
    SelectObject(dc, old);
  });
}

// Pixels of rows [top, bottom) that differ between the two pictures.
int Differences(const Image& a, const Image& b, int top, int bottom) {
  int differ = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < a.width; ++x) differ += a.At(x, y) != b.At(x, y);
  }
  return differ;
}

int WhitePixels(const Image& image, int top, int bottom) {
  int white = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.width; ++x) white += image.At(x, y) == 0xFFFFFFu;
  }
  return white;
}

TEST(Banner, ShowsTheFourLinesAsTheSameFontDrawsThem) {
  DeleteRecord();
  ASSERT_TRUE(SetRecord(L"C:\\qm-e2e\\banner\\"));
  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  HWND main = WaitWindow(updater.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);
  HWND banner = ChildByClass(main, L"QmPicture");
  ASSERT_NE(banner, nullptr);
  const Image shown = Capture(banner);
  ASSERT_EQ(shown.width, 512);
  ASSERT_EQ(shown.height, 185);

  const Image expected = ExpectedBanner(shown.width, shown.height);
  for (const Line& line : kLines) {
    const int top = line.origin.y, bottom = line.origin.y + kBannerFontHeight;
    SCOPED_TRACE(testing::Message() << "line at " << top);
    ASSERT_GT(WhitePixels(expected, top, bottom), 50) << "the face draws no text here";
    EXPECT_EQ(Differences(shown, expected, top, bottom), 0);
  }
  EXPECT_EQ(Differences(shown, expected, 0, shown.height), 0) << "the banner as a whole";

  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
  DeleteRecord();
}

}  // namespace
