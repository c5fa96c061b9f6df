// The emulated PC as a whole: the card, the keyboard buffer, the clock and its timer
// interrupt, the speaker, and the back end that supplies time, keys, frames and sound.
//
// All emulated state belongs to the program's thread. A back end that runs threads of its
// own (the window) hands keys and quit requests in through Machine::post_* and reads the
// card under VideoCard::lock().
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "machine/layer_state.h"
#include "machine/screen_text.h"
#include "machine/video_card.h"

namespace pc {

// Timer input clock of the PC: everything is derived from it.
constexpr uint64_t kTimerHz = 1193180;
constexpr uint64_t kCyclesPerTick = 65536;
constexpr int32_t kTicksPerDay = 1573040;

// Thrown by dos::exit, by a platform call once the run is to end (the window closed, a stop
// signal, a key wait the key script cannot end), and caught only by the session's program
// runner, which ends the run with that status.
struct ProgramExit {
  int status = 0;
};

// Thrown by the core to start the program afresh within the same run (a step back to an
// earlier key wait); caught only by the session's program runner, which then returns
// without ending the run.
struct ProgramRestart {};

// BIOS keyboard buffer: 15 words, a full buffer drops the key.
class Keyboard {
 public:
  static constexpr int kCapacity = 15;
  bool push(uint16_t word);  // false when full (the key is lost)
  bool empty() const { return count_ == 0; }
  uint16_t peek() const;
  uint16_t pop();
  int size() const { return count_; }
  void clear() { head_ = count_ = 0; }

 private:
  uint16_t words_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
};

// PIT channel 2 and the speaker gate on port 0x61.
class Speaker {
 public:
  void write_port(unsigned port, uint8_t value, uint64_t now_cycles);
  uint8_t read_port(unsigned port) const;
  // The tone now heard: 0 when the gate or the data bit is off.
  double sounding_hz() const;

 private:
  uint16_t divisor_ = 0;
  uint8_t low_byte_ = 0;  // first half of a divisor still waiting for its high byte
  bool low_byte_next_ = true;
  uint8_t control_ = 0;
  uint8_t port61_ = 0;
  double last_reported_ = -1;
  uint64_t last_stamp_ = 0;  // changes are reported in time order, never earlier than this
  friend class Machine;
};

// A change of the speaker's output, stamped with emulated time.
struct SpeakerChange {
  uint64_t cycles = 0;
  double freq_hz = 0;  // 0: silent
};

// What the back end supplies. Calls come on the program's thread.
class Backend {
 public:
  virtual ~Backend() = default;
  // Emulated time now, in timer input cycles since the program started.
  virtual uint64_t now() = 0;
  // A clock that is a plain counter, moved only inside this back end's own calls on the
  // program's thread, may be handed out here: the machine then reads it at every platform
  // call instead of calling now(). Asked once, at attach.
  virtual const uint64_t* clock_counter() { return nullptr; }
  // The program read the clock (biostime, the kit's ms clock, time): it may be polling.
  // Headless: virtual time moves on a little; window: the CPU is yielded when repeated.
  virtual void clock_polled() = 0;
  // The program asked to wait until `cycles` (the kit's millisecond pauses).
  virtual void sleep_until(uint64_t cycles) = 0;
  // The program polled the keyboard (kbhit, bioskey(1)) and found nothing.
  virtual void keyboard_polled() = 0;
  // The program blocks on a key read and the buffer is empty: return once a key is in
  // the buffer (Machine::type_key), or throw ProgramExit.
  virtual void wait_key() = 0;
  // A drawing call put something on the card; a window back end paces these calls so that
  // growth stays visible.
  virtual void drew() {}
  // Whether anything may look at the card while the program draws and pauses (a window's
  // display, snapshots on a timer). When nothing does, what one kit call draws need only be
  // on the card when the call returns.
  virtual bool watches_drawing() { return true; }
  // A BIOS mode is about to be set: the screen still shows the last picture of the old one.
  virtual void mode_setting(uint8_t bios_mode) { (void)bios_mode; }
  // The display start address (the shown page) has just changed.
  virtual void display_flipped() {}
  // The speaker changed (already stamped).
  virtual void speaker_changed(const SpeakerChange& change) { (void)change; }
  // A key went into the buffer (Machine::type_key), whatever typed it: a recording takes it
  // down with the moment it came in.
  virtual void key_typed(uint16_t word) { (void)word; }
  // One line the user should read, about the machine's files rather than the program (the
  // picture library cannot be read, say): on standard error, and a window may also show it
  // on the screen.
  virtual void notice(const std::string& line);
};

class Machine {
 public:
  VideoCard video;
  Keyboard keyboard;
  Speaker speaker;
  // The graphics library's, the kit's and the runtime's state; emptied by reset().
  LayerState layers;
  // The words on the current screen, for the host to read out; emptied by a mode set.
  ScreenText screen_text;
  // Reduced motion, a host setting kept across resets: the kit's reveal effects show their
  // picture whole at once (their pauses still pass), and a palette register the program
  // sets again on the same screen keeps the colour it was first given, so nothing blinks.
  bool calm = false;
  // Whether the program's write to palette register `reg` is held (see `calm`); counts the
  // write towards the screen's registers.
  bool palette_write_held(int reg) {
    const uint32_t bit = 1u << (reg & 15);
    const bool again = (palette_set_ & bit) != 0;
    palette_set_ |= bit;
    return calm && again;
  }

  void attach(Backend* backend) {
    backend_ = backend;
    clock_counter_ = backend != nullptr ? backend->clock_counter() : nullptr;
  }
  Backend& backend() { return *backend_; }
  bool has_backend() const { return backend_ != nullptr; }

  // The time of day at start, in seconds after midnight (default 12:00:00).
  void set_start_of_day(uint32_t seconds);
  uint64_t cycles() { return clock_counter_ != nullptr ? *clock_counter_ : backend_->now(); }
  double ms() { return cycles() * 1000.0 / kTimerHz; }
  int32_t ticks_of_day();  // BIOS count, wrapping at midnight
  void set_ticks_of_day(int32_t ticks);
  int32_t calendar_seconds();  // seconds since 1970 (fixed date, moving time)

  // Called at every platform call and while waiting: delivers due timer interrupts and ends
  // the program on a quit posted by another thread. Most calls find nothing to do, and with
  // a counter clock they learn it from two loads.
  void service() {
    if (!nothing_due()) service_due();
  }
  // Whether service() would do nothing now: a call's fast path may then go on without it.
  bool nothing_due() const {
    return clock_counter_ != nullptr && *clock_counter_ < next_tick_cycles_ &&
           !posted_.load(std::memory_order_acquire);
  }

  // Card changes that the trace records ("mode", "palette", "dac", "page"). Every writer
  // (graphics library, kit, BIOS) goes through these rather than VideoCard directly.
  bool set_mode(uint8_t bios_mode);
  void set_palette(int reg, uint8_t value);
  void set_dac(int reg, uint8_t r, uint8_t g, uint8_t b);
  void set_display_start(uint32_t byte_offset);  // traced as "page N" of the mode

  // Speaker ports 0x42, 0x43 and 0x61: reports every audible change, stamped.
  void speaker_port(unsigned port, uint8_t value);
  // The emulated time an event happens at: a running tick handler's own tick, else now.
  uint64_t event_cycles();

  // What the layers above tell the back end; they never reach the back end themselves.
  void clock_polled() { backend_->clock_polled(); }
  void keyboard_polled() { backend_->keyboard_polled(); }
  void wait_key() { backend_->wait_key(); }
  void sleep_until(uint64_t cycles) { backend_->sleep_until(cycles); }
  void drew() {
    if (backend_ != nullptr) backend_->drew();
  }
  bool drawing_watched() { return backend_ == nullptr || backend_->watches_drawing(); }
  // Hands `line` to the back end the first time `about` is named since the last reset, so a
  // problem met again and again is told once; nothing without a back end.
  void notice(const std::string& about, const std::string& line);

  // The machine as at power-on: card in text mode, empty buffer, no handlers, start of day
  // 12:00:00, no tick adjustment, every layer's state made afresh, ticks counted from the
  // back end's time now. The back end and trace file stay attached; the program's own data
  // is its loader's to put back.
  void reset();

  // A key typed on the keyboard (from a script or a back end): into the buffer, traced.
  bool type_key(uint16_t word);
  // Keys typed since the machine was made, dropped ones too: a wait that any key ends
  // compares it before and after.
  uint64_t keys_typed() const { return keys_typed_; }

  // Timer interrupt 0x1C handler chain (setvect/getvect); runs once per tick.
  using Handler = void (*)();
  Handler vector(int intno) const;
  void set_vector(int intno, Handler handler);
  void set_interrupts_enabled(bool on) { interrupts_enabled_ = on; }

  // Thread-safe entry points for a back end's own threads. A posted key waits until the
  // back end takes it, at a moment of the run it can name again in a replay; a posted quit
  // ends the program at its next platform call.
  void post_key(uint16_t word);
  void post_quit();
  bool quit_posted();
  // Program thread: moves the keys posted since the last call into `keys`, in order.
  void take_posted_keys(std::vector<uint16_t>* keys);
  bool keys_posted() const { return keys_posted_.load(std::memory_order_acquire); }

  // Event log (--trace): "MS EVENT ARGS" lines with milliseconds to three decimals.
  void set_trace(std::FILE* file) { trace_ = file; }
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void service_due();

  // A trace line stamped with `cycles`, for an event whose time was taken once already.
  void trace_at(uint64_t cycles, const char* format, ...) __attribute__((format(printf, 3, 4)));
  Backend* backend_ = nullptr;
  const uint64_t* clock_counter_ = nullptr;
  uint64_t start_cycles_of_day_ = 12ull * 3600 * kTimerHz;
  int64_t tick_adjust_ = 0;
  uint64_t ticks_delivered_ = 0;
  uint64_t next_tick_cycles_ = kCyclesPerTick;  // the next boundary service() waits for
  uint64_t interrupt_cycles_ = 0;               // the tick a running handler belongs to
  bool in_interrupt_ = false;
  bool interrupts_enabled_ = true;
  uint64_t keys_typed_ = 0;
  uint32_t palette_set_ = 0;  // the registers the program has set since the last mode set
  Handler vectors_[256] = {};
  std::FILE* trace_ = nullptr;
  std::set<std::string> noticed_;
  std::mutex inbox_lock_;
  std::vector<uint16_t> inbox_;
  bool quit_ = false;
  std::atomic<bool> posted_{false};       // a quit waits in the inbox
  std::atomic<bool> keys_posted_{false};  // a key waits in the inbox
};

// The one machine of the process. It is made before any other static object (see
// machine.cpp), so reaching it is a plain address, with no guard at every platform call.
namespace detail {
extern Machine the_machine;
}
inline Machine& machine() {
  return detail::the_machine;
}

}  // namespace pc
