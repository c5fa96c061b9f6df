// A small program for the host and back end tests: each key it reads makes it use one of the
// machine's services, so a key script drives it through modes, drawing, palette, speaker,
// pauses and exits, and what it did shows in its output, snapshots and trace.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "dos/dos.h"
#include "machine/machine.h"
#include "run_host.h"

namespace {

void set_mode(uint8_t mode) {
  dos::REGS r{};
  r.h.ah = 0x00;
  r.h.al = mode;
  dos::int86(0x10, &r, &r);
}

// A filled block straight into the planes, with the mode's own geometry.
void block(int x0, int y0, int x1, int y1, uint8_t color) {
  pc::VideoCard& card = pc::machine().video;
  const int bpl = card.mode().bytes_per_line;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) card.put_pixel(0, bpl, x, y, color);
  }
}

void tone(unsigned hz) {
  const unsigned divisor = 1193180 / hz;
  dos::outportb(0x43, 0xB6);
  dos::outportb(0x42, divisor & 0xFF);
  dos::outportb(0x42, divisor >> 8);
  dos::outportb(0x61, dos::inportb(0x61) | 3);
}

void quiet() {
  dos::outportb(0x61, dos::inportb(0x61) & ~3);
}

// Waits `ticks` BIOS ticks by polling the tick count; a key ends it early.
void tick_pause(int32_t ticks) {
  const int32_t start = dos::biostime(0, 0);
  while (dos::biostime(0, 0) - start < ticks) {
    if (dos::kbhit()) {
      const int word = dos::bioskey(0);
      dos::printf("pause cut after %ld ticks by 0x%04X\n",
                  static_cast<long>(dos::biostime(0, 0) - start), word);
      return;
    }
  }
  dos::printf("pause ran out\n");
}

// Sleeps through the back end as the kit's millisecond pauses do; a key ends it early.
void ms_pause(uint32_t ms) {
  pc::Machine& m = pc::machine();
  const uint64_t end = m.cycles() + ms * pc::kTimerHz / 1000;
  while (m.cycles() < end) {
    m.backend().sleep_until(end);
    m.service();
    if (!m.keyboard.empty()) {
      const uint16_t word = m.keyboard.pop();
      dos::printf("sleep cut at %.0f ms by 0x%04X\n", m.ms(), word);
      return;
    }
  }
  dos::printf("sleep ran out at %.0f ms\n", m.ms());
}

int probe() {
  dos::printf("ticks %ld time %ld\n", static_cast<long>(dos::biostime(0, 0)),
              static_cast<long>(dos::time(nullptr)));
  for (;;) {
    const int word = dos::bioskey(0);
    switch (word & 0xFF) {
      case 'g':  // 640 x 480 with a red block
        set_mode(0x12);
        block(10, 20, 49, 29, 4);
        break;
      case 'e':  // 640 x 350, shown from page 1 with a green block there
        set_mode(0x10);
        pc::machine().video.put_pixel(32768, 80, 0, 0, 2);
        pc::machine().set_display_start(32768);
        break;
      case 'l':  // 320 x 200 with a block in colour 9
        set_mode(0x0D);
        block(0, 0, 319, 0, 9);
        break;
      case 't':  // text mode and a line of text
        set_mode(0x03);
        dos::printf("text\n");
        break;
      case 'p': {  // colour 1 shows EGA colour 63; DAC 4 becomes (63, 0, 63)
        dos::REGS r{};
        r.x.ax = 0x1000;
        r.h.bl = 1;
        r.h.bh = 63;
        dos::int86(0x10, &r, &r);
        r.x.ax = 0x1010;
        r.x.bx = 4;
        r.h.dh = 63;
        r.h.ch = 0;
        r.h.cl = 63;
        dos::int86(0x10, &r, &r);
        break;
      }
      case 's':  // 440 Hz for four ticks, then 880 Hz for two, then quiet
        tone(440);
        tick_pause(4);
        tone(880);
        tick_pause(2);
        quiet();
        break;
      case 'w':  // a tick pause of two seconds that a key cuts short
        tick_pause(36);
        break;
      case 'z':  // a millisecond pause of two seconds that a key cuts short
        ms_pause(2000);
        break;
      case 'c':
        dos::printf("ticks %ld time %ld\n", static_cast<long>(dos::biostime(0, 0)),
                    static_cast<long>(dos::time(nullptr)));
        break;
      case 'm': {  // whether the window's libraries are in the process
        std::ifstream maps("/proc/self/maps");
        std::string line;
        bool sdl = false;
        while (std::getline(maps, line)) sdl = sdl || line.find("libSDL2") != std::string::npos;
        dos::printf("sdl %s\n", sdl ? "loaded" : "absent");
        break;
      }
      case 'r':  // a fault no one catches on the way
        throw std::runtime_error("probe fault");
      case 'f':
        dos::printf("marker %s\n", std::filesystem::exists("probe-marker") ? "here" : "absent");
        break;
      case 'T':  // a stop signal as if from outside, then on for ever, reading the clock
      case 'I':
      case 'U':
        std::raise((word & 0xFF) == 'T' ? SIGTERM : (word & 0xFF) == 'I' ? SIGINT : SIGHUP);
        for (;;) dos::biostime(0, 0);
      case 'h':  // runs on for ever, reading the clock
        for (;;) dos::biostime(0, 0);
      case 'x':
        dos::exit(7);
      case 'q':
        return 5;
      case 27:
        return 0;
      default:
        dos::printf("key 0x%04X\n", word);
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return pc::run_host(argc, argv, &probe);
}
