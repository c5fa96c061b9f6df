// The C runtime services of the day: random numbers, calendar time, conversions, console
// output, the far heap and program exit. None of them touches the host's own rand, time
// or exit, so a run depends on nothing but the machine.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace dos {

namespace {

// The classic 32-bit linear congruential generator of the DOS compilers, seeded with 1 at
// start as the runtime was.
struct RandState {
  uint32_t seed = 1;
};

uint32_t& rand_state() {
  return pc::machine().layers.get<RandState>().seed;
}

// What a DOS program could allocate at most: the whole of conventional memory.
constexpr unsigned long kConventionalBytes = 640ul * 1024;

}  // namespace

time_t time(time_t* t) {
  pc::Machine& m = pc::machine();
  m.service();
  m.clock_polled();
  m.service();
  const time_t now = m.calendar_seconds();
  if (t != nullptr) *t = now;
  return now;
}

void srand(unsigned seed) {
  pc::machine().service();
  rand_state() = seed;
}

int rand() {
  pc::machine().service();
  uint32_t& seed = rand_state();
  seed = seed * 22695477u + 1u;
  return static_cast<int>((seed >> 16) & 0x7FFF);
}

char* itoa(int value, char* buffer, int radix) {
  pc::machine().service();
  if (buffer == nullptr) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  // Ints of the program are 16 bits wide: a negative one in another radix shows its
  // 16-bit two's complement, as on DOS.
  const bool negative = value < 0 && radix == 10;
  uint32_t u = 0;
  if (negative) {
    u = static_cast<uint32_t>(-static_cast<int64_t>(value));
  } else if (value < 0 && value >= -32768) {
    u = static_cast<uint16_t>(value);
  } else {
    u = static_cast<uint32_t>(value);
  }
  char digits[40];
  int n = 0;
  do {
    const uint32_t d = u % static_cast<uint32_t>(radix);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    u /= static_cast<uint32_t>(radix);
  } while (u != 0);
  char* p = buffer;
  if (negative) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  *p = '\0';
  return buffer;
}

double pow(double x, double y) {
  pc::machine().service();
  return std::pow(x, y);
}

int printf(const char* format, ...) {
  pc::Machine& m = pc::machine();
  m.service();
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  std::fwrite(text.data(), 1, static_cast<size_t>(n), stdout);
  std::fflush(stdout);
  std::vector<pc::DrawnText> lines;
  {
    std::lock_guard<std::mutex> guard(m.video.lock());
    // Each line of the text stands where the cursor was as it began.
    pc::DrawnText line;
    for (int i = 0; i <= n; ++i) {
      const char c = text[static_cast<size_t>(i)];
      if (c == '\n' || c == '\0') {
        if (!line.text.empty()) {
          line.right = line.x + static_cast<int>(line.text.size()) - 1;
          line.bottom = line.y;
          lines.push_back(std::move(line));
        }
        line = pc::DrawnText{};
      } else if (line.text.empty()) {
        line.x = m.video.cursor_col;
        line.y = m.video.cursor_row;
      }
      if (i == n) break;
      if (c != '\n') line.text.push_back(c);
      // The console turns a line feed into a new line at the left edge.
      if (c == '\n') m.video.text_put('\r');
      m.video.text_put(c);
    }
  }
  for (pc::DrawnText& l : lines) m.screen_text.drew(l.x, l.y, l.right, l.bottom, std::move(l.text));
  return n;
}

namespace {

// The program's far heap, as DOS kept it: whatever the program still holds when it ends is
// given back with the machine's reset, as DOS freed a program's memory when it exited.
struct FarHeap {
  std::set<void*> blocks;
  FarHeap() = default;
  FarHeap(const FarHeap&) = delete;
  FarHeap& operator=(const FarHeap&) = delete;
  ~FarHeap() {
    for (void* b : blocks) std::free(b);
  }
};

}  // namespace

void* farmalloc(unsigned long bytes) {
  pc::machine().service();
  if (bytes > kConventionalBytes) return nullptr;
  // An empty block still gets an address of its own, so that it can be freed like others.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) pc::machine().layers.get<FarHeap>().blocks.insert(block);
  return block;
}

void farfree(void* block) {
  pc::machine().service();
  // A pointer that the heap does not hold, freed already or never its own, is left alone:
  // handing it to the host's free would corrupt the host's heap.
  if (pc::machine().layers.get<FarHeap>().blocks.erase(block) != 0) std::free(block);
}

void exit(int status) {
  throw pc::ProgramExit{status};
}

}  // namespace dos
