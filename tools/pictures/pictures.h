// The pictures of the book, each drawn by one function; book() lists them in the order of
// book.tsv.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/pictures/canvas.h"

namespace pics {

Canvas draw_dots1();
Canvas draw_menu2();
Canvas draw_board(int n);  // 1..5
Canvas draw_lumia();
Canvas draw_here();
Canvas draw_hair2();
Canvas draw_eye2();
Canvas draw_eye3();
Canvas draw_palad3();
Canvas draw_greek();
Canvas draw_tree5();
Canvas draw_bar2();
Canvas draw_boxes2();
Canvas draw_letter2();

// The palette of the race's four pictures (components 0x00, 0x55, 0xAA, 0xFF only).
const Palette& race_palette();

struct Picture {
  std::string entry;   // the name the program looks up
  std::string stem;    // file name of the drawn PNG, without ".png"
  std::string screen;  // the screen size its PCX header names
  std::function<Canvas()> draw;
};

const std::vector<Picture>& book();

// Screen mock-ups of the pictures in place, for looking at, not for the library.
void write_previews(const std::string& dir);

}  // namespace pics
