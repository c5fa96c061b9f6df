/*
 * Turns the program's arguments into a filled Options and the action to take, in one pass from
 * left to right. An argument is split into name and value, looked up in one of two tables, then
 * stored by a chain of name tests; the small number and clock parsers check values as they are
 * met. Rules that tie two options together wait until the pass is over, so the order of the
 * options does not matter to them. The first problem found ends the parse with its message. The
 * help and version texts are plain constants and play no part in parsing.
 */
#include "command_line.h"

#include <cstdlib>
#include <cstring>

#include "host/snap_on.h"

namespace pc {

// Kept in the layout that make_manpage.sh turns into the manual page: section headings end
// with a colon in column 0; a term starts in column 2 and its text in column 22.
const char kHelpText[] =
    "Usage: tessellon [OPTION]...\n"
    "Tessellon, a picture book of mathematical iteration, on an emulated DOS PC with\n"
    "an EGA/VGA display and a PC speaker. With no options it runs in a window with\n"
    "sound, reading the picture library iter.gxl from the current directory. The\n"
    "options set up the emulated machine, never the program.\n"
    "\n"
    "Options:\n"
    "  --headless          no window and no audio device; a virtual clock that moves\n"
    "                      only when the program waits, so the same command gives\n"
    "                      the same files every time\n"
    "  --keys SCRIPT       keys to type, in the window too (see Key scripts)\n"
    "  --keys-file FILE    read the key script from FILE (- for standard input), for\n"
    "                      scripts longer than one argument may be\n"
    "  --snap DIR          headless: write the screen as DIR/NNNN.png at every key\n"
    "                      wait, listed in DIR/index.tsv (file, BIOS mode, emulated\n"
    "                      ms, why); DIR must be new, empty or hold the snapshots of\n"
    "                      an earlier run, which the run's replace as a whole\n"
    "  --snap-on LIST      headless, with --snap: when to write the screen, a comma-\n"
    "                      separated list of key (at every key wait, the default),\n"
    "                      flip (each time the shown page or start address\n"
    "                      changes), mode (just before each mode set, so the last\n"
    "                      picture of every screen is kept) and every=MS (every MS\n"
    "                      ms of emulated time); index.tsv's fourth column, why,\n"
    "                      names the one that took each snapshot\n"
    "  --wav FILE          write the speaker's output as a 16-bit mono PCM WAV at\n"
    "                      44100 Hz, from the start to the end of the program\n"
    "  --trace FILE        write the event log, one line MS EVENT ARGS for each\n"
    "                      mode, page, palette, DAC and speaker change, typed and\n"
    "                      read key, and the exit status\n"
    "  --clock HH:MM:SS    headless: the time of day at start (default 12:00:00; the\n"
    "                      date is fixed); the window takes the host's time of day\n"
    "  --dir DIR           change to DIR before the program starts; relative paths\n"
    "                      of --snap, --wav and --trace are taken before the change\n"
    "  --scale N           window: N times 640x480 (default: the largest that fits)\n"
    "  --fullscreen        window: start in full screen\n"
    "  --mute              window: no sound\n"
    "  --volume P          window: the volume in percent, 0 to 100 (default 50)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "An option's value may follow as the next argument or after an equals sign, as\n"
    "in --keys=enter. Output files are written beside their target and renamed\n"
    "into place when complete, so a failed run leaves none half written; an output\n"
    "that is the picture library, the key script file or another output is refused.\n"
    "\n"
    "Keys:\n"
    "  menu                Left and Right arrows move the highlight, Enter chooses,\n"
    "                      Esc ends the program\n"
    "  Hilbert curve       Esc stops the curve once the order being drawn is done\n"
    "  elsewhere           any key, Esc too, goes on to the next step when the book\n"
    "                      next waits for a key; keys pressed while the opening\n"
    "                      picture appears and during the title are dropped; in\n"
    "                      the puzzle and the race, keys pressed during an effect\n"
    "                      or a pause are dropped and Esc cuts it short; other\n"
    "                      pauses run their course and keys wait their turn\n"
    "  window              Ctrl+F9 ends the book at once from anywhere (status 0);\n"
    "                      Alt+Enter or F11 toggles full screen; PrintScreen or\n"
    "                      Ctrl+F5 saves the screen at its own size as a 16-colour\n"
    "                      PNG and, beside it, as shown (NAME-4x3.png)\n"
    "\n"
    "Key scripts:\n"
    "Tokens separated by blanks. Each is a key name (enter esc left right up down\n"
    "home end pgup pgdn ins del tab space backspace f1 to f10, in any case) or one\n"
    "printable character (a, Q, 7, ?). A plain key is typed the next time the\n"
    "program waits for a key with the keyboard buffer empty. A token +N (N\n"
    "milliseconds, its own token) before a key makes that key timed: it is typed N\n"
    "ms of emulated time after the previous scripted key was due (rounded up to\n"
    "a cycle of the 1,193,180 Hz timer clock), or after the start,\n"
    "whatever the program is doing then. For example --keys \"space +1500 esc enter\"\n"
    "types Space at the first key wait, Esc 1.5 s later and Enter at the next key\n"
    "wait after that.\n"
    "\n"
    "Exit status:\n"
    "  0 to 255            what the program returns (0 after Esc in the menu)\n"
    "  1                   the window cannot open, or the program stopped on an\n"
    "                      internal fault\n"
    "  2                   a bad option, option value or key script, or an output\n"
    "                      file or folder that cannot be made or written\n"
    "  3                   headless: the program waits for a key and the key script\n"
    "                      is used up; or it polls on for 10 minutes of emulated\n"
    "                      time with no key left to come by itself\n"
    "  129, 130, 143       headless: ended by SIGHUP, SIGINT or SIGTERM, with every\n"
    "                      file completed; the window ends with 0\n";

const char kVersionText[] = "tessellon 1.1.0\n";

namespace {

// Reads a whole decimal number within low to high, both ends included. On failure *out keeps its
// old value.
bool parse_int(const std::string& text, long low, long high, int* out) {
  // Nine digits give at most 999999999, which fits even a 32-bit long, so strtol below cannot
  // overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    // strtol would skip leading blanks, take a sign and stop quietly at trailing text. Testing the
    // characters first refuses " 5", "+5" and "5x" alike.
    if (c < '0' || c > '9') return false;
  }
  // The explicit base 10 matters for the clock's two-digit fields: "08" is eight, where base 0
  // would take the leading zero as octal.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// Gives the seconds since midnight: "12:30:05" becomes 12 * 3600 + 30 * 60 + 5 = 45005, and the
// largest result is 86399. *seconds is written only once all three fields have passed.
bool parse_clock(const std::string& text, uint32_t* seconds) {
  int h = 0, m = 0, s = 0;
  // The length is tested first, which makes the indexing here and the substr calls below valid. It
  // also makes leading zeros compulsory: "9:00:00" has seven characters and is refused.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!parse_int(text.substr(0, 2), 0, 23, &h) || !parse_int(text.substr(3, 2), 0, 59, &m) ||
      !parse_int(text.substr(6, 2), 0, 59, &s)) {
    return false;
  }
  *seconds = static_cast<uint32_t>(h * 3600 + m * 60 + s);
  return true;
}

}  // namespace

// *options is written only on success, so a failed parse leaves the caller's copy as it was.
// *action has no such guarantee: it is reset to kRun at the start and may have changed again
// before a failure.
bool parse_command_line(int argc, char** argv, Options* options, CommandAction* action,
                        std::string* error) {
  Options parsed;
  // Needed because --keys may be given an empty script, so an empty parsed.keys does not tell
  // whether the option was there.
  bool has_keys = false;
  *action = CommandAction::kRun;
  // Starts at 1 to pass over the program's name. The body moves i on once more when an option
  // takes the next argument as its value.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // rfind with position 0 can match only at the start, so this is a prefix test. Single-dash
    // options, empty arguments and a bare "--" all end here.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      *error = "unexpected argument '" + arg + "' (the program takes none)";
      return false;
    }
    std::string name = arg;
    std::string value;
    bool has_value = false;
    // Only the first equals sign splits, so a value may hold more of them: "--dir=a=b" gives the
    // name "--dir" and the value "a=b".
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    // A new option needs an entry in one of these tables and a test of its name further down. With
    // the entry alone it would be accepted and have no effect.
    static const char* const kFlags[] = {"--headless", "--fullscreen", "--mute", "--help",
                                         "--version"};
    static const char* const kValued[] = {"--keys",  "--keys-file", "--snap",  "--snap-on",
                                          "--wav",   "--trace",     "--clock", "--dir",
                                          "--scale", "--volume"};
    bool is_flag = false, is_valued = false;
    // Names must match in full, case included; a shortened form such as "--head" is unknown.
    for (const char* f : kFlags) is_flag = is_flag || name == f;
    for (const char* v : kValued) is_valued = is_valued || name == v;
    if (!is_flag && !is_valued) {
      *error = "unknown option '" + name + "'";
      return false;
    }
    if (is_flag) {
      // has_value records the equals sign, not the text after it, so "--mute=" is refused too.
      if (has_value) {
        *error = "option " + name + " takes no value";
        return false;
      }
      if (name == "--headless") parsed.headless = true;
      if (name == "--fullscreen") parsed.fullscreen = true;
      if (name == "--mute") parsed.mute = true;
      if (name == "--help") *action = CommandAction::kHelp;
      // Help wins over version in either order: a later --help overwrites kVersion, and this test
      // keeps an earlier kHelp.
      if (name == "--version" && *action != CommandAction::kHelp) {
        *action = CommandAction::kVersion;
      }
      // Parsing goes on after --help and --version, so a bad argument later on the line still
      // makes the whole parse fail.
      continue;
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        *error = "option " + name + " needs a value";
        return false;
      }
      // Stepping i keeps the loop from reading the value as an option of its own. The value is
      // taken whatever it looks like, even with leading dashes: "--wav --mute" names a file
      // "--mute" and mutes nothing.
      value = argv[++i];
    }
    // An empty --keys is a valid script with no keys in it. Refusing empty text for the others
    // lets the checks after the loop read an empty string as "not given".
    const bool needs_text = name != "--keys";
    if (needs_text && value.empty()) {
      *error = "option " + name + " needs a value";
      return false;
    }
    if (name == "--keys") {
      // A repeated option replaces the earlier value, here and in the branches below, though a bad
      // earlier value has already ended the parse.
      parsed.keys = value;
      has_keys = true;
    } else if (name == "--keys-file") {
      parsed.keys_file = value;
    } else if (name == "--snap") {
      parsed.snap_dir = value;
    } else if (name == "--snap-on") {
      // The list is parsed only to refuse a bad one while the command line is being read. The
      // result is dropped and Options carries the text.
      SnapOn ignored;
      std::string why;
      if (!parse_snap_on(value, &ignored, &why)) {
        *error = "bad --snap-on item " + why;
        return false;
      }
      parsed.snap_on = value;
    } else if (name == "--wav") {
      parsed.wav_path = value;
    } else if (name == "--trace") {
      parsed.trace_path = value;
    } else if (name == "--dir") {
      parsed.dir = value;
    } else if (name == "--clock") {
      if (!parse_clock(value, &parsed.clock_seconds)) {
        *error = "bad --clock '" + value + "' (HH:MM:SS, 00:00:00 to 23:59:59)";
        return false;
      }
    } else if (name == "--scale") {
      // No value in this range asks for the largest size that fits; that is had by leaving the
      // option out.
      if (!parse_int(value, 1, 16, &parsed.scale)) {
        *error = "bad --scale '" + value + "' (a whole number from 1 to 16)";
        return false;
      }
    } else if (name == "--volume") {
      if (!parse_int(value, 0, 100, &parsed.volume_percent)) {
        *error = "bad --volume '" + value + "' (a whole number from 0 to 100)";
        return false;
      }
    }
  }
  // Unlike the two checks after it, this one also applies when help or the version was asked for.
  if (has_keys && !parsed.keys_file.empty()) {
    *error = "--keys and --keys-file both give the key script; give one";
    return false;
  }
  // Tested after the loop because --headless may come after --snap. With --help or --version
  // nothing is run, so the combination is let through.
  if (*action == CommandAction::kRun && !parsed.headless && !parsed.snap_dir.empty()) {
    *error = "--snap works only with --headless";
    return false;
  }
  // No test of --headless is needed here: a run that gets this far with a snapshot folder has
  // already passed the check above.
  if (*action == CommandAction::kRun && !parsed.snap_on.empty() && parsed.snap_dir.empty()) {
    *error = "--snap-on needs --snap DIR";
    return false;
  }
  *options = parsed;
  return true;
}

}  // namespace pc
