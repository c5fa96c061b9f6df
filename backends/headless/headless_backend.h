// The headless back end: no window and no audio device, a virtual clock that moves only when
// the program waits, keys from the script, snapshots of the screen at every key wait and the
// speaker's output into a WAV file. Everything it does depends on the command line alone, so
// the same run gives the same files, byte for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/wav_writer.h"
#include "host/keyscript.h"
#include "machine/machine.h"

namespace pc {

// When snapshots are taken (--snap-on): at key waits, after the shown page or start address
// changes, just before a mode set, every `every_ms` of emulated time (0: never).
struct SnapOn {
  bool key = true;
  bool flip = false;
  bool mode = false;
  uint32_t every_ms = 0;
};

// Parses a --snap-on list ("key,flip,mode,every=MS"); false with a reason when it is bad.
bool parse_snap_on(const std::string& text, SnapOn* out, std::string* error);

struct HeadlessSettings {
  std::vector<ScriptKey> keys;
  std::string snap_dir;  // empty: no snapshots
  SnapOn snap_on;
  std::string wav_path;  // empty: no sound file
};

class HeadlessBackend : public Backend {
 public:
  // A clock read or keyboard poll moves virtual time on by one millisecond, so that a polling
  // loop always makes progress.
  static constexpr uint64_t kPollCycles = (kTimerHz + 999) / 1000;
  // With no key left to come on its own (the script used up, or a plain key next that only a
  // blocking read takes), a program that polls on for this long is waiting for a key that
  // will never come: the run ends as when it blocks with the script used up.
  static constexpr uint64_t kStallCycles = 600 * kTimerHz;

  HeadlessBackend(Machine& machine, HeadlessSettings settings);
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;
  ~HeadlessBackend() override;

  // Creates the snapshot folder (with index.tsv) and the WAV file. Paths are taken as they
  // stand now, so a later change of directory does not move them.
  bool open(std::string* error);
  // Completes the WAV file and the index; safe to call more than once. False, with the
  // first failure, when any output (a snapshot included) could not be written.
  bool finish(std::string* error);

  uint64_t now() override { return now_; }
  const uint64_t* clock_counter() override { return &now_; }
  void clock_polled() override;
  void sleep_until(uint64_t cycles) override;
  void keyboard_polled() override;
  void wait_key() override;
  void drew(uint32_t work_units) override;
  void speaker_changed(const SpeakerChange& change) override;
  void mode_setting(uint8_t bios_mode) override;
  void display_flipped() override;

  size_t keys_left() const { return keys_.size() - next_key_; }

 private:
  // Moves the clock to `target`, delivering each timer tick at its own time and typing each
  // timed key at its due time; with `stop_at_key`, returns right after a key was typed.
  void advance_to(uint64_t target, bool stop_at_key);
  bool next_is_timed() const { return next_key_ < keys_.size() && keys_[next_key_].timed; }
  uint64_t next_due() const;
  bool type_due_keys();
  void type_next();
  // Writes the screen as shown, with what took it ("key", "flip", "mode", "every").
  void snapshot(const char* why);
  void check_stop();
  void check_stall();

  Machine& machine_;
  std::vector<ScriptKey> keys_;
  std::string snap_dir_;
  SnapOn snap_on_;
  uint64_t next_every_ = 0;  // emulated time of the next "every" snapshot
  std::string wav_path_;
  size_t next_key_ = 0;
  uint64_t now_ = 0;
  uint64_t last_key_cycles_ = 0;
  int snapshots_ = 0;
  std::FILE* index_ = nullptr;
  WavWriter wav_;
  std::string snapshot_error_;  // the first snapshot that could not be written
  bool finished_ = false;
};

// SIGINT/SIGTERM during a headless run: the next back end call ends the program with status
// 128 + signal, and the files are completed as at any other end. Async-signal-safe.
void request_headless_stop(int signal);

}  // namespace pc
