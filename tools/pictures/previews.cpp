// Mock-ups of each screen with its pictures in place and what the program draws around them
// (captions, highlight box, dots, attractor), so the composition can be judged as shown.
#include <cmath>

#include "tools/pictures/menu_layout.h"
#include "tools/pictures/pictures.h"
#include "tools/pictures/png_out.h"

namespace pics {

namespace {

void save(const std::string& dir, const std::string& name, const Canvas& c) {
  write_png(dir + "/" + name + ".png", c);
}

void menu(const std::string& dir) {
  Canvas s(640, 350, 0);
  blit(s, draw_menu2(), 0, 0, kMenuWidth, kMenuHeight, kMenuX, kMenuY);
  text(s, 75, 340, "Use Right and Left Arrows followed by Enter or Esc", 15);
  // Tiles 0 and 4 are both shown highlighted. Their boxes are relative to the menu picture, so the
  // picture's screen offset is added, and the frame starts one pixel inside the tile.
  for (int t : {0, 4}) {
    TileRect b = tile_box(t);
    frame(s, b.x0 + kMenuX + 1, b.y0 + kMenuY + 1, b.x1 + kMenuX - 1, b.y1 + kMenuY - 1, 15, 3);
  }
  save(dir, "menu", s);
}

void boards(const std::string& dir) {
  // Entry 0 is a filler so that board numbers 1 to 5 index the captions directly.
  static const char* caps[] = {"",
                               "    Press Enter to Continue",
                               "    Press Enter to Continue",
                               "     Press Enter to Continue",
                               "     Press Enter to Continue",
                               "     Press Enter to Continue"};
  for (int n = 1; n <= 5; ++n) {
    Canvas s(640, 480, 0);
    Canvas b = draw_board(n);
    blit(s, b, 0, 0, b.w, b.h, 0, 10);
    text(s, 100, 460, caps[n], 15);
    save(dir, "board" + std::to_string(n), s);
  }
}

void title(const std::string& dir) {
  Canvas s(640, 480, 0);
  const Pattern fill3 = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
  bar_pattern(s, 0, 0, 639, 479, fill3, 2, 0);
  text(s, 215, 63, "Tessellon", 15, 3);
  text(s, 5, 429, "Cyclorama", 15, 3);
  text(s, 65, 470, " Ver 1.1  (c) the Tessellon makers", 15);
  Canvas l = draw_lumia();
  blit(s, l, 0, 0, l.w, l.h, 215, 175);
  // The attractor exactly as the title screen computes it, in 32-bit floats.
  float a = 0.7f, b = 0.9998f, c = 2 - a * 2;
  float xmin = -24, xmax = 24, ymin = -24, ymax = 24;
  float x = 0, y = 12.1f, w = a * x + c * x * x / (x * x + 1);
  // Each round needs the old x after x has changed, so z keeps it for the new y. Points up to n =
  // 100 are computed but not plotted, which leaves out the orbit's start. Subtracting ymin moves
  // the plot 24 rows down: the point (0, 0) lands at column 320, row 480 - 240 + 24 = 264.
  for (int n = 0; n < 2000; ++n) {
    if (n > 100) {
      float xp = (x - xmin) * (640.0f / (xmax - xmin));
      float yp = (y - ymin) * (480.0f / (ymax - ymin));
      s.put(static_cast<int>(xp), 480 - static_cast<int>(yp) - static_cast<int>(ymin), 15);
    }
    float z = x;
    x = b * y + w;
    float u = x * x;
    w = a * x + c * u / (u + 1);
    y = w - z;
  }
  save(dir, "title", s);
  // Only palette entry 1 changes in the copy; the pixels keep their numbers, so whatever was drawn
  // in colour 1 turns red.
  Canvas red = s;
  red.pal[1] = {0xAA, 0x00, 0x00};
  save(dir, "title_red", red);
}

// The three pictures build on one canvas, so their order matters: eye3 goes over eye2, then eye2
// over eye3 again. The two have different corners, and any part of eye3 that the last eye2 does
// not cover stays visible. The red palette is set on a copy, so the last picture has the normal
// colours.
void farewell(const std::string& dir) {
  Canvas s(640, 480, 15);
  auto put = [&](const Canvas& p, int x, int y) { blit(s, p, 0, 0, p.w, p.h, x, y); };
  put(draw_here(), 100, 50);
  put(draw_hair2(), 215, 175);
  put(draw_eye2(), 269, 278);
  save(dir, "farewell_open", s);
  put(draw_eye3(), 268, 276);
  Canvas red = s;
  red.pal[9] = {0xAA, 0x00, 0x00};
  save(dir, "farewell_shut_red", red);
  put(draw_eye2(), 269, 278);
  save(dir, "farewell_open_again", s);
}

void race(const std::string& dir) {
  Canvas scene = draw_palad3(), man = draw_greek(), tree = draw_tree5(), strip = draw_bar2();
  for (int shot = 0; shot < 4; ++shot) {
    static const int xs[] = {285, 216, 186, 111};
    static const char* caps[] = {"Zeno crosses 1/2 the Palladium", "Zeno crosses 1/2 the Palladium",
                                 "Zeno crosses 1/2 the Palladium",
                                 "He goes 1/2 the remaining distance"};
    // A fresh copy of the landscape for each shot, so no earlier runner or caption remains.
    Canvas s = scene;
    blit(s, strip, 0, 0, 320, 16, 0, 0);
    // Captions land on every second row, as the 640 x 200 library writes into the 320 x 200
    // screen.
    Canvas cap(320, 8, 0);
    text(cap, 1, 0, caps[shot], 15);
    // Caption rows 0 to 7 go to screen rows 2, 4, ... 16. Only lit pixels are copied, so the strip
    // shows between them.
    for (int yy = 0; yy < 8; ++yy)
      for (int xx = 0; xx < 320; ++xx)
        if (cap.get(xx, yy)) s.put(xx, 2 * (1 + yy), 15);
    int x = xs[shot], frame_no = shot % 7;
    // Frames stand 45 columns apart from column 10, as draw_greek lays them out: shot 2 reads from
    // column 100. The final 0 keeps the runner's black background from covering the scene.
    blit(s, man, 10 + 45 * frame_no, 3, 25, 45, x, 140, 0);
    // The same rectangle of the foreground goes over the runner, so it must come after him. At x =
    // 186, for example, he passes behind the stele.
    blit(s, tree, x, 140, 25, 45, x, 140, 0);
    save(dir, "race" + std::to_string(shot), s);
  }
}

void golden(const std::string& dir) {
  Canvas s(640, 480, 0);
  Canvas p = draw_boxes2();
  // The bar comes before the heading, which is written on top of it.
  bar(s, 0, 0, 640, 20, 9);
  text(s, 0, 10, "Connect the corresponding points on each rectangle to form a spiral", 15);
  text(s, 100, 470, "Press Enter to Continue", 15);
  blit(s, p, 0, 0, p.w, p.h, 0, 30);
  save(dir, "golden", s);
}

void puzzle(const std::string& dir) {
  Canvas s(640, 350, 6);
  const Pattern hatch = {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01};
  bar_pattern(s, 0, 26, 639, 227, hatch, 2, 0);
  Canvas p = draw_letter2();
  // sx is the piece's left column in the strip; x1 and x2 are its first and last screen columns,
  // both included. The first piece is 103 - 50 + 1 = 54 wide and so takes strip columns 10 to 63,
  // matching kPieces in puzzle.cpp. Changing a cut there means changing it here.
  struct Copy {
    int sx, x1, x2;
  };
  static const Copy pieces[] = {{10, 50, 103},   {64, 150, 200},  {115, 250, 300},
                                {168, 350, 397}, {216, 447, 500}, {275, 550, 590}};
  for (const auto& q : pieces) blit(s, p, q.sx, 14, q.x2 - q.x1 + 1, 51, q.x1, 50);
  text(s, 26, 300, "Please draw the next symbol (?) on a sheet of paper and press Enter", 15);
  // Makes colour 0 look like the background colour 6 in both saved pictures, without touching a
  // pixel.
  s.pal[0] = s.pal[6];
  save(dir, "puzzle_question", s);
  // The answer, 49 columns wide, starts where the 41-column question mark card did and covers it
  // completely.
  blit(s, p, 317, 14, 49, 51, 550, 50);
  save(dir, "puzzle_answer", s);
}

}  // namespace

// Each function starts from its own canvas, so the calls do not depend on their order.
void write_previews(const std::string& dir) {
  menu(dir);
  boards(dir);
  title(dir);
  farewell(dir);
  race(dir);
  golden(dir);
  puzzle(dir);
}

}  // namespace pics
