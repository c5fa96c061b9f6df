// The host command line: options that configure the emulated machine, never the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct Options {
  bool headless = false;
  std::string keys;                    // key script text (--keys, or the text of --keys-file)
  std::string keys_file;               // --keys-file FILE, "-" for standard input
  std::string snap_dir;                // --snap
  std::string snap_on;                 // --snap-on LIST (empty: at key waits)
  std::string wav_path;                // --wav
  std::string trace_path;              // --trace
  uint32_t clock_seconds = 12 * 3600;  // --clock HH:MM:SS, time of day at start
  std::string dir;                     // --dir
  int scale = 0;                       // --scale N (0: fit the desktop)
  bool fullscreen = false;
  bool mute = false;
  int volume_percent = 50;  // --volume P, 0..100
};

// The program the machine runs; its result is the exit status.
using ProgramMain = int (*)();

}  // namespace pc
