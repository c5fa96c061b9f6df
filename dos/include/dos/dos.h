// The services a DOS program of this book calls: the BIOS keyboard,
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
