// The services a DOS program of this book calls: the graphics library, the BIOS keyboard,
// clock and video services, the speaker ports and the C runtime of the day.
//
// They live in namespace dos so that program and kit code never picks up the host C
// library's rand, time or exit by accident: program code names them through the
// using-declarations of shell/program.h.
#pragma once

#include <cstdint>
#include <cstdlib>

// The host's RAND_MAX macro would hide the runtime's constant below; <cstdlib> is taken in
// first so that a later include cannot bring the macro back.
#undef RAND_MAX

namespace dos {

// ---- graphics library -------------------------------------------------------------------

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

// ---- BIOS and hardware -------------------------------------------------------------------

// bioskey(0): wait for a key word (scan code * 256 + character); bioskey(1): the waiting
// word without taking it, or 0; bioskey(2): shift state.
int bioskey(int cmd);
int kbhit();
int getch();  // character code; an extended key gives 0, then its scan code on the next call

// biostime(0, 0): the tick count of the day; biostime(1, t) sets it.
int32_t biostime(int cmd, int32_t newtime);

union REGS {
  struct {
    uint16_t ax, bx, cx, dx, si, di, cflag, flags;
  } x;
  struct {
    uint8_t al, ah, bl, bh, cl, ch, dl, dh;
  } h;
};
// Video BIOS (0x10): AH=0x00 set mode AL; AH=0x0F get mode; AX=0x1010 set DAC register BX to
// DH, CH, CL (red, green, blue, 6 bits each). Returns AX.
int int86(int intno, REGS* in, REGS* out);

unsigned char inportb(unsigned port);
void outportb(unsigned port, unsigned char value);

using interrupt_handler = void (*)();
interrupt_handler getvect(int intno);
void setvect(int intno, interrupt_handler handler);
void disable();
void enable();

// ---- runtime -------------------------------------------------------------------------------

using time_t = int32_t;
time_t time(time_t* t);  // seconds since 1970 of the machine's calendar
void srand(unsigned seed);
int rand();  // 0 .. 32767
constexpr int RAND_MAX = 32767;
char* itoa(int value, char* buffer, int radix);
double pow(double x, double y);
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* farmalloc(unsigned long bytes);
void farfree(void* block);
[[noreturn]] void exit(int status);

}  // namespace dos
