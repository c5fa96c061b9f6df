/*
 * Turns the program's arguments into a CommandLine and builds the help text, both from the one
 * table kOptions. For each argument the parser finds the row, takes the value and calls the row's
 * setter, which writes into a Parse; rules between options are tested after the loop, once every
 * argument has been read. An option's own back end is only noted while parsing, and
 * check_backend_options compares those notes with the back end in use, so it needs the result of a
 * successful parse. The caller's CommandLine is filled only when everything has passed; otherwise
 * the error string says why.
 */
#include "command_line.h"

#include <cstdlib>
#include <cstring>

#include "host/clip_range.h"
#include "host/snap_on.h"
#include "output/video_output.h"

namespace pc {
namespace {

// The help's layout, which make_manpage.sh turns into the manual page: section headings end
// with a colon in column 0; a term starts in column 2 and its text in column 22.
constexpr size_t kTermColumn = 2;
// Shared by the padding and wrapping of make_help and by the compile-time check on the terms, so a
// change here moves all three together.
constexpr size_t kTextColumn = 22;
constexpr size_t kLineWidth = 79;

const char kHelpHead[] =
    "Usage: tessellon [OPTION]...\n"
    "Tessellon, a picture book of mathematical iteration, on an emulated DOS PC with\n"
    "an EGA/VGA display and a PC speaker. With no options it runs in a window with\n"
    "sound, reading the picture library iter.gxl from the current directory (or,\n"
    "when it has none, from the installed ../share/tessellon beside the program).\n"
    "The options set up the emulated machine, never the program.\n"
    "\n"
    "Options:\n";

// Only the rows of kOptions are wrapped by code. These lines are printed as they stand, so their
// breaks, the two-column indent and the text column have to be kept by hand.
const char kHelpTail[] =
    "\n"
    "An option's value may follow as the next argument or after an equals sign, as\n"
    "in --keys=enter. An option of one back end is refused on another. Output files\n"
    "are written beside their target and renamed into place when complete, so a\n"
    "failed run leaves none half written; an output that is the picture library,\n"
    "the key script file or another output is refused.\n"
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
    "                      PNG and, beside it, as shown (NAME-4x3.png); Ctrl+F7\n"
    "                      starts and stops recording a video of what the window\n"
    "                      runs, made as an MP4 in the background\n"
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
    "wait after that. A key may also be given as its BIOS word, 0x1C0D.\n"
    "\n"
    "Recordings:\n"
    "A recording (--record) is a key script whose first line names its format and\n"
    "says how the run began, \"tessellon-recording 1 clock=HH:MM:SS pace=P\" (P is\n"
    "paced for a run drawn at a person's pace, as the window draws, or free, as\n"
    "headless), and whose keys each follow a token @CALL.NAP/CYCLES: the key came\n"
    "in during the program's CALL-th call that may wait, once NAP naps had ended,\n"
    "at CYCLES of the 1,193,180 Hz clock. Given to --keys-file on any back end it\n"
    "replays the run exactly, at its time of day and pace; in the window a person\n"
    "takes over where it ends. A script holds recorded keys only or none.\n"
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

// What the options given so far have said.
struct Parse {
  // Filled in as the setters run and handed to the caller only at the end, so a setter may leave a
  // value half written when it fails.
  CommandLine line;
  // Kept apart from the script's text because --keys accepts an empty value, and an empty script
  // would look the same as none given.
  bool has_keys = false;
  std::string backend_named_by;  // the words that named the back end, for a conflict
};

// Accepts plain digits only: no sign, blank or unit. Nine digits reach 999999999 at most, which
// fits a 32-bit long and int, so strtol cannot overflow. Leading zeros count towards the nine. The
// output is left alone on failure.
bool parse_int(const std::string& text, long low, long high, int* out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// A size in bytes: digits and an optional K, M or G (binary multiples).
bool parse_size(const std::string& text, uint64_t* bytes) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // At least one digit has to come first, and at most one character may follow the digits, so 10KB
  // is refused.
  if (digits == 0 || digits > 12 || text.size() > digits + 1) return false;
  int shift = 0;
  if (text.size() > digits) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so K and k mean the same.
    const char unit = static_cast<char>(text[digits] | 0x20);
    // The unit becomes a shift, as each step is a factor of 1024: 10K is 10 << 10, or 10240 bytes.
    // A shift of -1 marks an unknown unit.
    shift = unit == 'k' ? 10 : unit == 'm' ? 20 : unit == 'g' ? 30 : -1;
    if (shift < 0) return false;
  }
  *bytes = std::strtoull(text.substr(0, digits).c_str(), nullptr, 10) << shift;
  return true;
}

// Gives the seconds since midnight: 12:30:05 is 43200 + 1800 + 5 = 45005. The output is written
// only when all three fields are good.
bool parse_clock(const std::string& text, uint32_t* seconds) {
  int h = 0, m = 0, s = 0;
  // With the length fixed at eight and both colons in place, each substr below yields exactly two
  // characters, so 1:30:05 is refused here rather than misread.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!parse_int(text.substr(0, 2), 0, 23, &h) || !parse_int(text.substr(3, 2), 0, 59, &m) ||
      !parse_int(text.substr(6, 2), 0, 59, &s)) {
    return false;
  }
  *seconds = static_cast<uint32_t>(h * 3600 + m * 60 + s);
  return true;
}

// The action with the highest enum value wins, whatever the order of the options, so the order of
// CommandAction's values decides what happens when several are given.
void ask(Parse* parse, CommandAction action) {
  if (action > parse->line.action) parse->line.action = action;
}

// Naming the same back end twice is accepted, so --headless may stand beside --backend headless.
// Two different names fail, and the message quotes both by the words the user typed. Whether such
// a back end exists is not looked at here.
bool name_backend(Parse* parse, const std::string& name, const std::string& named_by,
                  std::string* error) {
  std::string& chosen = parse->line.options.backend;
  if (!chosen.empty() && chosen != name) {
    *error = parse->backend_named_by + " and " + named_by + " name different back ends; give one";
    return false;
  }
  chosen = name;
  parse->backend_named_by = named_by;
  return true;
}

// One row serves both the parser and the help. The setter is a plain function pointer, so its
// lambda can capture nothing and everything it changes is reached through Parse.
struct OptionRow {
  const char* name;
  // Also tells the parser whether to take a value: a row with null here never consumes the next
  // argument.
  const char* metavar;  // the value's name in the help; null for an option without a value
  // When false, the parser refuses an empty value before the setter runs, so the setter need not
  // test for one.
  bool empty_value_ok;
  // Saved with the option's name while parsing and compared later, since the back end may be named
  // by an option further along.
  const char* backend;  // the one back end that takes the option, or null for all
  // One paragraph, wrapped into the help's text column after the back end's name.
  const char* help;
  // Takes the value ("" for an option without one); false with a message for a bad one.
  bool (*set)(const std::string& value, Parse* parse, std::string* error);
};

// The help lists the options in this order. The table is constexpr so that terms_fit can walk it
// during compilation. A setter that can fail has to write the message itself, because the parser
// passes it on unchanged.
constexpr OptionRow kOptions[] = {
    {"--backend", "NAME", false, nullptr,
     "run on the back end NAME: window (the default) or headless; --backend help lists "
     "this build's back ends and whether each can run here. A run that names none opens "
     "the window or fails, and never runs headless unasked",
     [](const std::string& value, Parse* parse, std::string* error) {
       // The word help is a request, not a back end: it sets an action and leaves the chosen back
       // end untouched, so it cannot conflict with --headless.
       if (value != "help") return name_backend(parse, value, "--backend " + value, error);
       ask(parse, CommandAction::kListBackends);
       return true;
     }},
    {"--headless", nullptr, false, nullptr,
     "short for --backend headless: no window and no audio device; a virtual clock that "
     "moves only when the program waits, so the same command gives the same files every time",
     [](const std::string&, Parse* parse, std::string* error) {
       return name_backend(parse, "headless", "--headless", error);
     }},
    {"--keys", "SCRIPT", true, nullptr, "keys to type, in the window too (see Key scripts)",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.keys = value;
       // Set even for an empty script, so that the clash with --keys-file is still noticed.
       parse->has_keys = true;
       return true;
     }},
    {"--keys-file", "FILE", false, nullptr,
     "read the key script from FILE (- for standard input), for scripts longer than one "
     "argument may be",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.keys_file = value;
       return true;
     }},
    {"--snap", "DIR", false, "headless",
     "write the screen as DIR/NNNN.png at every key wait, listed in DIR/index.tsv (file, "
     "BIOS mode, emulated ms, why); DIR must be new, empty or hold the snapshots of an "
     "earlier run, which the run's replace as a whole",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.snap_dir = value;
       return true;
     }},
    {"--snap-on", "LIST", false, "headless",
     "with --snap, when to write the screen: a comma-separated list of key (at every key "
     "wait, the default), flip (each time the shown page or start address changes), mode "
     "(just before each mode set, so the last picture of every screen is kept) and every=MS "
     "(every MS ms of emulated time); index.tsv's fourth column, why, names the one that "
     "took each snapshot",
     [](const std::string& value, Parse* parse, std::string* error) {
       // Parsed only to refuse a bad list while the option's name is at hand for the message. The
       // options keep the text, not this result.
       SnapOn ignored;
       std::string why;
       if (!parse_snap_on(value, &ignored, &why)) {
         *error = "bad --snap-on item " + why;
         return false;
       }
       parse->line.options.snap_on = value;
       return true;
     }},
    {"--snap-limit", "SIZE", false, "headless",
     "with --snap, the most the snapshot folder may hold, in bytes or with K, M or G (default "
     "1G; 0: no limit); the run stops at the snapshot that would pass it, with one line, "
     "status 2 and every file completed",
     [](const std::string& value, Parse* parse, std::string* error) {
       // The setter writes straight into the options, and parse_size leaves the earlier limit
       // alone when it fails.
       if (parse_size(value, &parse->line.options.snap_limit)) return true;
       *error = "bad --snap-limit '" + value + "' (bytes, or a number with K, M or G)";
       return false;
     }},
    {"--wav", "FILE", false, nullptr,
     "write the speaker's output as a 16-bit mono PCM WAV at 44100 Hz, from the start to "
     "the end of the program",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.wav_path = value;
       return true;
     }},
    {"--trace", "FILE", false, nullptr,
     "write the event log, one line MS EVENT ARGS for each mode, page, palette, DAC and "
     "speaker change, typed and read key, and the exit status",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.trace_path = value;
       return true;
     }},
    {"--record", "FILE", false, nullptr,
     "write the run's recording: the time of day it started at, its pace, and every key "
     "with the moment it came in, so that --keys-file FILE replays the run exactly on any "
     "back end (see Recordings)",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.record_path = value;
       return true;
     }},
    {"--text", "FILE", false, "headless",
     "write the words of the screen at every key wait, for reading without the picture: "
     "for each wait a line NNNN (its number, as --snap's index.tsv counts key waits), then "
     "tile: NAME on the menu for the tile highlighted, picture: WORDS describing each "
     "picture of the library shown, at X,Y: TEXT for each text the program drew, in the "
     "order drawn, and a blank line",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.text_path = value;
       return true;
     }},
    {"--calm", nullptr, false, nullptr,
     "reduced motion: the title's blinking colour stays one colour and the pictures' "
     "reveal effects show the whole picture at once; every key wait shows the same screen "
     "as without it, at the same time. Off by default",
     [](const std::string&, Parse* parse, std::string*) {
       parse->line.options.calm = true;
       return true;
     }},
    {"--video", "FILE", false, "headless",
     "write the run as a video, its format from the name: .mp4 (H.264 and AAC), .webm (VP9 "
     "and Opus), .gif (the 16 colours exactly, looping, no sound, at most 50 frames a "
     "second) or .mkv (lossless: FFV1 frames of exactly the colours shown, and FLAC); every "
     "mode at 4:3 and sharp, the speaker in step",
     [](const std::string& value, Parse* parse, std::string* error) {
       // The format is worked out only to reject a name that has none; what is stored is the path.
       // The message comes from video_format_of.
       VideoFormat format;
       if (!video_format_of(value, &format, error)) return false;
       parse->line.options.video_path = value;
       return true;
     }},
    {"--video-size", "WxH", false, "headless",
     "with --video, the frames' size (default 1440x1080), both even; a whole multiple of a "
     "mode's size shows it pixel for pixel",
     [](const std::string& value, Parse* parse, std::string* error) {
       Options& o = parse->line.options;
       const size_t x = value.find('x');
       // Splits at the first x, so 1440x1080 gives 1440 and 1080, while in 16x16x16 the rest,
       // 16x16, fails as a number. The width may already be stored when the height fails, which
       // does no harm because a failed parse hands nothing to the caller.
       if (x != std::string::npos && parse_int(value.substr(0, x), 16, 8192, &o.video_width) &&
           parse_int(value.substr(x + 1), 16, 8192, &o.video_height) && o.video_width % 2 == 0 &&
           o.video_height % 2 == 0) {
         return true;
       }
       *error = "bad --video-size '" + value + "' (WxH, each even, from 16 to 8192)";
       return false;
     }},
    {"--video-fps", "N", false, "headless",
     "with --video, frames a second of emulated time (default 60)",
     [](const std::string& value, Parse* parse, std::string* error) {
       if (parse_int(value, 1, 240, &parse->line.options.video_fps)) return true;
       *error = "bad --video-fps '" + value + "' (a whole number from 1 to 240)";
       return false;
     }},
    {"--video-hold", "MS", false, "headless",
     "with --video, a key wait that a plain key ends lasts at least MS ms, so that a script "
     "of bare keys shows each screen; a timed key keeps its own time",
     [](const std::string& value, Parse* parse, std::string* error) {
       if (parse_int(value, 0, 3600000, &parse->line.options.video_hold_ms)) return true;
       *error = "bad --video-hold '" + value + "' (milliseconds, from 0 to 3600000)";
       return false;
     }},
    {"--video-from", "WAIT", false, "headless",
     "with --video, begin the clip at key wait WAIT (numbered from 0, as --snap's index.tsv "
     "counts them), with a part of the book: opening, cantor, race, superellipses, blocks, "
     "golden, puzzle, midpoint, hilbert or farewell, from the key that chooses it in the menu, "
     "or at a moment of emulated time: @CYCLES of the 1,193,180 Hz clock, as a recording "
     "names the moment a key came in, or seconds, as 12.5s",
     [](const std::string& value, Parse* parse, std::string* error) {
       // Checks the text and drops the result. The text is stored, and parse_command_line reads it
       // again once both bounds are known, as --video-to may come before or after this option.
       ClipBound bound;
       if (!parse_clip_bound(value, &bound, error)) {
         *error = "bad --video-from: " + *error;
         // The reason from parse_clip_bound is already in the error string, and the line above
         // puts the option's name in front of it.
         return false;
       }
       parse->line.options.video_from = value;
       return true;
     }},
    {"--video-to", "WAIT", false, "headless",
     "with --video, end the clip when key wait WAIT ends, with the part of the book named, "
     "as the menu comes back, or at a moment (@CYCLES or seconds): the clip has no frame from "
     "then on, and the run ends there with status 0, however much of the key script is left "
     "or lacking",
     [](const std::string& value, Parse* parse, std::string* error) {
       ClipBound bound;
       if (!parse_clip_bound(value, &bound, error)) {
         *error = "bad --video-to: " + *error;
         return false;
       }
       parse->line.options.video_to = value;
       return true;
     }},
    {"--clock", "HH:MM:SS", false, "headless",
     "the time of day at start (default 12:00:00; the date is fixed); the window takes the "
     "host's time of day",
     [](const std::string& value, Parse* parse, std::string* error) {
       // Stores seconds since midnight, not the text.
       if (parse_clock(value, &parse->line.options.clock_seconds)) return true;
       *error = "bad --clock '" + value + "' (HH:MM:SS, 00:00:00 to 23:59:59)";
       return false;
     }},
    {"--dir", "DIR", false, nullptr,
     "change to DIR before the program starts; relative paths of --snap, --wav and --trace "
     "are taken before the change",
     [](const std::string& value, Parse* parse, std::string*) {
       parse->line.options.dir = value;
       return true;
     }},
    {"--scale", "N", false, "window", "N times 640x480 (default: the largest that fits)",
     [](const std::string& value, Parse* parse, std::string* error) {
       if (parse_int(value, 1, 16, &parse->line.options.scale)) return true;
       *error = "bad --scale '" + value + "' (a whole number from 1 to 16)";
       return false;
     }},
    {"--fullscreen", nullptr, false, "window", "start in full screen",
     [](const std::string&, Parse* parse, std::string*) {
       parse->line.options.fullscreen = true;
       return true;
     }},
    {"--mute", nullptr, false, "window", "no sound",
     [](const std::string&, Parse* parse, std::string*) {
       parse->line.options.mute = true;
       return true;
     }},
    {"--volume", "P", false, "window", "the volume in percent, 0 to 100 (default 50)",
     [](const std::string& value, Parse* parse, std::string* error) {
       if (parse_int(value, 0, 100, &parse->line.options.volume_percent)) return true;
       *error = "bad --volume '" + value + "' (a whole number from 0 to 100)";
       return false;
     }},
    {"--help", nullptr, false, nullptr, "show this help and exit",
     [](const std::string&, Parse* parse, std::string*) {
       // Goes through ask rather than ending the parse, so the arguments after --help are still
       // read and a bad one among them is still an error.
       ask(parse, CommandAction::kHelp);
       return true;
     }},
    {"--version", nullptr, false, nullptr, "show the version and exit",
     [](const std::string&, Parse* parse, std::string*) {
       ask(parse, CommandAction::kVersion);
       return true;
     }},
};

// A term that reaches the text column would run into its text in the manual page.
constexpr bool terms_fit() {
  // Runs at compile time, so it measures with char_traits, whose length is usable in a constant
  // expression.
  for (const OptionRow& row : kOptions) {
    size_t width = std::char_traits<char>::length(row.name);
    if (row.metavar != nullptr) width += 1 + std::char_traits<char>::length(row.metavar);
    // Two columns of indent and at least two blanks before column 22 leave 18 characters for a
    // term. --snap-limit SIZE takes 17: 2 + 17 + 2 is 21, which fits.
    if (kTermColumn + width + 2 > kTextColumn) return false;
  }
  return true;
}
// make_help relies on this too: it subtracts the term's size from the text column, and an unsigned
// result below zero would wrap to a huge padding.
static_assert(terms_fit(), "an option's term is too wide for the help's term column");

// Matches the whole name, in its exact case; abbreviations are not found. The pointer is to a row
// of the constant table, so it stays good for the whole run, and null means there is no such
// option.
const OptionRow* find_option(const std::string& name) {
  for (const OptionRow& row : kOptions) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Appends `text` word by word from the text column of the current line, continuing on lines
// indented to it.
void append_wrapped(std::string* out, const std::string& text) {
  // The caller has already filled the line up to the text column, so counting starts there and not
  // at 0.
  size_t column = kTextColumn;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    // The last word has no blank after it and runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    const size_t length = end - start;
    // The 1 is the blank before the word: at column 70 a word of 8 ends at 79 and stays, while one
    // of 9 moves to the next line. The first test keeps a word too long for any line from leaving
    // an empty line before it; such a word is written whole.
    if (column > kTextColumn && column + 1 + length > kLineWidth) {
      out->append("\n").append(kTextColumn, ' ');
      column = kTextColumn;
    } else if (column > kTextColumn) {
      // A blank goes only between two words on one line, so no line starts with an extra blank or
      // ends with one.
      out->push_back(' ');
      ++column;
    }
    out->append(text, start, length);
    column += length;
    start = end + 1;
  }
  out->push_back('\n');
}

// Joins the fixed head, one entry per row of kOptions and the fixed tail, so a new row appears in
// the help without further work.
std::string make_help() {
  std::string help = kHelpHead;
  for (const OptionRow& row : kOptions) {
    std::string term = std::string(kTermColumn, ' ') + row.name;
    if (row.metavar != nullptr) term.append(" ").append(row.metavar);
    // Pads the term with blanks to exactly the text column, which is where append_wrapped takes
    // the line to be.
    help += term.append(kTextColumn - term.size(), ' ');
    // An option of one back end gets its name in front, as in "window: no sound" for --mute. The
    // prefix is joined before wrapping, so it counts towards the line's width.
    append_wrapped(&help,
                   row.backend == nullptr ? row.help : std::string(row.backend) + ": " + row.help);
  }
  return help + kHelpTail;
}

// The option that chooses `backend`, as a message tells the user to give it.
std::string asked_by(std::string_view backend) {
  // Headless has its own short option, so messages suggest that; another back end is named through
  // --backend.
  return backend == "headless" ? "--headless" : "--backend " + std::string(backend);
}

}  // namespace

// The macro has to expand to a string literal, as the three pieces are joined by the compiler.
const char kVersionText[] = "tessellon " TESS_VERSION "\n";

const std::string& help_text() {
  // Built on the first call and kept, so the returned reference stays valid and later calls cost
  // nothing.
  static const std::string help = make_help();
  return help;
}

// Works on a Parse of its own and stops at the first error, leaving the caller's line as it was.
// An option given twice runs its setter twice, so for a plain value the later one stands.
bool parse_command_line(int argc, char** argv, CommandLine* line, std::string* error) {
  Parse parse;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Finding "--" at position 0 tests for the prefix. A bare "--" is refused as well, since there
    // are no operands for it to introduce.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      *error = "unexpected argument '" + arg + "' (the program takes none)";
      return false;
    }
    // Only the first equals sign splits, so a value may contain more of them: --wav=a=b.wav names
    // the file a=b.wav. With none, substr takes the whole argument as the name.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionRow* row = find_option(name);
    if (row == nullptr) {
      *error = "unknown option '" + name + "'";
      return false;
    }
    std::string value;
    // Tested on the sign and not on the value, so --mute= is refused as well.
    if (row->metavar == nullptr && eq != std::string::npos) {
      *error = "option " + name + " takes no value";
      return false;
    }
    if (row->metavar != nullptr) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        // Takes the next argument whatever it looks like, even one that starts with dashes, and
        // steps past it so that the loop does not read it as an option.
        value = argv[++i];
      } else {
        *error = "option " + name + " needs a value";
        return false;
      }
      // Covers both ways of giving a value: --wav= and --wav followed by an empty argument.
      if (value.empty() && !row->empty_value_ok) {
        *error = "option " + name + " needs a value";
        return false;
      }
    }
    if (!row->set(value, &parse, error)) return false;
    // Noted only after the setter has accepted the value. The check waits because --headless may
    // follow the option that needs it.
    if (row->backend != nullptr) parse.line.backend_options.push_back({row->name, row->backend});
  }
  const Options& options = parse.line.options;
  // Applies to every action, so the clash is an error even beside --help, unlike the next two
  // rules, which hold for a real run alone.
  if (parse.has_keys && !options.keys_file.empty()) {
    *error = "--keys and --keys-file both give the key script; give one";
    return false;
  }
  // Limited to a run, so --help or --version still answers when --snap is lacking.
  if (parse.line.action == CommandAction::kRun && !options.snap_on.empty() &&
      options.snap_dir.empty()) {
    *error = "--snap-on needs --snap DIR";
    return false;
  }
  for (const BackendOption& given : parse.line.backend_options) {
    // The eight characters compared include the last dash, so --video itself does not match and
    // every option that only shapes the video does. Order is free, as the path is looked up after
    // the loop.
    if (std::strncmp(given.option, "--video-", 8) == 0 && options.video_path.empty() &&
        parse.line.action == CommandAction::kRun) {
      *error = std::string(given.option) + " needs --video FILE";
      return false;
    }
  }
  ClipBound from, to;
  std::string ignored;
  // Only bounds of the same kind can be compared before the run: two wait numbers or two moments.
  // A name, or a wait against a moment, is let through. Waits may be equal, because a wait has a
  // length and 3 to 3 covers it; equal moments would leave a clip of no length, so they are
  // refused. An empty text does not parse, which skips the test.
  if (parse_clip_bound(options.video_from, &from, &ignored) &&
      parse_clip_bound(options.video_to, &to, &ignored) && !from.by_name && !to.by_name &&
      from.at_moment == to.at_moment &&
      (from.at_moment ? from.cycles >= to.cycles : from.wait > to.wait)) {
    *error = "--video-from " + options.video_from +
             (from.at_moment ? " is not before" : " comes after") + " --video-to " +
             options.video_to;
    return false;
  }
  *line = std::move(parse.line);
  // The line above has moved the contents out, and options refers into what was moved, so neither
  // may be read from here on.
  return true;
}

// Takes the back end actually in use, which the parsed line need not name, and reports the first
// option given that belongs to another. Options open to all back ends are not in the list, so they
// pass unseen.
bool check_backend_options(const CommandLine& line, std::string_view backend, std::string* error) {
  for (const BackendOption& given : line.backend_options) {
    if (backend != given.backend) {
      *error = std::string(given.option) + " works only with " + asked_by(given.backend);
      return false;
    }
  }
  return true;
}

}  // namespace pc
