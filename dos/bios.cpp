// BIOS keyboard, clock and video services, hardware ports and interrupt vectors.
#include "dos/dos.h"
#include "machine/machine.h"

namespace dos {

namespace {

pc::Machine& m() {
  return pc::machine();
}

// The scan code of an extended key that getch returned 0 for and hands out next; -1: none.
struct GetchState {
  int pending = -1;
};

int& getch_pending() {
  return m().layers.get<GetchState>().pending;
}

uint16_t take_key() {
  pc::Machine& mc = m();
  mc.service();
  while (mc.keyboard.empty()) {
    mc.wait_key();
    mc.service();
  }
  const uint16_t word = mc.keyboard.pop();
  mc.trace("read 0x%04X", word);
  return word;
}

bool key_waiting() {
  pc::Machine& mc = m();
  mc.service();
  if (mc.keyboard.empty()) {
    mc.keyboard_polled();
    mc.service();
  }
  return !mc.keyboard.empty();
}

// The vertical retrace bit of the input status register, from the clock: 60 frames a
// second with the retrace in the last eighth of each frame, enough for a program that
// waits for it to find it.
unsigned char input_status() {
  pc::Machine& mc = m();
  mc.clock_polled();
  mc.service();
  constexpr uint64_t kFrame = pc::kTimerHz / 60;
  const bool retrace = mc.cycles() % kFrame >= kFrame - kFrame / 8;
  return retrace ? 0x09 : 0x00;
}

}  // namespace

int bioskey(int cmd) {
  switch (cmd) {
    case 0:
      return take_key();
    case 1:
      return key_waiting() ? m().keyboard.peek() : 0;
    default:
      m().service();
      return 0;
  }
}

int kbhit() {
  if (getch_pending() >= 0) {
    m().service();
    return 1;
  }
  return key_waiting() ? 1 : 0;
}

int getch() {
  int& pending = getch_pending();
  if (pending >= 0) {
    m().service();
    const int scan = pending;
    pending = -1;
    return scan;
  }
  const uint16_t word = take_key();
  const int ch = word & 0xFF;
  if (ch == 0 || ch == 0xE0) {
    getch_pending() = word >> 8;
    return 0;
  }
  return ch;
}

int32_t biostime(int cmd, int32_t newtime) {
  pc::Machine& mc = m();
  mc.service();
  if (cmd == 1) {
    mc.set_ticks_of_day(newtime);
    return newtime;
  }
  mc.clock_polled();
  mc.service();
  return mc.ticks_of_day();
}

// Video BIOS services; any service not listed leaves the registers as they were.
int int86(int intno, REGS* in, REGS* out) {
  pc::Machine& mc = m();
  mc.service();
  REGS r = *in;
  if (intno == 0x10) {
    switch (r.h.ah) {
      case 0x00:
        mc.set_mode(r.h.al & 0x7F);
        break;
      case 0x0F:
        r.h.al = mc.video.mode().bios_mode;
        r.h.ah = 80;
        r.h.bh = 0;
        break;
      case 0x10:
        if (r.h.al == 0x00 && r.h.bl <= 16) {
          mc.set_palette(r.h.bl, r.h.bh);
        } else if (r.h.al == 0x10) {
          mc.set_dac(r.x.bx & 0xFF, r.h.dh & 63, r.h.ch & 63, r.h.cl & 63);
        }
        break;
      default:
        break;
    }
  }
  *out = r;
  return r.x.ax;
}

unsigned char inportb(unsigned port) {
  pc::Machine& mc = m();
  mc.service();
  if (port == 0x61) return mc.speaker.read_port(port);
  if (port == 0x3DA) return input_status();
  return 0xFF;
}

void outportb(unsigned port, unsigned char value) {
  pc::Machine& mc = m();
  mc.service();
  if (port == 0x42 || port == 0x43 || port == 0x61) mc.speaker_port(port, value);
}

interrupt_handler getvect(int intno) {
  m().service();
  return m().vector(intno);
}

void setvect(int intno, interrupt_handler handler) {
  m().service();
  m().set_vector(intno, handler);
}

void disable() {
  m().service();
  m().set_interrupts_enabled(false);
}

void enable() {
  m().set_interrupts_enabled(true);
  m().service();
}

}  // namespace dos
