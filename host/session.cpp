/*
 * Ties a run of the program to its output files. open() opens them, start_program() clears the
 * run's state and resets the machine, and run_program() runs the program and ends in complete(),
 * which finishes the files. During the run, sample(), key_wait() and key_came_in() take the time
 * in emulated cycles and note frames, snapshots, waits and keys. The keys and the mark left at
 * each wait let replay_to() bring a restarted program back to an earlier wait. A session destroyed
 * before it completes abandons its outputs.
 */
#include "host/session.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "host/screen_words.h"
#include "output/message_text.h"
#include "stop_signals.h"

namespace pc {

Session::Session(Machine& machine, Options options, std::vector<ScriptKey> keys, Program program)
    : machine_(machine), options_(std::move(options)), keys_(std::move(keys)), program_(program) {
  std::string ignored;  // the command line has checked the list
  if (!options_.snap_on.empty()) parse_snap_on(options_.snap_on, &snap_on_, &ignored);
  if (!options_.video_from.empty()) parse_clip_bound(options_.video_from, &video_from_, &ignored);
  if (!options_.video_to.empty()) parse_clip_bound(options_.video_to, &video_to_, &ignored);
  // Only when a video is written does an end given as a moment become run_end_, which start_clip()
  // hands on to the video.
  if (video_to_.at_moment && !options_.video_path.empty()) run_end_ = video_to_.cycles;
}

Session::~Session() {
  if (!completed_) complete(0, false);
}

bool Session::open(std::string* error, int base) {
  // Held from before the first output is opened to after the last is renamed, so that a
  // stop signal never leaves a temporary file behind, nor ends a run before its files are.
  catch_stop_signals();
  signals_held_ = true;
  snapshots_.set_limit(options_.snap_limit);
  // The first failure returns at once and leaves earlier outputs open; the destructor's
  // complete(0, false) abandons them and lets the signals go.
  if (!options_.trace_path.empty() && !trace_.open(options_.trace_path, error, base)) {
    return false;
  }
  if (!options_.snap_dir.empty() && !snapshots_.open(options_.snap_dir, error, base)) {
    return false;
  }
  if (!options_.wav_path.empty() && !wav_.open(options_.wav_path, error, base)) return false;
  if (!options_.video_path.empty()) {
    const VideoRequest request{options_.video_path, options_.video_width, options_.video_height,
                               options_.video_fps};
    if (!video_.open(request, error, base)) return false;
  }
  if (!options_.record_path.empty() && !record_.open(options_.record_path, error, base)) {
    return false;
  }
  if (!options_.text_path.empty() && !text_.open(options_.text_path, error, base)) return false;
  // Attached last, so that an open() that fails on an output never leaves the machine writing to
  // the trace.
  machine_.set_trace(trace_.stream());
  return true;
}

int Session::stop_signal() {
  return caught_stop_signal();
}

const std::atomic<int>& Session::stop_flag() {
  return caught_stop_flag();
}

int Session::stop_signal_fd() {
  // The pc:: is needed: without it the method would call itself.
  return pc::stop_signal_fd();
}

void Session::snapshot(uint64_t cycles, const char* why) {
  if (replaying_) return;
  snapshots_.take(machine_.video, cycles, why);
  if (snapshots_.limit_reached()) request_stop(kOutputFull);
}

void Session::start_clip(uint64_t cycles) {
  video_.start(cycles);
  if (run_end_ != KeyPlayer::kNever) video_.stop_at(run_end_);
}

void Session::sample(uint64_t cycles) {
  if (cycles >= video_start_at_) {
    // Starts at the moment asked for, not at this sample's time, which may be later; kNever then
    // keeps the clip from starting again.
    start_clip(video_start_at_);
    video_start_at_ = KeyPlayer::kNever;
  }
  if (cycles >= video_.next_frame()) video_.take(machine_.video, cycles);
  if (snap_on_.every_ms == 0 || cycles < next_sample_) return;
  snapshot(cycles, "every");
  // Counted from this sample, not from the time that was due: with every=100 and the first sample
  // at 250 ms, one snapshot is taken and the next is due at 350 ms, with no burst to catch up.
  next_sample_ = cycles_of_ms_ceil(cycles * 1000 / kTimerHz + snap_on_.every_ms);
}

void Session::key_wait(uint64_t cycles) {
  const uint64_t wait = key_waits_++;
  // wait_marks_[n] is how many keys had come in when wait n began; replay_to() cuts the recording
  // there.
  wait_marks_.push_back(recording_.size());
  if (text_.is_open() && !replaying_) {
    char number[24];
    std::snprintf(number, sizeof number, "%04llu\n", static_cast<unsigned long long>(wait));
    const std::string block = number + screen_words(machine_) + "\n";
    text_.write(block.data(), block.size());
  }
  if (!video_.is_open()) return;
  // A plain key ends the wait no sooner than --video-hold after it began, so that each
  // screen stays long enough to be seen.
  if (options_.video_hold_ms > 0) {
    keys_.hold_plain(cycles + cycles_of_ms_ceil(static_cast<uint64_t>(options_.video_hold_ms)));
  }
  const uint64_t end = keys_.next_is_timed() ? std::max(cycles, keys_.next_due()) : cycles;
  const bool menu = (video_from_.by_name || video_to_.by_name) && shows_book_menu(machine_.video);
  const ClipTracker::Moments at = clip_.key_wait(wait, cycles, end, menu, keys_.next_word());
  if (at.start != ClipTracker::kNever) start_clip(at.start);
  if (at.stop != ClipTracker::kNever) video_.stop_at(at.stop, at.shown);
}

void Session::set_replaying(bool replaying) {
  replaying_ = replaying;
  machine_.set_trace(replaying ? nullptr : trace_.stream());
}

void Session::key_came_in(uint64_t call, uint64_t naps, uint64_t cycles, uint16_t word) {
  ScriptKey key;
  key.word = word;
  key.recorded = true;
  key.call = call;
  key.nap = naps;
  key.cycles = cycles;
  recording_.push_back(key);
}

// Finds the latest menu wait that was followed by something else. With the menu at waits 0 and 1
// and a picture at 2, a current of 3 gives 1. During a first unbroken stay at the menu there is
// none, and `wait` is left alone.
bool Session::menu_wait_before(uint64_t current, bool in_wait, uint64_t* wait) const {
  const auto menu = [&](uint64_t w) { return w < wait_menus_.size() && wait_menus_[w]; };
  // Running between waits, the book is in what the last key began, never the menu.
  const bool now_menu = in_wait && menu(current);
  for (uint64_t w = current; w-- > 0;) {
    const bool left = w + 1 == current ? !now_menu : !menu(w + 1);
    if (menu(w) && left) {
      *wait = w;
      return true;
    }
  }
  return false;
}

ScriptHeader Session::recording_header() const {
  ScriptHeader header;
  header.recording = true;
  header.has_clock = true;
  header.clock_seconds = start_of_day_;
  header.has_pace = true;
  header.paced = paced_;
  return header;
}

bool Session::replay_to(uint64_t wait) {
  // Copied only once: start_program() clears recording_, and a replay fills it only up to the wait
  // it goes to, so copying again would lose the later keys needed to go forward.
  if (redo_marks_.empty()) {
    redo_ = recording_;
    redo_marks_ = wait_marks_;
  }
  if (wait >= redo_marks_.size()) return false;
  // With marks 0, 1 and 3, wait 2 replays the first three keys.
  keys_ = KeyPlayer(std::vector<ScriptKey>(
      redo_.begin(), redo_.begin() + static_cast<ptrdiff_t>(redo_marks_[wait])));
  return true;
}

void Session::start_program(uint32_t start_of_day, bool paced) {
  key_waits_ = 0;
  start_of_day_ = start_of_day;
  paced_ = paced;
  recording_.clear();
  wait_marks_.clear();
  wait_menus_.clear();
  restarting_ = false;
  next_sample_ = snap_on_.every_ms != 0 ? cycles_of_ms_ceil(snap_on_.every_ms) : KeyPlayer::kNever;
  clip_.reset(video_from_, video_to_);
  if (clip_.starts_with_run()) start_clip(0);
  video_start_at_ =
      video_from_.at_moment && video_.is_open() ? video_from_.cycles : KeyPlayer::kNever;
  // The reset comes before the calm setting, the program's data and the time of day, so that it
  // cannot undo them.
  machine_.reset();
  machine_.calm = options_.calm;
  if (program_.load != nullptr) program_.load();
  machine_.set_start_of_day(start_of_day);
}

int Session::run_program() {
  int status = 0;
  try {
    status = program_.main();
  } catch (const ProgramRestart&) {
    // complete() is not called: the outputs stay open for the program's next start, and the 0
    // returned is no exit status.
    restarting_ = true;
    return 0;
  } catch (const ProgramExit& end) {
    status = end.status;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "tessellon: the program stopped: %s\n", fault.what());
    status = 1;
  } catch (...) {
    std::fputs("tessellon: the program stopped on an unknown fault\n", stderr);
    status = 1;
  }
  return complete(status, true);
}

int Session::complete(int status, bool ran) {
  completed_ = true;
  // A signal caught while the program ran has ended it as the back end ends a run; one that
  // comes while the files are completed waits for them, then ends the run.
  const int signal_before = caught_stop_signal();
  const auto let_signals_go = [this] {
    if (signals_held_) release_stop_signals();
    signals_held_ = false;
  };
  std::fflush(stdout);
  end_cycles_ = ran && machine_.has_backend() ? machine_.cycles() : 0;
  if (ran && trace_.is_open()) machine_.trace("exit %d", status);
  // Detached before trace_ is committed or abandoned, so that the machine keeps no stream that is
  // closing.
  machine_.set_trace(nullptr);
  if (!ran) {
    wav_.abandon();
    video_.abandon();
    snapshots_.abandon();
    trace_.abandon();
    record_.abandon();
    text_.abandon();
    let_signals_go();
    return status;
  }
  // Output the run was asked for and could not write is a failed run, whatever the program
  // returned; every file is completed before the first failure is told.
  std::string error;
  std::string first;
  // finish() stands to the left of && so that it runs even after an earlier failure; the same
  // order matters in the lines below.
  if (!wav_.finish(end_cycles_, &error) && first.empty()) first = error;
  if (!video_.finish(machine_.video, end_cycles_, &error) && first.empty()) first = error;
  if (!snapshots_.finish(&error) && first.empty()) first = error;
  if (trace_.is_open() && !trace_.commit(&error) && first.empty()) first = error;
  if (text_.is_open() && !text_.commit(&error) && first.empty()) first = error;
  if (record_.is_open()) {
    const std::string text = recording_text(recording_header(), recording_);
    record_.write(text.data(), text.size());
    if (!record_.commit(&error) && first.empty()) first = error;
  }
  if (first.empty() && snapshots_.limit_reached()) {
    first = "the snapshots reached --snap-limit " + std::to_string(snapshots_.limit()) +
            " bytes at " + std::to_string(snapshots_.count()) + " pictures; the run stopped there";
  }
  const int signal_after = caught_stop_signal();
  if (!first.empty()) {
    std::fprintf(stderr, "tessellon: %s\n", escaped(first).c_str());
    // A failed output outranks both the program's own status and a late signal.
    status = 2;
  } else if (signal_before == 0 && is_stop_signal(signal_after)) {
    // SIGTERM, number 15, gives 143, as a shell reports a process ended by it.
    status = 128 + signal_after;
  }
  let_signals_go();
  return status;
}

}  // namespace pc
