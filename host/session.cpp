#include "host/session.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "stop_signals.h"

namespace pc {

Session::Session(Machine& machine, Options options, std::vector<ScriptKey> keys, Program program)
    : machine_(machine), options_(std::move(options)), keys_(std::move(keys)), program_(program) {
  std::string ignored;  // the command line has checked the list
  if (!options_.snap_on.empty()) parse_snap_on(options_.snap_on, &snap_on_, &ignored);
}

Session::~Session() {
  if (!completed_) complete(0, false);
}

bool Session::open(std::string* error, int base) {
  if (!options_.trace_path.empty() && !trace_.open(options_.trace_path, error, base)) {
    return false;
  }
  if (!options_.snap_dir.empty() && !snapshots_.open(options_.snap_dir, error, base)) {
    return false;
  }
  if (!options_.wav_path.empty() && !wav_.open(options_.wav_path, error, base)) return false;
  machine_.set_trace(trace_.stream());
  catch_stop_signals();
  signals_held_ = true;
  return true;
}

int Session::stop_signal() {
  return caught_stop_signal();
}

const std::atomic<int>& Session::stop_flag() {
  return caught_stop_flag();
}

int Session::stop_signal_fd() {
  return pc::stop_signal_fd();
}

void Session::sample(uint64_t cycles) {
  if (snap_on_.every_ms == 0 || cycles < next_sample_) return;
  snapshot(cycles, "every");
  next_sample_ = cycles_of_ms_ceil(cycles * 1000 / kTimerHz + snap_on_.every_ms);
}

void Session::key_wait(uint64_t) {
  ++key_waits_;
}

void Session::start_program(uint32_t start_of_day) {
  key_waits_ = 0;
  next_sample_ = samples_screen() ? cycles_of_ms_ceil(snap_on_.every_ms) : KeyPlayer::kNever;
  machine_.reset();
  if (program_.load != nullptr) program_.load();
  machine_.set_start_of_day(start_of_day);
}

int Session::run_program() {
  int status = 0;
  try {
    status = program_.main();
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
  std::fflush(stdout);
  end_cycles_ = ran && machine_.has_backend() ? machine_.cycles() : 0;
  if (ran && trace_.is_open()) machine_.trace("exit %d", status);
  if (signals_held_) {
    release_stop_signals();
    signals_held_ = false;
  }
  machine_.set_trace(nullptr);
  if (!ran) {
    wav_.abandon();
    snapshots_.abandon();
    trace_.abandon();
    return status;
  }
  // Output the run was asked for and could not write is a failed run, whatever the program
  // returned; every file is completed before the first failure is told.
  std::string error;
  std::string first;
  if (!wav_.finish(end_cycles_, &error) && first.empty()) first = error;
  if (!snapshots_.finish(&error) && first.empty()) first = error;
  if (trace_.is_open() && !trace_.commit(&error) && first.empty()) first = error;
  if (first.empty()) return status;
  std::fprintf(stderr, "tessellon: %s\n", first.c_str());
  return 2;
}

}  // namespace pc
