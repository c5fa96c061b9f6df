// The four pictures of Zeno's race: the landscape with the Palladium, the runner's frames,
// the foreground he passes behind, and the caption strip. All share one palette.
#include <cmath>

#include "tools/pictures/motifs.h"
#include "tools/pictures/pictures.h"
#include "tools/pictures/rng.h"

namespace pics {

namespace {

enum Race : int {
  kClear = 0,  // black: transparent in the runner and the foreground
  kNavy = 1,
  kSky = 2,
  kPaleSky = 3,
  kSea = 4,
  kMountain = 5,
  kDarkGreen = 6,
  kGreen = 7,
  kStone = 8,
  kMarble = 9,
  kEarth = 10,
  kSand = 11,
  kRed = 12,
  kShadow = 13,
  kUmber = 14,
  kWhite = 15,
};

const RunnerColors kRunner = {kSand, kEarth, kWhite, kStone, kRed, kUmber, kUmber};

// Height of a ridge line made of a few sines, for mountains and hills.
double ridge(double x, double base, double amp, double f, double ph) {
  return base - amp * (0.55 * std::sin(x * f + ph) + 0.3 * std::sin(x * f * 2.3 + ph * 1.7) +
                       0.15 * std::sin(x * f * 5.1 + ph * 0.3));
}

void olive_tree(Canvas& c, int x, int base, double size, Rng& rng) {
  // A twisted trunk, then a canopy of grey-green clumps with dark undersides.
  for (int y = base; y > base - size * 0.9; --y) {
    double t = (base - y) / (size * 0.9);
    double cx = x + 3.0 * std::sin(t * 4.0) + t * 4;
    double half = 3.2 - 1.6 * t;
    for (int xx = static_cast<int>(cx - half); xx <= static_cast<int>(cx + half); ++xx)
      c.put(xx, y, xx > cx + half * 0.3 ? kUmber : kEarth);
  }
  double top = base - size * 0.85;
  thick_line(c, x + 2, base - size * 0.55, x - size * 0.35, top + size * 0.15, 2.4, kUmber);
  thick_line(c, x + 3, base - size * 0.6, x + size * 0.4, top + size * 0.1, 2.2, kUmber);
  for (int k = 0; k < 16; ++k) {
    double ang = rng.unit() * M_PI;
    double r = size * (0.2 + 0.35 * rng.unit());
    double cx = x + 3 + std::cos(ang) * r * 1.4, cy = top + 2 - std::sin(ang) * r * 0.55;
    double rx = size * (0.12 + 0.08 * rng.unit()), ry = rx * 0.6;
    ellipse_fill(c, cx, cy + 1.5, rx, ry, kDarkGreen);
    ellipse_fill(c, cx, cy, rx * 0.9, ry * 0.8, kGreen);
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
      for (int xx = static_cast<int>(cx - rx); xx <= static_cast<int>(cx + rx); ++xx)
        if (c.get(xx, y) == kGreen && ((xx + 2 * y) % 5 == 0)) c.put(xx, y, kStone);
  }
}

void cypress(Canvas& c, int x, int base, int height) {
  for (int y = base - height; y <= base; ++y) {
    double t = static_cast<double>(y - (base - height)) / height;
    double half = 0.5 + 3.2 * std::sin(std::min(1.0, t * 1.15) * M_PI * 0.55);
    for (int xx = static_cast<int>(x - half); xx <= static_cast<int>(x + half); ++xx)
      c.put(xx, y, (xx > x + half * 0.2 || (xx + y) % 3 == 0) ? kDarkGreen : kGreen);
  }
  c.put(x, base + 1, kUmber);
}

void bush(Canvas& c, int x0, int x1, int base, Rng& rng) {
  int w = x1 - x0;
  for (int k = 0; k < 14; ++k) {
    double cx = x0 + 4 + rng.unit() * (w - 8);
    double cy = base - 6 - rng.unit() * (w * 0.6) * std::sin((cx - x0) / w * M_PI);
    double r = 4 + rng.unit() * 4;
    ellipse_fill(c, cx, cy + 1, r, r * 0.8, kDarkGreen);
    ellipse_fill(c, cx - 1, cy - 0.5, r * 0.75, r * 0.6, kGreen);
  }
  ellipse_fill(c, (x0 + x1) / 2.0, base - 2.5, w / 2.0 - 1, 3.5, kDarkGreen);
  for (int k = 0; k < 10; ++k) {
    int fx = x0 + 4 + rng.range(0, w - 8), fy = base - 5 - rng.range(0, 12);
    if (c.get(fx, fy) == kGreen) c.put(fx, fy, kWhite);
  }
}

// A marble stele with a small gable, the kind that stood along Greek roads.
void stele(Canvas& c, int x, int top, int base) {
  bar(c, x - 2, base - 3, x + 12, base, kStone);
  bar(c, x, top + 6, x + 10, base - 4, kMarble);
  bar(c, x + 8, top + 6, x + 10, base - 4, kStone);
  polygon(c, {{x - 1.0, top + 6.5}, {x + 5.5, top + 0.0}, {x + 12.0, top + 6.5}}, kMarble);
  line(c, x - 1, top + 6, x + 11, top + 6, kStone);
  for (int y = top + 12; y < top + 24; y += 3) line(c, x + 2, y, x + 7, y, kStone);
  frame(c, x + 2, top + 28, x + 7, top + 36, kStone);
}

void temple(Canvas& c) {
  const int left = 2, right = 106;
  // Three steps of the platform.
  for (int s = 0; s < 3; ++s) {
    int y0 = 146 + s * 5;
    bar(c, left - 2 - s * 4, y0, right + 2 + s * 4, y0 + 4, kMarble);
    line(c, left - 2 - s * 4, y0 + 4, right + 2 + s * 4, y0 + 4, kStone);
    line(c, left - 2 - s * 4, y0, right + 2 + s * 4, y0, kWhite);
  }
  // The dark cella behind the columns.
  bar(c, left + 4, 82, right - 4, 145, kShadow);
  for (int y = 82; y < 146; ++y)
    for (int x = left + 4; x <= right - 4; ++x)
      if ((x + y) % 2 == 0 && y > 120) c.put(x, y, kUmber);
  // Six fluted columns with capitals.
  for (int k = 0; k < 6; ++k) {
    int cx = left + 8 + k * 18;
    bar(c, cx - 4, 84, cx + 4, 145, kMarble);
    bar(c, cx + 2, 84, cx + 4, 145, kStone);
    line(c, cx - 1, 86, cx - 1, 143, kStone);
    bar(c, cx - 6, 80, cx + 6, 83, kMarble);
    line(c, cx - 6, 83, cx + 6, 83, kStone);
  }
  // Architrave with the name, frieze of triglyphs, cornice and gable.
  bar(c, left - 2, 66, right + 2, 79, kMarble);
  line(c, left - 2, 79, right + 2, 79, kStone);
  text(c, left + 18, 69, "PALLADIUM", kShadow);
  for (int x = left; x <= right; x += 6) bar(c, x, 62, x + 2, 65, kStone);
  bar(c, left - 4, 60, right + 4, 61, kMarble);
  polygon(c, {{left - 5.0, 60.0}, {(left + right) / 2.0, 40.0}, {right + 5.0, 60.0}}, kMarble);
  polygon(c, {{left + 8.0, 58.0}, {(left + right) / 2.0, 45.0}, {right - 8.0, 58.0}}, kStone);
  thick_line(c, left - 5, 60, (left + right) / 2.0, 40, 1.5, kRed);
  thick_line(c, right + 5, 60, (left + right) / 2.0, 40, 1.5, kRed);
  // A shield and spear in the gable: Pallas Athena's sign.
  disc(c, (left + right) / 2.0, 53, 3.5, kEarth);
  disc(c, (left + right) / 2.0, 53, 1.5, kSand);
  c.put((left + right) / 2, 39, kRed);
}

// The whole landscape; `fore` receives the objects that stand in front of the path.
void landscape(Canvas& scene, Canvas& fore) {
  Rng rng(1905);
  // Sky: pale at the horizon, deeper above, with a low sun and two long clouds.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) {
      int level = std::clamp((y - 20) * 16 / 80, 0, 16);
      scene.put(x, y, dither(kSky, kPaleSky, level, x, y));
    }
  disc(scene, 262, 42, 11, kPaleSky);
  disc(scene, 262, 42, 8, kWhite);
  for (auto [cx, cy, rx] : {std::array<double, 3>{200, 34, 30}, {110, 26, 24}, {300, 62, 18}}) {
    ellipse_fill(scene, cx, cy, rx, 3.2, kPaleSky);
    ellipse_fill(scene, cx - rx * 0.2, cy - 1, rx * 0.6, 2.2, kWhite);
  }
  // Far mountains, the sea, then the green hills.
  for (int x = 0; x < 320; ++x) {
    int top = static_cast<int>(ridge(x, 96, 14, 0.035, 1.0));
    for (int y = top; y < 125; ++y) scene.put(x, y, dither(kMountain, kSky, 4, x, y));
    for (int y = top; y < top + 2; ++y) scene.put(x, y, kMountain);
  }
  for (int y = 110; y < 125; ++y)
    for (int x = 150; x < 320; ++x) {
      int edge = static_cast<int>(ridge(x, 112, 4, 0.05, 0.3));
      if (y >= edge) scene.put(x, y, kSea);
    }
  // Short glints of sun on the water.
  for (int k = 0; k < 40; ++k) {
    int x = rng.range(150, 316), y = rng.range(111, 123);
    if (scene.get(x, y) == kSea) line(scene, x, y, x + rng.range(1, 3), y, kPaleSky);
  }
  for (int x = 0; x < 320; ++x) {
    int top = static_cast<int>(ridge(x, 128, 9, 0.022, 2.2));
    for (int y = top; y < 200; ++y)
      scene.put(x, y, dither(kGreen, kDarkGreen, std::clamp((y - top) / 3, 0, 5), x, y));
  }
  // A small temple far off on the hills.
  {
    int hx = 168, top = static_cast<int>(ridge(hx, 128, 9, 0.022, 2.2));
    bar(scene, hx - 9, top - 2, hx + 9, top, kStone);
    for (int k = 0; k < 5; ++k)
      bar(scene, hx - 7 + k * 3, top - 9, hx - 7 + k * 3, top - 3, kMarble);
    bar(scene, hx - 9, top - 11, hx + 9, top - 10, kMarble);
    polygon(scene, {{hx - 10.0, top - 11.0}, {hx + 0.5, top - 15.0}, {hx + 11.0, top - 11.0}},
            kMarble);
  }
  // Cypresses and olive groves on the hills.
  for (int k = 0; k < 9; ++k) {
    int x = 120 + k * 23 + rng.range(-6, 6);
    int base = static_cast<int>(ridge(x, 128, 9, 0.022, 2.2)) + rng.range(4, 10);
    cypress(scene, x, base, rng.range(12, 22));
  }
  for (int k = 0; k < 14; ++k) {
    double x = 112 + rng.unit() * 200, y = 136 + rng.unit() * 18;
    ellipse_fill(scene, x, y + 1, 4, 2.4, kDarkGreen);
    ellipse_fill(scene, x - 0.5, y, 3, 1.8, kGreen);
  }
  // The meadow in front of the temple and the sandy road the runner takes.
  for (int y = 160; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int edge = 174 + static_cast<int>(1.5 * std::sin(x * 0.09));
      if (y >= edge && y <= 194 + static_cast<int>(1.2 * std::sin(x * 0.05 + 1))) {
        int v = kSand;
        if (y <= edge + 1)
          v = kEarth;
        else if ((x * 13 + y * 7) % 23 == 0)
          v = kEarth;
        else if ((x * 5 + y * 11) % 29 == 0)
          v = kWhite;
        scene.put(x, y, v);
      } else if (y > edge) {
        scene.put(x, y, dither(kEarth, kDarkGreen, 6, x, y));
      } else if ((x * 3 + y * 5) % 17 == 0) {
        scene.put(x, y, kDarkGreen);
      }
    }
  temple(scene);
  // Foreground: an olive tree, a roadside stele and a bush, in front of the road.
  Canvas front(320, 200, kClear);
  front.pal = scene.pal;
  Rng frng(77);
  olive_tree(front, 222, 190, 70, frng);
  stele(front, 184, 136, 189);
  bush(front, 108, 136, 192, frng);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int v = front.get(x, y);
      if (v != kClear) scene.put(x, y, v);
    }
  fore = front;
}

}  // namespace

const Palette& race_palette() {
  static const Palette p = {{{0x00, 0x00, 0x00},
                             {0x00, 0x00, 0x55},
                             {0x55, 0xAA, 0xFF},
                             {0xAA, 0xFF, 0xFF},
                             {0x00, 0x55, 0xAA},
                             {0x55, 0x55, 0xAA},
                             {0x00, 0x55, 0x00},
                             {0x55, 0xAA, 0x00},
                             {0xAA, 0xAA, 0xAA},
                             {0xFF, 0xFF, 0xAA},
                             {0xAA, 0x55, 0x00},
                             {0xFF, 0xAA, 0x55},
                             {0xAA, 0x00, 0x00},
                             {0x55, 0x55, 0x55},
                             {0x55, 0x00, 0x00},
                             {0xFF, 0xFF, 0xFF}}};
  return p;
}

Canvas draw_palad3() {
  Canvas scene(320, 200, kSky), fore(320, 200, kClear);
  scene.pal = race_palette();
  landscape(scene, fore);
  return scene;
}

Canvas draw_tree5() {
  Canvas scene(320, 200, kSky), fore(320, 200, kClear);
  scene.pal = race_palette();
  landscape(scene, fore);
  fore.pal = race_palette();
  return fore;
}

Canvas draw_greek() {
  Canvas c(320, 50, kClear);
  c.pal = race_palette();
  for (int k = 0; k < 7; ++k) runner(c, 10 + 45 * k, 3, k, kRunner);
  return c;
}

Canvas draw_bar2() {
  Canvas c(320, 16, kNavy);
  c.pal = race_palette();
  bar(c, 0, 0, 319, 0, kMountain);
  bar(c, 0, 15, 319, 15, kSand);
  // A Greek key along the right end, where no caption reaches.
  for (int k = 0; k < 4; ++k) {
    int x = 282 + k * 9;
    polyline(c,
             {{x + 0.5, 12.5},
              {x + 0.5, 3.5},
              {x + 7.5, 3.5},
              {x + 7.5, 10.5},
              {x + 3.5, 10.5},
              {x + 3.5, 6.5},
              {x + 5.5, 6.5}},
             1.0, kMountain);
    line(c, x, 12, x + 9, 12, kMountain);
  }
  return c;
}

}  // namespace pics
