// The farewell screen and the tick pauses and random draws of the shell.
#include "dos/program_data.h"
#include "program.h"

namespace tess {

int32_t start_time;
int16_t iglob_time;
DOS_DATA(start_time, iglob_time);

// The BIOS count of the day, which restarts at midnight.
int32_t get_ticks() {
  return biostime(0, 0);
}

int16_t check_delay(int32_t start_time, int32_t interval) {
  int32_t diff = get_ticks() - start_time;
  if (diff < 0) diff += 1573040L;
  return diff >= interval ? 1 : 0;
}

int16_t busy_wait(int32_t start_time, int32_t interval) {
  while (!check_delay(start_time, interval)) {
  }
  return 1;
}

// 1 to enter, each about equally often; enter + 1 only when rand() gives 32767.
int16_t mix(int16_t enter) {
  float u = 0;
  if (iglob_time == 0) {
    srand((uint16_t)time(nullptr));
    iglob_time = 1;
  }
  u = (float)(rand() / 32767.0L);
  return (int16_t)((long double)enter * u + 1);
}

// Two pictures on white, then the eyes in turn six times, half a second apart, with palette
// entry 9 going between red and blue; no key is read.
void bye() {
  int16_t g_driver = graphics::VGA;
  int16_t g_mode = graphics::VGAHI;
  int16_t ef = 0;

  initgraph(&g_driver, &g_mode, "");
  bar(0, 0, 640, 480);
  popmath("here.pcx", 0, 100, 50, 0);
  popmath("hair2.pcx", 0, 215, 175, 0);
  for (ef = 0; ef <= 6; ef++) {
    if (ef == 0) continue;
    start_time = get_ticks();
    busy_wait(start_time, 10);
    popmath("eye2.pcx", 0, 269, 278, 0);
    start_time = get_ticks();
    busy_wait(start_time, 10);
    popmath("eye3.pcx", 0, 268, 276, 0);
    if (ef == 2 || ef == 4 || ef == 6) setpalette(9, 4);
    if (ef == 1 || ef == 3 || ef == 5) setpalette(9, 9);
  }
  setpalette(9, 9);
  closegraph();
}

}  // namespace tess
