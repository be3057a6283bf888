// The display-scale rule of the window layer: figures designed at 96 dpi, each scaled on its own
// and rounded to the nearest pixel, halves away from zero, exactly as designed at 96 dpi.
#include <gtest/gtest.h>

#include "ui/toolkit/scale.h"

namespace {

TEST(ScaleToDpi, RoundsToTheNearestPixelWithHalvesAwayFromZero) {
  const struct {
    int value;
    int dpi;
    int scaled;
  } cases[] = {
      {534, 96, 534},       {-12, 96, -12},  {0, 144, 0},      // as designed at 96 dpi
      {534, 144, 801},      {272, 192, 544}, {-12, 144, -18},  // whole multiples
      {175, 144, 263},      {113, 144, 170}, {-17, 144, -26},  // halves, either sign
      {33, 120, 41},        {89, 120, 111},  {-13, 120, -16},  // quarters round to the nearer
      {1, 72, 1},           {1, 47, 0},      {-1, 72, -1},     // below 96 dpi
      {32767, 480, 163835},                                    // no overflow on the way
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ScaleToDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi << " dpi";
  }
}

}  // namespace
