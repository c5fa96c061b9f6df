/*
 * Ties the video card, keyboard, speaker and screen records to an optional backend, which supplies
 * the clock and is told of changes. Timer handlers run inside service_due on the caller's own
 * stack, so ticks wait until it is called. Changes to the video card are made under its lock,
 * while backend and trace calls stay outside it. Trace lines take their time from event_cycles,
 * which inside a handler is the tick's time and not the clock's.
 */
#include "machine/machine.h"

#include <cstdarg>

namespace pc {

namespace {

// Marks a running interrupt handler for as long as it runs, even when it unwinds.
struct InterruptScope {
  bool& flag;
  explicit InterruptScope(bool& f) : flag(f) { flag = true; }
  ~InterruptScope() { flag = false; }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

}  // namespace

namespace detail {
// The highest priority a program may give: constructed before, and destroyed after, every
// static object of the program that might reach it.
Machine the_machine __attribute__((init_priority(101)));
}  // namespace detail

void Backend::notice(const std::string& line) {
  std::fprintf(stderr, "tessellon: %s\n", line.c_str());
}

void Machine::notice(const std::string& about, const std::string& line) {
  // Without a backend nothing is marked as noticed, so the same subject can still be reported once
  // there is one.
  if (backend_ == nullptr || !noticed_.insert(about).second) return;
  backend_->notice(line);
}

void Machine::reset() {
  layers.clear();
  screen_text.clear();
  palette_set_ = 0;
  {
    std::lock_guard<std::mutex> guard(video.lock());
    video.set_mode(0x03);
  }
  keyboard.clear();
  speaker = Speaker{};
  start_cycles_of_day_ = 12ull * 3600 * kTimerHz;
  tick_adjust_ = 0;
  const uint64_t now = backend_ != nullptr ? backend_->now() : 0;
  // Ticks already past count as delivered, so no backlog runs after a reset: at 2.5 ticks, 2 are
  // delivered and the next falls due at 3.
  ticks_delivered_ = now / kCyclesPerTick;
  next_tick_cycles_ = (ticks_delivered_ + 1) * kCyclesPerTick;
  interrupt_cycles_ = 0;
  in_interrupt_ = false;
  interrupts_enabled_ = true;
  for (auto& v : vectors_) v = nullptr;
  noticed_.clear();
  std::lock_guard<std::mutex> guard(inbox_lock_);
  inbox_.clear();
  keys_posted_.store(false);
  quit_ = false;
  posted_.store(false);
}

void Machine::service_due() {
  // Comes before the interrupt checks, so a quit gets through even inside a handler or with
  // interrupts off. quit_ stays set, so later calls throw again until reset.
  if (posted_.load(std::memory_order_acquire) && quit_posted()) throw ProgramExit{0};
  if (backend_ == nullptr) return;
  const uint64_t now = cycles();
  // The in_interrupt_ test keeps a handler that calls back into here from being entered a second
  // time.
  if (now < next_tick_cycles_ || in_interrupt_ || !interrupts_enabled_) return;
  // Each tick passed since the last delivery runs the handler chain once, stamped with its
  // own time, so a late delivery changes nothing that is seen or heard.
  const uint64_t due = now / kCyclesPerTick;
  // Interrupts are tested again each round because a handler may turn them off; the ticks left
  // then stay owed.
  while (ticks_delivered_ < due && interrupts_enabled_) {
    ++ticks_delivered_;
    const Handler handler = vectors_[0x1C];
    if (handler == nullptr) continue;
    interrupt_cycles_ = ticks_delivered_ * kCyclesPerTick;
    InterruptScope scope(in_interrupt_);
    handler();
  }
  // Counted from the last tick delivered, not from `due`: stopped at 5 of 8, the next is 6,
  // already past, so the first call with interrupts on resumes there.
  next_tick_cycles_ = (ticks_delivered_ + 1) * kCyclesPerTick;
}

uint64_t Machine::event_cycles() {
  if (in_interrupt_) return interrupt_cycles_;
  return backend_ != nullptr ? cycles() : 0;
}

Machine::Handler Machine::vector(int intno) const {
  return vectors_[intno & 255];
}

void Machine::set_vector(int intno, Handler handler) {
  vectors_[intno & 255] = handler;
}

bool Machine::set_mode(uint8_t bios_mode) {
  bool ok = false;
  // The backend hears of the mode before the card changes, and only if the card knows it.
  if (backend_ != nullptr && find_mode(bios_mode) != nullptr) backend_->mode_setting(bios_mode);
  {
    std::lock_guard<std::mutex> guard(video.lock());
    ok = video.set_mode(bios_mode);
  }
  if (ok) {
    screen_text.clear();
    palette_set_ = 0;
    trace("mode 0x%02X", bios_mode);
  }
  return ok;
}

void Machine::set_palette(int reg, uint8_t value) {
  {
    std::lock_guard<std::mutex> guard(video.lock());
    video.set_palette(reg, value);
  }
  trace("palette %d %d", reg & 31, value & 63);
}

void Machine::set_dac(int reg, uint8_t r, uint8_t g, uint8_t b) {
  {
    std::lock_guard<std::mutex> guard(video.lock());
    video.set_dac(reg, r, g, b);
  }
  trace("dac %d %d %d %d", reg & 255, r & 63, g & 63, b & 63);
}

void Machine::set_display_start(uint32_t byte_offset) {
  uint32_t page = 0;
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(video.lock());
    const uint32_t before = video.start();
    video.set_start(byte_offset);
    // Compares the starts as the card keeps them, wrapped to the plane size, so an offset that
    // wraps to the current start is no flip.
    changed = video.start() != before;
    const uint32_t page_bytes = video.mode().page_bytes;
    page = page_bytes == 0 ? 0 : video.start() / page_bytes;
  }
  trace("page %u", page);
  if (changed && backend_ != nullptr) backend_->display_flipped();
}

namespace {

void write_trace_line(std::FILE* file, uint64_t cycles, const char* format, va_list args) {
  const double ms = static_cast<double>(cycles) * 1000.0 / static_cast<double>(kTimerHz);
  std::fprintf(file, "%.3f ", ms);
  std::vfprintf(file, format, args);
  std::fputc('\n', file);
}

}  // namespace

void Machine::trace(const char* format, ...) {
  if (trace_ == nullptr) return;
  va_list args;
  va_start(args, format);
  write_trace_line(trace_, event_cycles(), format, args);
  va_end(args);
}

void Machine::trace_at(uint64_t cycles, const char* format, ...) {
  if (trace_ == nullptr) return;
  va_list args;
  va_start(args, format);
  write_trace_line(trace_, cycles, format, args);
  va_end(args);
}

}  // namespace pc
