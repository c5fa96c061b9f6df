// The blocks demonstration's own tick pauses and random draw, twins of the shell's.
#pragma once

#include <cstdint>

namespace tess {

extern int32_t start_tim;  // start count of the current pause
extern int16_t iglob_tim;  // 0 until mixx has seeded the generator in this run
int32_t get_tics();
int16_t chek_delay(int32_t start_tim, int32_t interval);
int16_t bus_wait(int32_t start_tim, int32_t interval);
int16_t mixx(int16_t enter);

}  // namespace tess
