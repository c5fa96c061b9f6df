// The graphics library the program draws with: drivers and modes, colours and palette, line,
// fill and text settings, primitives and images, all over the emulated card. It keeps its own
// state (driver, geometry, colours, settings, current position) in the machine, so a machine
// reset starts it afresh.
#pragma once

#include <cstdint>

namespace graphics {

// Drivers and modes handed to initgraph.
constexpr int16_t EGA = 3;
constexpr int16_t VGA = 9;
constexpr int16_t EGAHI = 1;  // 640 x 350 x 16, two pages
constexpr int16_t VGALO = 0;  // 640 x 200 x 16, 80-byte lines
constexpr int16_t VGAHI = 2;  // 640 x 480 x 16

constexpr int SOLID_FILL = 1;
constexpr int USER_FILL = 12;
constexpr int SOLID_LINE = 0;
constexpr int NORM_WIDTH = 1;
constexpr int THICK_WIDTH = 3;
constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;
constexpr int DEFAULT_FONT = 0;
constexpr int HORIZ_DIR = 0;

// Sets the BIOS mode of driver/mode, clears the screen and restores every library default:
// colour 15, background 0, solid fill in 15, solid 1-pixel lines, copy mode, the 8x8 font at
// size 1, position (0, 0), the standard palette. A null driver or mode counts as VGA/VGAHI.
void initgraph(int16_t* driver, int16_t* mode, const char* path);
void closegraph();  // back to text mode 0x03
int graphresult();
int getmaxx();
int getmaxy();

void setcolor(int color);
int getcolor();
void setbkcolor(int color);  // palette register 0 shows EGA colour `color` of the standard set
void setpalette(int index, int egacolor);
void setlinestyle(int style, unsigned pattern, int thickness);
void setwritemode(int mode);
void setfillstyle(int pattern, int color);
void setfillpattern(const char* pattern8, int color);
void settextstyle(int font, int direction, int size);

void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);
void moveto(int x, int y);
void lineto(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void circle(int x, int y, int radius);
void floodfill(int x, int y, int border);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

}  // namespace graphics
