#include "headless_backend.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "output/png_snapshot.h"

namespace pc {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

uint64_t ms_to_cycles(uint64_t ms) {
  // Rounded up, so that the kit's millisecond clock reads the full delay at the due time.
  return (ms * kTimerHz + 999) / 1000;
}

}  // namespace

bool parse_snap_on(const std::string& text, SnapOn* out, std::string* error) {
  SnapOn on;
  on.key = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item == "key") {
      on.key = true;
    } else if (item == "flip") {
      on.flip = true;
    } else if (item == "mode") {
      on.mode = true;
    } else if (item.rfind("every=", 0) == 0) {
      const std::string ms = item.substr(6);
      bool digits = !ms.empty() && ms.size() <= 8;
      for (char c : ms) digits = digits && c >= '0' && c <= '9';
      const unsigned long value = digits ? std::strtoul(ms.c_str(), nullptr, 10) : 0;
      if (value == 0) {
        *error = "'" + item + "' (every=MS needs a whole number of ms from 1 to 99999999)";
        return false;
      }
      on.every_ms = static_cast<uint32_t>(value);
    } else {
      *error = "'" + item + "' (key, flip, mode or every=MS, separated by commas)";
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *out = on;
  return true;
}

void request_headless_stop(int signal) {
  g_stop_signal = signal;
}

HeadlessBackend::HeadlessBackend(Machine& machine, HeadlessSettings settings)
    : machine_(machine),
      keys_(std::move(settings.keys)),
      snap_dir_(std::move(settings.snap_dir)),
      snap_on_(settings.snap_on),
      next_every_(ms_to_cycles(snap_on_.every_ms)),
      wav_path_(std::move(settings.wav_path)) {}

HeadlessBackend::~HeadlessBackend() {
  std::string ignored;
  finish(&ignored);
}

bool HeadlessBackend::open(std::string* error) {
  if (!snap_dir_.empty()) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(snap_dir_, ec);
    if (!ec) std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
      *error = "cannot make the snapshot folder " + snap_dir_ +
               (ec ? ": " + ec.message() : std::string(": not a folder"));
      return false;
    }
    snap_dir_ = dir.string();
    const std::string index_path = snap_dir_ + "/index.tsv";
    index_ = std::fopen(index_path.c_str(), "w");
    if (index_ == nullptr) {
      *error = "cannot write " + index_path + ": " + std::strerror(errno);
      return false;
    }
    std::fputs("file\tmode\tms\twhy\n", index_);
    std::fflush(index_);
  }
  if (!wav_path_.empty() && !wav_.open(wav_path_, error)) return false;
  return true;
}

bool HeadlessBackend::finish(std::string* error) {
  if (finished_) return true;
  finished_ = true;
  bool ok = wav_.finish(now_, error);
  if (index_ != nullptr) {
    // A write that failed on the way leaves its mark even if the last flush succeeds.
    const bool written = std::ferror(index_) == 0;
    if ((std::fclose(index_) != 0 || !written) && ok) {
      *error = "cannot write " + snap_dir_ + "/index.tsv";
      ok = false;
    }
    index_ = nullptr;
  }
  if (!snapshot_error_.empty() && ok) {
    *error = snapshot_error_;
    ok = false;
  }
  return ok;
}

void HeadlessBackend::check_stop() {
  if (g_stop_signal != 0) {
    const int signal = g_stop_signal;
    g_stop_signal = 0;
    throw ProgramExit{128 + signal};
  }
}

void HeadlessBackend::check_stall() {
  if (next_is_timed() || now_ - last_key_cycles_ < kStallCycles) return;
  std::fputs(next_key_ >= keys_.size()
                 ? "tessellon: the key script is used up and the program has run on for 10 "
                   "minutes of emulated time without ending\n"
                 : "tessellon: the program has polled for 10 minutes of emulated time without "
                   "reading the next scripted key\n",
             stderr);
  throw ProgramExit{3};
}

uint64_t HeadlessBackend::next_due() const {
  return last_key_cycles_ + ms_to_cycles(keys_[next_key_].after_ms);
}

void HeadlessBackend::type_next() {
  const uint16_t word = keys_[next_key_].word;
  ++next_key_;
  last_key_cycles_ = now_;
  machine_.type_key(word);
}

bool HeadlessBackend::type_due_keys() {
  bool typed = false;
  while (next_is_timed() && next_due() <= now_) {
    type_next();
    typed = true;
  }
  return typed;
}

void HeadlessBackend::advance_to(uint64_t target, bool stop_at_key) {
  while (now_ < target) {
    uint64_t next = std::min(target, (now_ / kCyclesPerTick + 1) * kCyclesPerTick);
    if (next_is_timed()) next = std::max(now_, std::min(next, next_due()));
    if (snap_on_.every_ms != 0) next = std::min(next, next_every_);
    now_ = next;
    if (snap_on_.every_ms != 0 && now_ == next_every_) {
      // The screen as it stands when the time comes, before the tick or key due then.
      snapshot("every");
      next_every_ = ms_to_cycles(static_cast<uint64_t>(now_ * 1000 / kTimerHz) + snap_on_.every_ms);
    }
    const bool typed = type_due_keys();
    machine_.service();
    if (typed && stop_at_key) return;
    check_stall();
  }
}

void HeadlessBackend::clock_polled() {
  check_stop();
  type_due_keys();
  advance_to(now_ + kPollCycles, false);
}

void HeadlessBackend::keyboard_polled() {
  check_stop();
  if (type_due_keys()) return;
  advance_to(now_ + kPollCycles, true);
}

void HeadlessBackend::sleep_until(uint64_t cycles) {
  check_stop();
  if (type_due_keys()) return;
  advance_to(cycles, true);
}

void HeadlessBackend::drew(uint32_t work_units) {
  (void)work_units;
  check_stop();
}

void HeadlessBackend::wait_key() {
  check_stop();
  // A timed key that fell due since the last call is there at once: no real wait.
  if (type_due_keys()) return;
  if (snap_on_.key) snapshot("key");
  while (machine_.keyboard.empty()) {
    if (next_key_ >= keys_.size()) {
      std::fputs("tessellon: the program waits for a key and the key script is used up\n", stderr);
      throw ProgramExit{3};
    }
    if (!keys_[next_key_].timed) {
      type_next();
    } else {
      // Time runs on to the key, with every tick on the way delivered.
      const uint64_t due = next_due();
      if (due <= now_) {
        type_due_keys();
      } else {
        advance_to(due, true);
      }
    }
    check_stop();
  }
}

void HeadlessBackend::speaker_changed(const SpeakerChange& change) {
  wav_.change(change);
}

void HeadlessBackend::mode_setting(uint8_t bios_mode) {
  (void)bios_mode;
  if (snap_on_.mode) snapshot("mode");
}

void HeadlessBackend::display_flipped() {
  if (snap_on_.flip) snapshot("flip");
}

void HeadlessBackend::snapshot(const char* why) {
  if (index_ == nullptr) return;
  const VideoCard& card = machine_.video;
  const ModeInfo& mode = card.mode();
  std::vector<uint8_t> pixels(static_cast<size_t>(mode.width) * mode.height);
  uint8_t palette[16][3];
  {
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(pixels.data());
    card.palette_rgb(palette);
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", snapshots_);
  std::string error;
  // The run goes on; the failure is reported once, when the run ends.
  if (!write_indexed_png(snap_dir_ + "/" + name, mode.width, mode.height, pixels.data(), palette,
                         &error) &&
      snapshot_error_.empty()) {
    snapshot_error_ = error;
  }
  const uint64_t ms = now_ * 1000 / kTimerHz;
  std::fprintf(index_, "%s\t0x%02x\t%llu\t%s\n", name, mode.bios_mode,
               static_cast<unsigned long long>(ms), why);
  std::fflush(index_);
  ++snapshots_;
}

}  // namespace pc
