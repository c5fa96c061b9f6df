// The farewell screen's pictures on white: a parting banner, and a face whose eyes are cut
// out of two drawings of the same face, open and shut, so that the eye pictures laid over
// the face at their places make it blink. Parts in colour 9 flash blue and red.
#include <cmath>

#include "tools/pictures/pictures.h"

namespace pics {

namespace {

// Places on the screen, as the farewell screen shows them.
constexpr int kFaceX = 215, kFaceY = 175;
constexpr int kEye2X = 269, kEye2Y = 278, kEye2W = 112, kEye2H = 30;
constexpr int kEye3X = 268, kEye3Y = 276, kEye3W = 128, kEye3H = 32;
constexpr int kFaceW = 208, kFaceH = 290;

// Pink skin as a mix of white and light red; shaded towards the face's edge.
int skin(int x, int y, double edge) {
  int level = 6 + static_cast<int>(edge * 6);
  return dither(15, 12, std::clamp(level, 0, 16), x, y);
}

Canvas face(bool open) {
  Canvas c(kFaceW, kFaceH, 15);
  const double cx = 105, cy = 128;
  // Hair behind the head, falling straight to the shoulders with rounded ends.
  ellipse_fill(c, cx, cy - 14, 94, 108, 6);
  bar(c, static_cast<int>(cx - 94), static_cast<int>(cy - 14), static_cast<int>(cx + 93), 214, 6);
  ellipse_fill(c, cx - 78, 214, 16, 14, 6);
  ellipse_fill(c, cx + 78, 214, 16, 14, 6);
  bar(c, static_cast<int>(cx - 78), 214, static_cast<int>(cx + 78), 226, 6);
  for (int k = 0; k < 7; ++k) {
    double x = cx - 84 + k * 5;
    thick_line(c, x, cy, x + 1, 222, 1.0, 4);
    thick_line(c, 2 * cx - x, cy, 2 * cx - x - 1, 222, 1.0, 4);
  }
  // Shade the hair darker towards its outer edge, for some roundness.
  for (int y = 0; y < kFaceH; ++y)
    for (int x = 0; x < kFaceW; ++x) {
      if (c.get(x, y) != 6) continue;
      double u = (x + 0.5 - cx) / 94, v = (y + 0.5 - (cy - 14)) / 108;
      double d = y < cy - 14 ? std::sqrt(u * u + v * v) : std::fabs(u);
      c.put(x, y, dither(6, 4, std::clamp(static_cast<int>((d - 0.8) * 40), 0, 8), x, y));
    }
  // Neck and shoulders with a collar.
  for (int y = 200; y < 250; ++y)
    for (int x = static_cast<int>(cx - 19); x <= static_cast<int>(cx + 19); ++x)
      c.put(x, y, skin(x, y, std::fabs(x - cx) / 19.0 * 0.8 + 0.3));
  ellipse_fill(c, cx, 288, 100, 50, 1);
  polygon(c,
          {{cx - 22, 240.0},
           {cx, 262.0},
           {cx + 22, 240.0},
           {cx + 32, 250.0},
           {cx, 280.0},
           {cx - 32, 250.0}},
          15);
  // The bow tie flashes with colour 9.
  polygon(c, {{cx - 24, 256.0}, {cx - 3, 264.0}, {cx - 24, 274.0}}, 9);
  polygon(c, {{cx + 24, 256.0}, {cx + 3, 264.0}, {cx + 24, 274.0}}, 9);
  disc(c, cx, 265, 4.5, 9);
  // Ears, then the face.
  for (int s : {-1, 1}) {
    ellipse_fill(c, cx + s * 70, cy + 10, 9, 15, 12);
    ellipse_fill(c, cx + s * 71, cy + 10, 5, 10, 4);
    ellipse_fill(c, cx + s * 70.5, cy + 10, 5, 10, 12);
    disc(c, cx + s * 72, cy + 30, 3.5, 9);  // earrings
  }
  for (int y = 0; y < kFaceH; ++y)
    for (int x = 0; x < kFaceW; ++x) {
      double u = (x + 0.5 - cx) / 70, v = (y + 0.5 - cy) / 88;
      double d = u * u + v * v;
      if (d <= 1.0) c.put(x, y, skin(x, y, std::max(0.0, d - 0.55) * 2.2));
    }
  // Fringe: a row of rounded locks over the brow, with darker partings.
  ellipse_fill(c, cx, cy - 76, 74, 34, 6);
  for (int k = 0; k < 7; ++k) ellipse_fill(c, cx - 60 + k * 20, cy - 62, 13, 12, 6);
  for (int k = 0; k < 6; ++k) {
    double x = cx - 50 + k * 20;
    thick_line(c, x, cy - 92, x + (x - cx) * 0.12, cy - 56, 1.2, 4);
  }
  // A bow in the hair, in colour 9.
  polygon(c, {{cx + 50, 26.0}, {cx + 34, 14.0}, {cx + 36, 40.0}}, 9);
  polygon(c, {{cx + 50, 26.0}, {cx + 66, 14.0}, {cx + 64, 40.0}}, 9);
  disc(c, cx + 50, 26, 4.5, 9);
  disc(c, cx + 50, 26, 2.0, 1);
  // Brows (outside the blinking area, the same in both drawings).
  for (int s : {-1, 1}) arc(c, cx + s * 26, cy - 12, 22, -M_PI * 0.78, -M_PI * 0.22, 2.6, 6);
  // Eyes, inside the eye pictures' area.
  for (int s : {-1, 1}) {
    double ex = cx + s * 26, ey = cy - 10;
    if (open) {
      ellipse_fill(c, ex, ey, 17, 10, 0);
      ellipse_fill(c, ex, ey, 15.5, 8.5, 15);
      disc(c, ex + s * 1.5, ey, 7.5, 1);
      disc(c, ex + s * 1.5, ey, 6.0, 3);
      disc(c, ex + s * 1.5, ey, 3.2, 0);
      disc(c, ex + s * 1.5 - 2.5, ey - 2.5, 1.5, 15);
      for (int k = 0; k < 4; ++k) {
        double a = M_PI * (1.15 + 0.23 * k);
        double lx = ex + 17 * std::cos(a), ly = ey + 10 * std::sin(a);
        thick_line(c, lx, ly, lx + 3 * std::cos(a), ly - 4, 1.2, 0);
      }
    } else {
      arc(c, ex, ey - 8, 16, M_PI * 0.12, M_PI * 0.88, 2.0, 0);
      for (int k = 0; k < 4; ++k) {
        double a = M_PI * (0.26 + 0.16 * k);
        double lx = ex + 16 * std::cos(a), ly = ey - 8 + 16 * std::sin(a);
        thick_line(c, lx, ly, lx + 2 * std::cos(a), ly + 3, 1.2, 0);
      }
    }
  }
  // Nose, cheeks and smile.
  polyline(c, {{cx + 3, cy + 22}, {cx + 7, cy + 39}, {cx + 1, cy + 42}}, 2.0, 12);
  for (int s : {-1, 1}) ellipse_fill(c, cx + s * 42, cy + 44, 11, 6, 12);
  arc(c, cx, cy + 42, 28, M_PI * 0.2, M_PI * 0.8, 3.0, 4);
  arc(c, cx, cy + 46, 22, M_PI * 0.32, M_PI * 0.68, 2.0, 12);
  return c;
}

}  // namespace

Canvas draw_hair2() {
  return face(true);
}

Canvas draw_eye2() {
  return crop(face(true), kEye2X - kFaceX, kEye2Y - kFaceY, kEye2W, kEye2H);
}

Canvas draw_eye3() {
  return crop(face(false), kEye3X - kFaceX, kEye3Y - kFaceY, kEye3W, kEye3H);
}

Canvas draw_here() {
  const int w = 432;
  const double r = w - 8;  // right end of the ribbon
  Canvas c(w, 120, 15);
  // A ribbon banner in the flashing colour with folded ends behind it.
  polygon(c, {{8.0, 22.0}, {58.0, 22.0}, {58.0, 70.0}, {8.0, 70.0}, {26.0, 46.0}}, 1);
  polygon(c, {{r, 22.0}, {r - 50, 22.0}, {r - 50, 70.0}, {r, 70.0}, {r - 18, 46.0}}, 1);
  polygon(c, {{42.0, 12.0}, {w - 42.0, 12.0}, {w - 42.0, 62.0}, {42.0, 62.0}}, 9);
  polygon(c, {{42.0, 62.0}, {58.0, 62.0}, {58.0, 70.0}}, 0);
  polygon(c, {{w - 42.0, 62.0}, {w - 58.0, 62.0}, {w - 58.0, 70.0}}, 0);
  line(c, 42, 15, w - 43, 15, 15);
  line(c, 42, 58, w - 43, 58, 15);
  text_smooth(c, (w - text_width("Goodbye!", 4)) / 2 + 2, 23, "Goodbye!", {1, 1, 1, 1, 1, 1, 1, 1},
              4);
  text_smooth(c, (w - text_width("Goodbye!", 4)) / 2, 21, "Goodbye!",
              {15, 15, 15, 15, 15, 15, 15, 15}, 4);
  text_centered(c, w / 2, 82, "Thank you for reading", 1, 2);
  text_centered(c, w / 2, 104, "Tessellon  -  a picture book of mathematical iteration", 8);
  return c;
}

}  // namespace pics
