// The host command line: options that configure the emulated machine, never the program.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace pc {

struct Options {
  std::string backend;                 // --backend NAME or --headless; empty: the default
  std::string keys;                    // key script text (--keys, or the text of --keys-file)
  std::string keys_file;               // --keys-file FILE, "-" for standard input
  std::string snap_dir;                // --snap
  std::string snap_on;                 // --snap-on LIST (empty: at key waits)
  uint64_t snap_limit = 1u << 30;      // --snap-limit SIZE, bytes (0: none)
  std::string wav_path;                // --wav
  std::string trace_path;              // --trace
  std::string video_path;              // --video
  int video_width = 1440;              // --video-size WxH: W
  int video_height = 1080;             // and H
  int video_fps = 60;                  // --video-fps
  int video_hold_ms = 0;               // --video-hold MS
  std::string video_from;              // --video-from: a key wait's number or a name
  std::string video_to;                // --video-to
  std::string record_path;             // --record
  std::string text_path;               // --text
  bool calm = false;                   // --calm: reduced motion
  uint32_t clock_seconds = 12 * 3600;  // --clock HH:MM:SS, time of day at start
  std::string dir;                     // --dir
  int scale = 0;                       // --scale N (0: fit the desktop)
  bool fullscreen = false;
  bool mute = false;
  int volume_percent = 50;  // --volume P, 0..100
};

// The program the machine runs: its entry, whose result is the exit status, and the loader
// that puts its data back as it stood when the program was loaded, so that every run in the
// process starts as a run in a process of its own did. A program with no data of its own
// (a test's) needs no loader.
struct Program {
  Program(int (*entry)() = nullptr, void (*loader)() = nullptr) : main(entry), load(loader) {}
  // From an entry alone, as tests give it: a function or a lambda that captures nothing.
  template <class F>
  requires std::is_convertible_v<F, int (*)()> Program(F entry) : main(entry), load(nullptr) {}
  int (*main)();
  void (*load)();
};

}  // namespace pc
