// The banner's four lines, letter for letter: the picture the main window shows against the same
// lines drawn here, in the same face and height, at the same places, over the same gradient.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/win32/updater.h"

namespace {

using namespace win32_test;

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
  DeleteSetting();
  ASSERT_TRUE(SetSetting(L"C:\\qm-e2e\\banner\\"));
  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  HWND main = WaitWindow(updater.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);
  HWND banner = ChildByClass(main, kPictureClass);
  ASSERT_NE(banner, nullptr);
  const Image shown = Capture(banner);
  ASSERT_EQ(shown.width, 512);
  ASSERT_EQ(shown.height, 185);

  const Image expected = ExpectedBanner(kDesignDpi);
  for (const BannerLine& line : kBannerLines) {
    const int top = line.origin.y, bottom = line.origin.y + kBannerFontHeight;
    SCOPED_TRACE(testing::Message() << "line at " << top);
    ASSERT_GT(WhitePixels(expected, top, bottom), 50) << "the face draws no text here";
    EXPECT_EQ(Differences(shown, expected, top, bottom), 0);
  }
  EXPECT_EQ(Differences(shown, expected, 0, shown.height), 0) << "the banner as a whole";

  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
  DeleteSetting();
}

}  // namespace
