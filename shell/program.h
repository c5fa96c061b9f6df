// What every module of the program sees: the DOS services it calls (through
// using-declarations, so that a host name such as rand, time or exit can never be picked up
// instead) and the entry points of the other modules.
#pragma once

#include <cstdint>

#include "dos/dos.h"
#include "graphics/graphics.h"

namespace tess {

using dos::bioskey;
using dos::biostime;
using dos::exit;
using dos::farfree;
using dos::farmalloc;
using dos::getch;
using dos::int86;
using dos::itoa;
using dos::kbhit;
using dos::pow;
using dos::printf;
using dos::rand;
using dos::REGS;
using dos::srand;
using dos::time;
using graphics::bar;
using graphics::circle;
using graphics::closegraph;
using graphics::floodfill;
using graphics::getimage;
using graphics::imagesize;
using graphics::initgraph;
using graphics::lineto;
using graphics::moveto;
using graphics::outtextxy;
using graphics::putimage;
using graphics::rectangle;
using graphics::setbkcolor;
using graphics::setcolor;
using graphics::setfillpattern;
using graphics::setfillstyle;
using graphics::setlinestyle;
using graphics::setpalette;
using graphics::settextstyle;

// Program entry and menu (menu1).
int main();
extern int16_t g_driver;  // shared with the race
extern int16_t g_mode;
extern uint16_t ian;  // the curve demonstration's last key
uint16_t getk();
void keyflush();
int keypress();

// Picture display (popmath); its shared state is in shell/popmath.h.
void popmath(const char* logonam, int16_t itype, int16_t xloc, int16_t yloc, int16_t ilibe);
void closepop();
void beer();

// Palette ramp (green).
void green();

// Title screen (graph2).
void graph2();

// Farewell screen and tick pauses (bye).
void bye();
extern int32_t start_time;
extern int16_t iglob_time;
int32_t get_ticks();
int16_t check_delay(int32_t start_time, int32_t interval);
int16_t busy_wait(int32_t start_time, int32_t interval);
int16_t mix(int16_t enter);

// The demonstrations' entries.
void cantor();
void zeno();
void piet();
void blocks();
void arch1();
void ob123();
void middy();
void hil();

}  // namespace tess
