// One run of the program, whatever back end shows it: the options, the key script (parsed
// once), the output files (trace, WAV, snapshots), the stop signals, and the runner that
// ends the program and completes every file whatever ends it. A back end drives the machine
// and hands the session what it owes the outputs; it never opens a file itself.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/clip_range.h"
#include "host/key_player.h"
#include "host/options.h"
#include "host/snap_on.h"
#include "machine/machine.h"
#include "output/output_file.h"
#include "output/snapshot_series.h"
#include "output/video_output.h"
#include "output/wav_writer.h"

namespace pc {

class Session {
 public:
  Session(Machine& machine, Options options, std::vector<ScriptKey> keys, Program program);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // A run that never started drops its outputs, leaving their targets as they were.
  ~Session();

  const Options& options() const { return options_; }
  const SnapOn& snap_on() const { return snap_on_; }
  Machine& machine() { return machine_; }
  KeyPlayer& keys() { return keys_; }

  // Opens every output the options ask for (relative paths from the folder `base`), attaches
  // the trace to the machine and catches SIGINT, SIGTERM and SIGHUP. False, with a one-line
  // reason, when an output cannot be made. Outputs are written beside their targets and
  // renamed into place when the run completes; a run that never starts leaves them as they
  // were.
  bool open(std::string* error, int base = AT_FDCWD);

  // Program thread: the speaker changed.
  void speaker_changed(const SpeakerChange& change) {
    if (replaying_) return;
    wav_.change(change);
    video_.change(change);
  }
  // While a step back replays the run up to a key wait, the outputs keep what was seen and
  // heard: nothing of the replay goes into the trace, the WAV or the snapshots.
  void set_replaying(bool replaying);
  // Program thread: the screen as it stands at `cycles` is wanted by --snap, for `why`
  // ("key", "flip", "mode", "every": what --snap-on asks for is the core's to decide).
  // Past --snap-limit the run is stopped as a stop signal stops it.
  void snapshot(uint64_t cycles, const char* why);

  // Outputs that take the screen at fixed moments of emulated time (--snap-on every=MS, the
  // frames of --video): whether there are any, the next such moment (KeyPlayer::kNever:
  // none), and, called by the core once emulated time has reached it, the taking. The core
  // stops the clock at each moment so that the screen is taken as it stands then, before the
  // tick or key due then.
  bool samples_screen() const { return snap_on_.every_ms != 0 || !options_.video_path.empty(); }
  // Program thread: the program blocks on a key read with the buffer empty, at `cycles`
  // (after the key wait's snapshot). Key waits are counted from 0, as index.tsv counts the
  // snapshots taken at them.
  void key_wait(uint64_t cycles);
  // Key waits the run has come to so far.
  uint64_t key_waits() const { return key_waits_; }
  uint64_t next_sample() const {
    return std::min({next_sample_, video_.next_frame(), video_start_at_});
  }
  void sample(uint64_t cycles);
  // Where the run ends by itself, as the program's own end would end it, with status 0:
  // --video-to at a moment of emulated time, however far the key script goes (a script
  // used up before it does not end the run; time runs on to it). KeyPlayer::kNever: none.
  uint64_t run_end() const { return run_end_; }

  // The stop signal caught since open(), or 0. Any thread.
  static int stop_signal();
  // The flag it reads, for a back end that looks at every drawing call without a call.
  static const std::atomic<int>& stop_flag();
  // A descriptor that turns readable once a stop signal is caught, for a back end that
  // sleeps in a wait of its own (-1: none). Never closed while the process runs.
  static int stop_signal_fd();

  // What the key script's first line stated, when it is a recording.
  void set_script_header(const ScriptHeader& header) { script_header_ = header; }
  const ScriptHeader& script_header() const { return script_header_; }

  // Power-on, with the machine's back end attached: the machine reset, the program's data
  // put back as it was loaded, the clock at `start_of_day` seconds after midnight, drawn
  // `paced` or not (as the run's recording will say). Every run starts so, and a run in the
  // same process as another is then that run's equal.
  void start_program(uint32_t start_of_day, bool paced = false);

  // Program thread: a key came in during the core's `call`-th call, once `naps` naps had
  // ended, at emulated time `cycles`: into the run's recording (and --record's file).
  void key_came_in(uint64_t call, uint64_t naps, uint64_t cycles, uint16_t word);
  const std::vector<ScriptKey>& recording() const { return recording_; }
  // The first line of the run's recording: how the run began, so that a replay begins so.
  ScriptHeader recording_header() const;
  // The keys that had come in when each key wait of the run began.
  const std::vector<size_t>& wait_marks() const { return wait_marks_; }
  // For the transport: the key wait just begun shows the book's picture menu (the core asks
  // only where a person may step back to it).
  void note_menu_wait(bool menu) {
    wait_menus_.resize(wait_marks_.size(), false);
    if (!wait_menus_.empty()) wait_menus_.back() = menu;
  }
  // The menu's key wait from which the part of the book under way was chosen: the last menu
  // wait before `current` (a wait begun, or the next to come while the program runs) that
  // the book left for something other than the menu. False when there is none.
  bool menu_wait_before(uint64_t current, bool in_wait, uint64_t* wait) const;

  // A step back or forward: the keys player is set to replay the run (the one stepped back
  // from, while a person has typed nothing since) up to the start of its key wait `wait`,
  // and the next program run is its replay. False when the run never came to that wait.
  bool replay_to(uint64_t wait);
  // Key waits of the run that can be gone forward to: the one stepped back from, or this.
  uint64_t waits_known() const {
    return redo_marks_.empty() ? wait_marks_.size() : redo_marks_.size();
  }
  // A person typed: the run stepped back from can no longer be gone forward to.
  void drop_redo() {
    redo_.clear();
    redo_marks_.clear();
  }
  // Runs the program on the calling thread, from start_program() to its end, whatever ends
  // it (a return, exit, ProgramExit or any other exception); traces the exit, completes
  // every output and lets the signals go. Returns the exit status: the program's, or 2,
  // with one line, when an output could not be written.
  int run_program();
  // Whether the last run_program ended in a restart (ProgramRestart) rather than an end.
  bool restarting() const { return restarting_; }
  // Ends a run whose machine was driven from elsewhere (a test stepping it itself) as
  // run_program ends one: the exit traced, every output completed; returns the status.
  int end_run(int status) { return complete(status, true); }
  // Emulated time the program ended at (valid once run_program returned).
  uint64_t end_cycles() const { return end_cycles_; }

 private:
  int complete(int status, bool ran);
  // The clip begins at `cycles`; a moment it is to end at is set with it.
  void start_clip(uint64_t cycles);

  Machine& machine_;
  Options options_;
  SnapOn snap_on_;
  KeyPlayer keys_;
  Program program_;
  OutputFile trace_;
  OutputFile text_;  // --text: the words of the screen at each key wait
  OutputFile record_;
  WavWriter wav_;
  SnapshotSeries snapshots_;
  VideoOutput video_;
  ClipBound video_from_;
  ClipBound video_to_;
  ClipTracker clip_;
  bool signals_held_ = false;
  bool completed_ = false;
  uint64_t next_sample_ = KeyPlayer::kNever;
  uint64_t video_start_at_ = KeyPlayer::kNever;  // --video-from at a moment, until it comes
  uint64_t run_end_ = KeyPlayer::kNever;
  uint64_t key_waits_ = 0;
  ScriptHeader script_header_;
  uint32_t start_of_day_ = 0;
  bool paced_ = false;
  std::vector<ScriptKey> recording_;
  std::vector<size_t> wait_marks_;
  std::vector<bool> wait_menus_;  // which of them showed the picture menu (where noted)
  std::vector<ScriptKey> redo_;   // the run stepped back from, while it can be gone forward to
  std::vector<size_t> redo_marks_;
  bool restarting_ = false;
  bool replaying_ = false;
  uint64_t end_cycles_ = 0;
};

}  // namespace pc
