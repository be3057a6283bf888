// Draws the updater's application icon, a cream "Q" whose tail is a quill, on a moor-green
// rounded square, and writes it as a Windows .ico with 16, 32 and 48 pixel 32-bit images.
//
//   c++ -std=c++20 -O2 tools/icongen/icongen.cpp -o icongen && ./icongen resources/quillmoor.ico
//
// The drawing is a handful of shapes in a 48-unit square, sampled 8 x 8 times per pixel; only
// integer colour arithmetic and sqrt (exactly rounded) touch the output, so the same source gives
// the same bytes on every host. The committed icon is this program's output, and a release check
// regenerates it to prove that.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr double kDesign = 48.0;  // the drawing's coordinate square
constexpr int kSamples = 8;       // per pixel and axis
constexpr int kSizes[] = {16, 32, 48};

struct Rgb {
  int r, g, b;
};
constexpr Rgb kMoorTop{78, 128, 82};
constexpr Rgb kMoorBottom{34, 74, 48};
constexpr Rgb kCream{244, 236, 212};
constexpr Rgb kShaft{52, 92, 60};

// Background: the whole square with rounded corners.
constexpr double kCorner = 9.0;
bool InBackground(double x, double y) {
  const double cx = std::fmin(std::fmax(x, kCorner), kDesign - kCorner);
  const double cy = std::fmin(std::fmax(y, kCorner), kDesign - kCorner);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kCorner * kCorner;
}

// The bowl of the Q: a ring left of centre and a little high, leaving room for the quill.
constexpr double kRingX = 21.5, kRingY = 21.0, kRingOuter = 15.5, kRingInner = 9.5;
bool InRing(double x, double y) {
  const double d2 = (x - kRingX) * (x - kRingX) + (y - kRingY) * (y - kRingY);
  return d2 <= kRingOuter * kRingOuter && d2 >= kRingInner * kRingInner;
}

// The tail: a quill's vane laid along the diagonal from inside the bowl to the lower right
// corner, widest just outside the bowl and ending in a point, the nib.
constexpr double kQuillX0 = 24.0, kQuillY0 = 23.5, kQuillX1 = 45.5, kQuillY1 = 46.0;
constexpr double kVaneHalfWidth = 5.4, kShaftHalfWidth = 0.5, kWidest = 0.45;

struct AxisPoint {
  double t;  // 0 at the feather's top, 1 at the nib
  double v;  // distance from the shaft
};
AxisPoint OnQuillAxis(double x, double y) {
  const double dx = kQuillX1 - kQuillX0, dy = kQuillY1 - kQuillY0;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double px = x - kQuillX0, py = y - kQuillY0;
  return {(px * dx + py * dy) / (length * length), std::fabs(px * dy - py * dx) / length};
}
double VaneHalfWidth(double t) {
  if (t <= 0.0 || t >= 1.0) return 0.0;
  // Rounded on the way up to its widest, then tapering straight to the nib.
  return t < kWidest ? kVaneHalfWidth * std::sqrt(t / kWidest)
                     : kVaneHalfWidth * (1.0 - t) / (1.0 - kWidest);
}
bool InVane(double x, double y) {
  const AxisPoint a = OnQuillAxis(x, y);
  return a.v <= VaneHalfWidth(a.t);
}
bool InShaft(double x, double y) {
  const AxisPoint a = OnQuillAxis(x, y);
  return a.t > 0.08 && a.t < 0.9 && a.v <= kShaftHalfWidth;
}

Rgb Background(double y) {
  // Vertical gradient, in whole sixteenths of the height so that it is integer arithmetic.
  const int step = static_cast<int>(y / kDesign * 16.0);
  auto mix = [step](int top, int bottom) { return top + (bottom - top) * step / 16; };
  return {mix(kMoorTop.r, kMoorBottom.r), mix(kMoorTop.g, kMoorBottom.g),
          mix(kMoorTop.b, kMoorBottom.b)};
}

struct Pixel {
  std::uint8_t b, g, r, a;  // the .ico's byte order
};

// One image, top row first, straight (not premultiplied) alpha.
std::vector<Pixel> Render(int size) {
  std::vector<Pixel> pixels;
  const double unit = kDesign / size / kSamples;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int covered = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = ((px * kSamples + sx) + 0.5) * unit;
          const double y = ((py * kSamples + sy) + 0.5) * unit;
          if (!InBackground(x, y)) continue;
          Rgb c = Background(y);
          if (InRing(x, y) || InVane(x, y)) c = kCream;
          if (InShaft(x, y)) c = kShaft;
          ++covered;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      constexpr int kAll = kSamples * kSamples;
      auto average = [covered](int sum) {
        return static_cast<std::uint8_t>(covered ? (sum + covered / 2) / covered : 0);
      };
      pixels.push_back({average(b), average(g), average(r),
                        static_cast<std::uint8_t>((covered * 255 + kAll / 2) / kAll)});
    }
  }
  return pixels;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An icon image: BITMAPINFOHEADER with doubled height, the colour rows bottom-up, then the
// 1-bit AND mask (set where fully transparent) for systems that ignore the alpha channel.
std::vector<std::uint8_t> IconImage(int size) {
  const std::vector<Pixel> pixels = Render(size);
  const int mask_row = (size + 31) / 32 * 4;
  std::vector<std::uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(size * 2));
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, 0);   // BI_RGB
  Put32(out, static_cast<std::uint32_t>(size * size * 4 + mask_row * size));
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution, palette
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Pixel& p = pixels[static_cast<std::size_t>(y * size + x)];
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < size; ++x) {
      if (pixels[static_cast<std::size_t>(y * size + x)].a == 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> IconFile() {
  constexpr int kCount = sizeof kSizes / sizeof kSizes[0];
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : kSizes) images.push_back(IconImage(size));

  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, kCount);
  std::uint32_t offset = 6 + 16 * kCount;
  for (int i = 0; i < kCount; ++i) {
    out.push_back(static_cast<std::uint8_t>(kSizes[i]));
    out.push_back(static_cast<std::uint8_t>(kSizes[i]));
    out.push_back(0);  // colours: not palettised
    out.push_back(0);  // reserved
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen OUTPUT.ico\n");
    return 2;
  }
  const std::vector<std::uint8_t> icon = IconFile();
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "icongen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
