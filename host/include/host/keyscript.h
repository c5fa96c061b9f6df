// Key scripts (--keys): blank-separated tokens, a key name (enter esc left right up down
// home end pgup pgdn ins del tab space backspace f1..f10), one printable character or a BIOS
// word in hexadecimal (0x1C0D); "+N" before a key makes it timed, typed N ms of emulated
// time after the previous scripted key.
//
// A recording is a key script that states exactly when each key came in, so that a replay
// is the recorded run whatever the host's speed. Its first line names the format and its
// version and says how the run was set up:
//
//   tessellon-recording 1 clock=12:00:00 pace=paced
//
// (clock: the time of day at start; pace: "paced" for a run drawn at a person's pace, as
// the window and the page draw, "free" for one drawn at once, as headless), and each key
// after it is preceded by "@CALL.NAP/CYCLES": the key came in during the CALL-th call the
// program made to the machine's back end that may wait or type (counted from 0), once NAP
// of its naps had ended, at emulated time CYCLES.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptKey {
  uint16_t word = 0;  // BIOS key word: scan code * 256 + character code
  bool timed = false;
  uint32_t after_ms = 0;  // for a timed key: delay after the previous scripted key
  // A recorded key (@CALL.NAP/CYCLES): where in the run it came in.
  bool recorded = false;
  uint64_t call = 0;
  uint64_t nap = 0;
  uint64_t cycles = 0;
};

inline constexpr char kRecordingMagic[] = "tessellon-recording";
inline constexpr int kRecordingVersion = 1;

// What a recording's first line states; all false for a plain key script.
struct ScriptHeader {
  bool recording = false;
  bool has_clock = false;
  uint32_t clock_seconds = 0;
  bool has_pace = false;
  bool paced = false;
};

// False, with a one-line message in *error, for a malformed script. A script holds either
// recorded keys only or none.
bool parse_key_script(const std::string& text, std::vector<ScriptKey>* keys, std::string* error,
                      ScriptHeader* header = nullptr);

// The text of a recording: its first line, then one recorded key a line.
std::string recording_text(const ScriptHeader& header, const std::vector<ScriptKey>& keys);

// The BIOS word of a key name, printable character or 0xHHHH word ("enter" -> 0x1C0D, "a" ->
// 0x1E61); 0 when unknown.
uint16_t key_word(const std::string& name);
// The token a script names `word` by: its key name, its character, or 0xHHHH.
std::string key_token(uint16_t word);

// "HH:MM:SS" as seconds after midnight; false when it is no time of day.
bool parse_time_of_day(const std::string& text, uint32_t* seconds);

}  // namespace pc
