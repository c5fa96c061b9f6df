// The farewell screen and the tick pauses and random draws of the shell.
#include "program.h"

namespace tess {

int32_t start_time;
int16_t iglob_time;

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

// The farewell pictures are not drawn yet.
void bye() {}

}  // namespace tess
