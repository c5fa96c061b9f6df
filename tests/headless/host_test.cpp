// The host command line and the headless back end end to end, through the probe program.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scenario.h"

namespace {
namespace fs = std::filesystem;
using scenario::Rect;

using scenario::RunOptions;

// Runs the probe program with a key script through the shared harness, which adds the options for
// the key script, snapshots and trace that RunOptions asks for. Tests that must control the exact
// command line call run_raw instead.
scenario::Run probe(const std::string& keys, const RunOptions& options = {}) {
  return scenario::run_program("tess_probe", {}, keys, options);
}

// Reads an n-byte little-endian number by starting at its highest byte and shifting down: the
// bytes 44 AC 00 00 give 0x0000AC44, which is 44100. The cast to uint8_t matters because a plain
// char of 0xAC may be negative, and its sign bits would then fill v. Nothing checks the range
// here, so callers first assert that the text is long enough, and n must be at most 4.
uint32_t le(const std::string& bytes, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Counts newline characters, so a message counts as one line once it is ended: text without a
// final newline gives 0.
int count_lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Each row pairs a command line with the piece of text its refusal must name. The rows cover
// unknown options, missing or out-of-range values, faults inside key scripts and snapshot lists,
// and options that contradict the chosen back end.
TEST(Host, BadOptionsValuesAndScriptsEndWithStatusTwoAndOneLine) {
  const struct {
    std::vector<std::string> argv;
    const char* named;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--headless", "--keys"}, "--keys"},
      {{"--headless", "--clock=24:00:00"}, "24:00:00"},
      {{"--headless", "--clock", "12:00"}, "12:00"},
      {{"--headless", "--clock=12:60:00"}, "12:60:00"},
      {{"--volume=101"}, "101"},
      {{"--volume", "-1"}, "-1"},
      {{"--scale=0"}, "0"},
      {{"--scale=two"}, "two"},
      {{"--headless=yes"}, "--headless"},
      {{"iter.gxl"}, "iter.gxl"},
      {{"--snap=/tmp/x"}, "--snap"},
      {{"--headless", "--keys=enter foo"}, "'foo'"},
      {{"--headless", "--keys", "a +500"}, "'+500'"},
      {{"--headless", "--snap=/tmp/x", "--snap-on=key,bogus"}, "'bogus'"},
      {{"--headless", "--snap=/tmp/x", "--snap-on", "every=0"}, "'every=0'"},
      {{"--headless", "--snap=/tmp/x", "--snap-on", "flip,"}, "''"},
      {{"--headless", "--snap-on=flip"}, "--snap-on"},
      {{"--backend=sdl"}, "unknown back end 'sdl' (known: window, headless)"},
      {{"--backend="}, "--backend needs a value"},
      {{"--headless", "--backend", "window"}, "--headless and --backend window"},
      {{"--backend=window", "--backend=headless"}, "--backend window and --backend headless"},
      {{"--backend=headless", "--scale=2"}, "--scale works only with --backend window"},
      {{"--headless", "--mute"}, "--mute works only with --backend window"},
      {{"--backend=window", "--snap=/tmp/x"}, "--snap works only with --headless"},
      {{"--clock=06:30:00"}, "--clock works only with --headless"},
  };
  for (const auto& c : cases) {
    const scenario::Run run = scenario::run_raw("tess_probe", c.argv);
    const std::string what = c.argv.back();
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(count_lines(run.err), 1) << what << ": " << run.err;
    // With a start position of 0, rfind can match only at the very beginning, so this is a
    // starts-with test. The same idiom serves throughout these tests.
    EXPECT_EQ(run.err.rfind("tessellon: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("; try --help\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // The probe prints when it runs, so empty standard output shows that the command line was
    // refused before the program began.
    EXPECT_TRUE(run.out.empty()) << what << " ran the program: " << run.out;
  }
}

// Checks the help for the names it must mention and then for its layout, since the manual page is
// built from the same text.
TEST(Host, HelpAndVersion) {
  const scenario::Run help = scenario::run_raw("tess_probe", {"--headless", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--backend",
                             "--headless",
                             "--keys",
                             "--snap",
                             "--snap-on",
                             "every=MS",
                             "--wav",
                             "--trace",
                             "--clock",
                             "--dir",
                             "--scale",
                             "--fullscreen",
                             "--mute",
                             "--volume",
                             "--help",
                             "--version",
                             "+N",
                             "f10",
                             "Exit status",
                             "Esc",
                             "--record",
                             "tessellon-recording 1",
                             "@CALL.NAP/CYCLES"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // The options' lines, made from the parser's table, keep the columns the manual page is
  // made from: a term in column 2 and its text from column 22, within 79 columns.
  const size_t options = help.out.find("\nOptions:\n");
  ASSERT_NE(options, std::string::npos);
  const size_t end = help.out.find("\n\n", options);
  // The 10 is the length of the heading with the newline on either side of it, so the text starts
  // at the first option line. It stops before the blank line, which leaves the last line without a
  // newline; getline still returns it.
  std::istringstream lines(help.out.substr(options + 10, end - options - 10));
  int terms = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    // This must stop the test rather than just record a failure, because the next check indexes
    // the line at 22.
    ASSERT_GT(line.size(), 22u) << line;
    EXPECT_NE(line[22], ' ') << line;
    // Counting from 0, the two columns before the text are blank, so a term that shares its line
    // with text has to end by column 19.
    EXPECT_EQ(line.substr(20, 2), "  ") << line;
    // A line that starts with two spaces and dashes opens a new option. The others continue the
    // text above, so their first character that is not a space must stand at column 22.
    if (line.rfind("  --", 0) == 0) {
      ++terms;
    } else {
      EXPECT_EQ(line.find_first_not_of(' '), 22u) << line;
    }
  }
  // Every option has its term line; options are only ever added.
  EXPECT_GE(terms, 24);
  const scenario::Run version = scenario::run_raw("tess_probe", {"--version"});
  EXPECT_EQ(version.status, 0);
  // The version is VERSION's, the one place it is kept.
  std::string number = scenario::read_file(TESS_SOURCE_DIR "/VERSION");
  // Strips the newlines at the end and nothing else. If the file held newlines alone,
  // find_last_not_of would return npos, npos + 1 wraps to 0, and the whole string would be erased.
  number.erase(number.find_last_not_of("\n") + 1);
  EXPECT_EQ(version.out, "tessellon " + number + "\n");
}

// Runs the page script with the built probe as its argument and looks for roff markup in what it
// prints. Hyphens in option names appear escaped, and the font changes to bold for the option and
// to italic for its value.
TEST(Host, ManualPageIsMadeFromTheHelp) {
  const scenario::Run run = scenario::run_raw(
      "/bin/sh", {TESS_SOURCE_DIR "/host/make_manpage.sh", TESS_BINARY_DIR "/tess_probe"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(".TH TESSELLON 6 ", 0), 0u);
  for (const char* part :
       {".SH SYNOPSIS", ".SH OPTIONS", ".SH KEY SCRIPTS", ".SH EXIT STATUS",
        "\\fB\\-\\-clock\\fR \\fIHH:MM:SS\\fR", "\\fB\\-\\-backend\\fR \\fINAME\\fR"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
}

TEST(Host, BackendHelpListsEachBackEndWithWhetherItCanRunHere) {
  const scenario::Run here = scenario::run_raw("tess_probe", {"--backend", "help"});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(count_lines(here.out), 2) << here.out;
  EXPECT_EQ(here.out.find("window    a window"), 0u) << here.out;
  EXPECT_NE(here.out.find(" (available)\nheadless  no window"), std::string::npos) << here.out;
  // The text " (available)\n" is 13 characters long: a space, eleven for the bracketed word and a
  // newline. This pins the end of the headless line, while the check before it pins the end of the
  // window's.
  EXPECT_EQ(here.out.substr(here.out.size() - 13), " (available)\n") << here.out;

  // Without its module the window is listed as one that cannot run, with the reason.
  const fs::path alone = here.dir / "alone";
  fs::create_directories(alone);
  // The window module is looked for beside the program, so a copy in a folder of its own cannot
  // find it. The build folder stays untouched.
  fs::copy_file(TESS_BINARY_DIR "/tess_probe", alone / "tess_probe");
  const scenario::Run bare =
      scenario::run_raw((alone / "tess_probe").string(), {"--backend=help", "--headless"});
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(count_lines(bare.out), 2) << bare.out;
  EXPECT_NE(bare.out.find("real time (unavailable: the window back end tessellon-window.so is "
                          "not installed beside " +
                          alone.string()),
            std::string::npos)
      << bare.out;
  EXPECT_NE(bare.out.find(" (available)\n"), std::string::npos) << bare.out;
  EXPECT_TRUE(bare.err.empty()) << bare.err;
}

// Runs one key script under three ways of naming the headless back end and compares output, trace
// and pictures with those of the first.
TEST(Host, BackendHeadlessIsWhatHeadlessIsShortFor) {
  RunOptions options;
  // Keeps the harness from adding --headless itself; otherwise the names in the table would not be
  // what selects the back end.
  options.headless = false;
  const std::vector<std::string> namings[] = {
      {"--headless"}, {"--backend", "headless"}, {"--backend=headless", "--headless"}};
  std::vector<scenario::Run> runs;
  for (const auto& naming : namings) {
    options.extra = naming;
    runs.push_back(probe("m g p q", options));
  }
  // The first run is the yardstick for the others, so it is checked on its own terms first.
  // Without this, three runs failing alike would agree with one another.
  EXPECT_EQ(runs[0].status, 5) << runs[0].err;
  EXPECT_NE(runs[0].out.find("sdl absent"), std::string::npos) << runs[0].out;
  ASSERT_EQ(runs[0].snaps.size(), 4u);
  for (size_t i = 1; i < runs.size(); ++i) {
    const std::string what = namings[i].front();
    EXPECT_EQ(runs[i].status, runs[0].status) << what << ": " << runs[i].err;
    EXPECT_EQ(runs[i].out, runs[0].out) << what;
    EXPECT_EQ(runs[i].trace_lines, runs[0].trace_lines) << what;
    // The counts must match before the loop below uses one index for both lists.
    ASSERT_EQ(runs[i].snaps.size(), runs[0].snaps.size()) << what;
    for (size_t k = 0; k < runs[0].snaps.size(); ++k) {
      EXPECT_EQ(scenario::read_file(runs[i].snaps[k].path),
                scenario::read_file(runs[0].snaps[k].path))
          << what << " " << runs[0].snaps[k].file;
    }
  }
}

// Six keys make six key waits, and each picture is taken before its key is read. Picture 0 is
// therefore the text screen at the start, and picture i shows what key i, counting from 1, has
// drawn.
TEST(Host, SnapshotsShowEachModeAsDrawnWithItsPalette) {
  const scenario::Run run = probe("g p e l t q");
  ASSERT_EQ(run.status, 5) << run.err;
  EXPECT_EQ(scenario::read_file(run.dir / "snap" / "index.tsv"),
            "file\tmode\tms\twhy\n"
            "0000.png\t0x03\t2\tkey\n0001.png\t0x12\t2\tkey\n0002.png\t0x12\t2\tkey\n"
            "0003.png\t0x10\t2\tkey\n0004.png\t0x0d\t2\tkey\n0005.png\t0x03\t2\tkey\n");
  ASSERT_EQ(run.snaps.size(), 6u);
  const int sizes[6][2] = {{640, 400}, {640, 480}, {640, 480}, {640, 350}, {320, 200}, {640, 400}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(run.snaps[i].w, sizes[i][0]) << i;
    EXPECT_EQ(run.snaps[i].h, sizes[i][1]) << i;
  }
  const auto& red = run.snaps[1];
  EXPECT_TRUE(scenario::has_rect(red, Rect{10, 20, 49, 29}, 4));
  // The rectangle's corners are inclusive: 10 to 49 is 40 columns and 20 to 29 is 10 rows. Since
  // the block holds 400 pixels of colour 4 and the screen has exactly 400, none lies outside it.
  // The next line shows that the rest is background.
  EXPECT_EQ(scenario::count_color(red, 4), 40 * 10);
  EXPECT_EQ(scenario::count_color(red, 0), 640 * 480 - 400);
  const uint8_t standard[3][3] = {{0, 0, 0}, {0, 0, 170}, {170, 0, 0}};
  for (int c : {0, 1}) {
    // Palette entries are compared as 8-bit levels. The 170 is the VGA's 6-bit level 42 scaled up,
    // 42 * 255 / 63.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(red.palette[c][k], standard[c][k]);
  }
  // After the palette change: colour 1 shows EGA colour 63, DAC register 4 is magenta.
  const auto& recoloured = run.snaps[2];
  // A palette change alters how colour numbers look and not the numbers stored in the picture, so
  // the pixels must be equal while the palettes differ.
  EXPECT_TRUE(scenario::same_pixels(red, recoloured));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(recoloured.palette[1][k], 255);
  EXPECT_EQ(recoloured.palette[4][0], 255);
  EXPECT_EQ(recoloured.palette[4][1], 0);
  EXPECT_EQ(recoloured.palette[4][2], 255);
  // The 640 x 350 screen shows page 1, where the only pixel is.
  EXPECT_EQ(run.snaps[3].at(0, 0), 2);
  EXPECT_EQ(scenario::count_color(run.snaps[3], 0), 640 * 350 - 1);
  EXPECT_TRUE(scenario::has_rect(run.snaps[4], Rect{0, 0, 319, 0}, 9));
  EXPECT_GT(scenario::count_color(run.snaps[5], 7), 0) << "the text line is on the screen";

  EXPECT_EQ(run.lines_matching("mode"),
            (std::vector<std::string>{"mode 0x12", "mode 0x10", "mode 0x0D", "mode 0x03"}));
  // Comparing the whole list, rather than searching for one line, also fails when the program
  // makes a palette change too many.
  EXPECT_EQ(run.lines_matching("palette"), std::vector<std::string>{"palette 1 63"});
  EXPECT_EQ(run.lines_matching("dac"), std::vector<std::string>{"dac 4 63 0 63"});
  EXPECT_EQ(run.lines_matching("page"), std::vector<std::string>{"page 1"});
  const auto typed = run.lines_matching("typed");
  const auto read = run.lines_matching("read");
  ASSERT_EQ(typed.size(), 6u);
  // A key is traced as its BIOS code, with the scan code in the high byte and the character in the
  // low one: 0x22 is the G key and 0x67 is 'g'. Likewise 0x1071 below is the Q key with 'q'.
  EXPECT_EQ(typed.front(), "typed 0x2267");
  EXPECT_EQ(read.size(), 6u);
  EXPECT_EQ(read.back(), "read 0x1071");
  ASSERT_FALSE(run.trace_lines.empty());
  EXPECT_EQ(run.trace_lines.back(), "2.001 exit 5");
}

// --snap-on, one kind at a time: the probe sets 640 x 480 with a red block ('g'), then
// 640 x 350 shown from page 1 ('e'), sleeps 2 s ('z'), and goes to text mode ('t').
TEST(Host, SnapOnTakesTheScreenAtFlipsModeSetsAndIntervals) {
  // Runs the same script with a different list of snapshot kinds each time. The status is checked
  // with EXPECT because a fatal ASSERT returns nothing and cannot be used in a lambda that returns
  // a Run.
  const auto snaps_on = [](const std::string& list) {
    RunOptions options;
    options.extra = {"--snap-on", list};
    scenario::Run run = probe("g e z t q", options);
    EXPECT_EQ(run.status, 5) << list << ": " << run.err;
    return run;
  };
  // Gathers one text field from every snapshot, in order. The field is chosen by a plain function
  // pointer, so a lambda passed here must capture nothing.
  const auto column = [](const scenario::Run& run,
                         const std::string& (*field)(const scenario::Snapshot&)) {
    std::vector<std::string> values;
    for (const auto& s : run.snaps) values.push_back(field(s));
    return values;
  };
  // The return type is spelled out so that a reference to the snapshot's own string comes back. A
  // deduced type would be a copy and would not match the pointer that column takes.
  const auto why = [](const scenario::Snapshot& s) -> const std::string& { return s.why; };

  // flip: once, as the page-1 screen is shown; no key waits.
  const scenario::Run flip = snaps_on("flip");
  EXPECT_EQ(scenario::read_file(flip.dir / "snap" / "index.tsv"),
            "file\tmode\tms\twhy\n0000.png\t0x10\t2\tflip\n");
  ASSERT_EQ(flip.snaps.size(), 1u);
  EXPECT_EQ(flip.snaps[0].at(0, 0), 2);

  // mode: just before each mode set, so each screen's last picture is kept.
  const scenario::Run mode = snaps_on("mode");
  ASSERT_EQ(mode.snaps.size(), 3u);
  EXPECT_EQ(column(mode, why), (std::vector<std::string>{"mode", "mode", "mode"}));
  // The recorded mode is the one being left. The keys g, e and t each set a mode, so the three
  // pictures show the starting text screen, the red block and the page-1 screen.
  EXPECT_EQ(mode.snaps[0].mode, 0x03);
  EXPECT_EQ(mode.snaps[1].mode, 0x12);
  EXPECT_EQ(scenario::count_color(mode.snaps[1], 4), 40 * 10);  // the red block, before 0x10
  EXPECT_EQ(mode.snaps[2].mode, 0x10);
  // The sleep begins at about 2 ms on the emulated clock and lasts 2000, so the change back to
  // text mode comes at 2002.
  EXPECT_EQ(mode.snaps[2].ms, 2002u);
  EXPECT_EQ(mode.snaps[2].at(0, 0), 2);

  // every=500: on the emulated clock, also while the program sleeps.
  const scenario::Run every = snaps_on("every=500");
  // The ticks at 500, 1000, 1500 and 2000 ms all fall before the mode set at 2002, so each shows
  // mode 0x10. The run ends long before a fifth tick at 2500.
  ASSERT_EQ(every.snaps.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(every.snaps[i].why, "every");
    EXPECT_EQ(every.snaps[i].ms, 500 * (i + 1));
    EXPECT_EQ(every.snaps[i].mode, 0x10);
  }

  // key is the default, and the kinds combine in the order things happen.
  const scenario::Run key = snaps_on("key,flip");
  // The first two waits are for g and e. Handling e shows page 1, which puts the flip third, and
  // the waits for z, t and q follow.
  EXPECT_EQ(column(key, why),
            (std::vector<std::string>{"key", "key", "flip", "key", "key", "key"}));
  const scenario::Run plain = probe("g e z t q");
  EXPECT_EQ(column(plain, why), (std::vector<std::string>{"key", "key", "key", "key", "key"}));
}

// Covers a return from the program, an exit call deep inside it and a script that runs out. In
// each case the last trace event must carry the same status as the process.
TEST(Host, ExitStatusesOfEveryEnd) {
  const struct {
    const char* keys;
    int status;
    bool says_used_up;
  } cases[] = {
      {"esc", 0, false},  // the program returns 0
      {"q", 5, false},    // ... or 5
      {"x", 7, false},    // exit(7) from inside
      {"a b", 3, true},   // waits with the script used up
      {"", 3, true},
  };
  for (const auto& c : cases) {
    const scenario::Run run = probe(c.keys);
    EXPECT_EQ(run.status, c.status) << c.keys;
    ASSERT_FALSE(run.trace_lines.empty()) << c.keys;
    EXPECT_EQ(run.events().back().event + " " + run.events().back().args,
              "exit " + std::to_string(c.status));
    // Compares two truth values, so the check works both ways: the message must be the whole of
    // standard error when the script runs out, and must not be when the program ends by itself.
    EXPECT_EQ(run.err == "tessellon: the program waits for a key and the key script is used up\n",
              c.says_used_up)
        << c.keys << ": " << run.err;
  }
}

TEST(Host, TimedKeysArriveDuringPausesAndKeyWaits) {
  // A tick pause polled with kbhit, a millisecond sleep, and a key wait that runs on to the
  // key: each timed key lands its delay after the key before it.
  const scenario::Run run = probe("w +100 a z +300 b +1500 q");
  ASSERT_EQ(run.status, 5) << run.err;
  const auto typed = run.events("typed");
  ASSERT_EQ(typed.size(), 5u);
  EXPECT_NEAR(typed[1].ms - typed[0].ms, 100, 0.01);
  // The z has no delay of its own, so it is held back until the program next waits for a key. That
  // happens almost at once after the pause is cut.
  EXPECT_NEAR(typed[2].ms - typed[1].ms, 0, 2.01) << "z typed at the next key wait";
  EXPECT_NEAR(typed[3].ms - typed[2].ms, 300, 0.01);
  // A timer tick lasts about 54.9 ms, so 100 ms hold one full tick but not two. 0x1E61 is the code
  // for 'a'.
  EXPECT_NE(run.out.find("pause cut after 1 ticks by 0x1E61\n"), std::string::npos) << run.out;
  // The program reports the time in whole milliseconds, so the trace's finer time is rounded
  // before the expected text is built from it.
  const long cut = std::lround(typed[3].ms);
  EXPECT_NE(run.out.find("sleep cut at " + std::to_string(cut) + " ms by 0x3062\n"),
            std::string::npos)
      << run.out;
  const auto q = run.events("typed 0x1071");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].ms - typed[3].ms, 1500, 0.01);
  // The program blocked for q right after b: the snapshot is taken then, not at 1500 ms.
  ASSERT_EQ(run.snaps.size(), 3u);
  EXPECT_NEAR(run.snaps[2].ms, typed[3].ms, 1.0);
}

TEST(Host, ClockSetsTheTimeOfDayAndTheTickCountWrapsAtMidnight) {
  RunOptions options;
  options.clock = "23:59:59";
  const scenario::Run run = probe("+2000 c q", options);
  ASSERT_EQ(run.status, 5) << run.err;
  // The timer runs at 1193180 / 65536, about 18.2 ticks a second, so 86399 seconds give 1573021.
  // The product is over 100 thousand million, which is why the arithmetic is done in unsigned long
  // long.
  const long start_ticks = static_cast<long>(86399ull * 1193180 / 65536);
  EXPECT_EQ(run.out.rfind("ticks " + std::to_string(start_ticks) + " time ", 0), 0u) << run.out;
  // Two seconds on, the count has passed midnight and starts again from 0.
  const size_t second = run.out.find("\nticks ");
  ASSERT_NE(second, std::string::npos) << run.out;
  // Skips the seven characters of "\nticks " and lets strtol stop at the space after the number.
  // The first count stands at the very start of the output with no newline before it, so the
  // search found the second.
  const long after = std::strtol(run.out.c_str() + second + 7, nullptr, 10);
  EXPECT_GE(after, 0);
  // Two seconds are 36.4 ticks, so a count that started again at midnight stays below 37. One that
  // ran on would be above 1573000.
  EXPECT_LT(after, 37) << run.out;

  // The value may also come as the next argument.
  const scenario::Run spaced =
      scenario::run_raw("tess_probe", {"--headless", "--keys", "q", "--clock", "06:30:00"});
  EXPECT_EQ(spaced.status, 5) << spaced.err;
  EXPECT_EQ(spaced.out.rfind("ticks " + std::to_string(23400ull * 1193180 / 65536) + " ", 0), 0u)
      << spaced.out;

  // With no time given the emulated day starts at noon, which is tick 786520.
  const scenario::Run noon = probe("q");
  EXPECT_EQ(noon.out.rfind("ticks " + std::to_string(12ull * 3600 * 1193180 / 65536) + " ", 0), 0u)
      << noon.out;
}

TEST(Host, DirChangesTheFolderAfterOutputPathsAreTaken) {
  // This run serves to provide a fresh folder; how it ends does not matter here.
  const scenario::Run first = probe("");
  const fs::path book = first.dir / "book";
  fs::create_directories(book);
  std::ofstream(book / "probe-marker") << "x";
  RunOptions options;
  options.cwd = first.dir;
  // Turns off the harness's own snapshot and trace paths, so the relative ones on the command line
  // below are the ones in force.
  options.snap = options.trace = false;
  const scenario::Run run = scenario::run_raw(
      "tess_probe", {"--headless", "--dir=book", "--keys=f q", "--snap=snaps", "--trace=trace.txt"},
      options);
  ASSERT_EQ(run.status, 5) << run.err;
  EXPECT_NE(run.out.find("marker here"), std::string::npos) << run.out;
  // The relative output paths belong to the folder the command was started in, although the
  // program itself runs in book and finds the marker there.
  EXPECT_TRUE(fs::exists(first.dir / "snaps" / "0000.png"));
  EXPECT_TRUE(fs::exists(first.dir / "trace.txt"));
  EXPECT_FALSE(fs::exists(book / "snaps"));

  const scenario::Run elsewhere = probe("f q");
  EXPECT_NE(elsewhere.out.find("marker absent"), std::string::npos) << elsewhere.out;

  // A folder to change to, or an output that cannot be made: one line and status 2, and
  // the program never starts.
  const fs::path file = first.dir / "book" / "probe-marker";
  const std::vector<std::string> cases[] = {
      {"--headless", "--dir=/nonexistent/x"},
      {"--headless", "--snap=" + (file / "snaps").string()},
      {"--headless", "--wav=" + (file / "out.wav").string()},
      {"--headless", "--trace=" + (file / "trace.txt").string()},
  };
  for (const auto& argv : cases) {
    const scenario::Run failed = scenario::run_raw("tess_probe", argv);
    EXPECT_EQ(failed.status, 2) << argv.back();
    EXPECT_EQ(count_lines(failed.err), 1) << failed.err;
    EXPECT_EQ(failed.err.rfind("tessellon: ", 0), 0u) << failed.err;
    EXPECT_TRUE(failed.out.empty()) << failed.out;
  }
}

TEST(Host, AnOutputThatFailsDuringTheRunEndsItWithStatusTwo) {
  // A full device opens fine and fails only once written to: the run goes on to its end,
  // then says so in one line. A snapshot folder holding what is no snapshot (a folder in a
  // snapshot's name) is refused before the run, in one line naming it.
  const scenario::Run first = probe("");
  const fs::path snaps = first.dir / "blocked-snaps";
  // Makes a folder, not a file, under the name of the first snapshot.
  fs::create_directories(snaps / "0000.png");
  const struct {
    std::vector<std::string> argv;
    const char* named;
  } cases[] = {
      {{"--headless", "--keys=s q", "--wav=/dev/full"}, "/dev/full"},
      {{"--headless", "--keys=s q", "--trace=/dev/full"}, "/dev/full"},
      {{"--headless", "--keys=q", "--snap=" + snaps.string()}, "0000.png"},
  };
  for (const auto& c : cases) {
    const scenario::Run run = scenario::run_raw("tess_probe", c.argv);
    // The script ends with q, which would give status 5, but the failed output takes precedence.
    EXPECT_EQ(run.status, 2) << c.argv.back() << ": " << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("tessellon: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

TEST(Host, SpeakerToneIsTracedAndWrittenToTheWav) {
  RunOptions options;
  options.wav = true;
  const scenario::Run run = probe("s q", options);
  ASSERT_EQ(run.status, 5) << run.err;
  const auto speaker = run.events("speaker");
  ASSERT_EQ(speaker.size(), 3u);
  EXPECT_EQ(speaker[0].args, "440");
  EXPECT_EQ(speaker[1].args, "881");
  EXPECT_EQ(speaker[2].args, "off");

  const std::string wav = scenario::read_file(run.wav);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own eight bytes of tag and length. The data size checked further
  // down leaves out the whole 44-byte header.
  EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(wav, 16, 4), 16u);
  EXPECT_EQ(le(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(le(wav, 22, 2), 1u);      // mono
  EXPECT_EQ(le(wav, 24, 4), 44100u);  // rate
  // Bytes per second are 44100 samples of 2 bytes each, and a mono frame is those same 2 bytes.
  EXPECT_EQ(le(wav, 28, 4), 88200u);
  EXPECT_EQ(le(wav, 32, 2), 2u);
  EXPECT_EQ(le(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  const size_t samples = le(wav, 40, 4) / 2;
  EXPECT_EQ(le(wav, 40, 4) + 44, wav.size());
  // From time 0 to the exit.
  const double end_ms = run.events("exit").back().ms;
  // At 44.1 samples a millisecond, the sound must cover the whole emulated run, silence included,
  // to within two samples.
  EXPECT_NEAR(static_cast<double>(samples), end_ms * 44.1, 2.0);
  // The two bytes are read as an unsigned number, and the cast to int16_t restores the sign:
  // 0xFFFF becomes -1. Index i counts samples after the header and must stay below the number of
  // samples.
  auto sample = [&](size_t i) { return static_cast<int16_t>(le(wav, 44 + 2 * i, 2)); };
  // Finds the largest swing either side of zero from from_ms up to but not including to_ms. Both
  // times are turned into sample numbers by cutting off the fraction.
  auto peak = [&](double from_ms, double to_ms) {
    int most = 0;
    for (size_t i = static_cast<size_t>(from_ms * 44.1); i < static_cast<size_t>(to_ms * 44.1);
         ++i) {
      most = std::max(most, std::abs(int(sample(i))));
    }
    return most;
  };
  EXPECT_EQ(peak(0, speaker[0].ms - 0.1), 0) << "silent before the tone";
  // The first 20 ms of each tone are left out, so the level is judged once the tone is under way.
  // It must be clearly audible yet, for the first tone, below half of full scale.
  EXPECT_GT(peak(speaker[0].ms + 20, speaker[1].ms), 6000);
  EXPECT_LT(peak(speaker[0].ms + 20, speaker[1].ms), 16384);
  EXPECT_GT(peak(speaker[1].ms + 20, speaker[2].ms), 6000);
}

TEST(Host, SameCommandGivesByteIdenticalFiles) {
  RunOptions options;
  options.wav = true;
  const std::string keys = "g p s +40 w e +700 z l c t +5 a q";
  const scenario::Run a = probe(keys, options);
  const scenario::Run b = probe(keys, options);
  ASSERT_EQ(a.status, 5) << a.err;
  EXPECT_EQ(b.status, 5);
  EXPECT_EQ(a.out, b.out);
  ASSERT_EQ(a.snaps.size(), b.snaps.size());
  // A lower bound on the pictures keeps the comparison from passing on runs that produced next to
  // nothing.
  ASSERT_GE(a.snaps.size(), 8u);
  for (size_t i = 0; i < a.snaps.size(); ++i) {
    EXPECT_EQ(scenario::read_file(a.snaps[i].path), scenario::read_file(b.snaps[i].path)) << i;
  }
  for (const char* file : {"snap/index.tsv", "trace.txt", "out.wav"}) {
    const std::string bytes = scenario::read_file(a.dir / file);
    // Two empty files would also be equal, so each must hold something before equality means
    // anything.
    EXPECT_FALSE(bytes.empty()) << file;
    EXPECT_EQ(bytes, scenario::read_file(b.dir / file)) << file;
  }
}

TEST(Host, SignalsEndAHeadlessRunWithItsFilesComplete) {
  // The probe raises the signal itself at a known point and then reads the clock for ever;
  // the far timed key keeps the run from counting as stalled, so only the signal ends it.
  const struct {
    const char* key;
    // The status follows the shell's convention of 128 plus the signal's number: 143 for SIGTERM,
    // 130 for SIGINT and 129 for SIGHUP.
    int status;
  } cases[] = {{"T", 128 + SIGTERM}, {"I", 128 + SIGINT}, {"U", 128 + SIGHUP}};
  for (const auto& c : cases) {
    RunOptions options;
    options.wav = true;
    // The last key is due a whole day of emulated time later, 86400000 ms.
    const scenario::Run run = probe(std::string("g s ") + c.key + " +86400000 a", options);
    EXPECT_EQ(run.status, c.status) << c.key << ": " << run.err;
    ASSERT_FALSE(run.trace_lines.empty());
    EXPECT_EQ(run.events().back().event + " " + run.events().back().args,
              "exit " + std::to_string(c.status));
    // The three waits are for g, s and the key that raises the signal.
    EXPECT_EQ(run.snaps.size(), 3u) << "every snapshot up to the signal is listed";
    const std::string wav = scenario::read_file(run.wav);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(le(wav, 40, 4) + 44, wav.size()) << "the WAV header is completed";
    EXPECT_NEAR(le(wav, 40, 4) / 2.0, run.events("exit").back().ms * 44.1, 2.0);
  }
}

// The key r makes the probe fail from inside. The run must report it in one line with status 1 and
// still finish the trace, the snapshot index and the WAV header.
TEST(Host, AFaultInTheProgramStillCompletesEveryFile) {
  RunOptions options;
  options.wav = true;
  const scenario::Run run = probe("g s r", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessellon: the program stopped: probe fault\n");
  ASSERT_FALSE(run.trace_lines.empty());
  EXPECT_EQ(run.events().back().event + " " + run.events().back().args, "exit 1");
  EXPECT_EQ(run.snaps.size(), 3u) << "the index lists every snapshot up to the fault";
  const std::string wav = scenario::read_file(run.wav);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(le(wav, 40, 4) + 44, wav.size());
}

TEST(Host, TheWindowIsAModuleThatOnlyAWindowRunLoads) {
  RunOptions options;
  // Snapshots are refused with a window, and the same options are used again for the window run
  // below.
  options.snap = false;
  const scenario::Run headless = probe("m q", options);
  EXPECT_EQ(headless.status, 5) << headless.err;
  EXPECT_NE(headless.out.find("sdl absent"), std::string::npos) << headless.out;

  // With SDL's dummy drivers the window opens unseen.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  options.headless = false;
  options.extra = {"--mute"};
  const scenario::Run window = probe("m q", options);
  EXPECT_EQ(window.status, 5) << window.err;
  EXPECT_NE(window.out.find("sdl loaded"), std::string::npos) << window.out;
  ASSERT_FALSE(window.trace_lines.empty());
  // Cuts the time off the last trace line, because a window runs in real time and its moment of
  // exit varies.
  EXPECT_EQ(window.trace_lines.back().substr(window.trace_lines.back().find(' ')), " exit 5");

  // Without a sound device the window says so in one line of its own, and nothing of the
  // audio library's (a machine with a device says nothing at all).
  options.extra = {};
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  const scenario::Run unheard = probe("q", options);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(unheard.status, 5) << unheard.err;
  EXPECT_LE(count_lines(unheard.err), 1) << unheard.err;
  EXPECT_EQ(unheard.err.find("ALSA lib"), std::string::npos) << unheard.err;

  // A program without its module says so in one line and asks for --headless.
  const fs::path alone = headless.dir / "alone";
  fs::create_directories(alone);
  fs::copy_file(TESS_BINARY_DIR "/tess_probe", alone / "tess_probe");
  // No back end is named, so the program goes for the window and has to report the module it
  // cannot find.
  const scenario::Run missing = scenario::run_raw((alone / "tess_probe").string(), {"--keys=q"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(count_lines(missing.err), 1) << missing.err;
  EXPECT_NE(missing.err.find("tessellon-window.so is not installed"), std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("try --headless"), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.out.empty());
}

// The key h makes the probe poll without end. In the second case a scripted key is left over, but
// the program does not read it, so the message differs while the status stays 3.
TEST(Host, ARunThatPollsOnWithNoKeyToComeEnds) {
  const struct {
    const char* keys;
    const char* says;
  } cases[] = {
      {"h", "the key script is used up and the program has run on"},
      {"h a", "without reading the next scripted key"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.wav = true;
    const scenario::Run run = probe(c.keys, options);
    EXPECT_EQ(run.status, 3) << c.keys;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    const double end_ms = run.events("exit").back().ms;
    // The limit is 600000 ms on the emulated clock, ten minutes that need not pass in real time.
    EXPECT_NEAR(end_ms, 600000, 100) << c.keys;
    // Ten minutes of sound: the header completed and the length matching.
    const std::string wav = scenario::read_file(run.wav);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(le(wav, 40, 4) + 44, wav.size());
    EXPECT_NEAR(le(wav, 40, 4) / 2.0, end_ms * 44.1, 2.0);
  }
}

TEST(Harness, FailedComparisonsNameThePixelAndKeepTheSnapshot) {
  const scenario::Run run = probe("g p q");
  ASSERT_EQ(run.snaps.size(), 3u);
  const auto& shot = run.snaps[1];
  // The folder carries the suite's and the test's own names, so renaming this test means changing
  // this string too.
  const fs::path kept = fs::path(TESS_BINARY_DIR) / "test-failures" /
                        "Harness.FailedComparisonsNameThePixelAndKeepTheSnapshot" / shot.file;
  // Removes a copy left by an earlier run, so that finding the file below proves this run wrote
  // it.
  fs::remove(kept);
  // A deliberate mismatch: the area from (0,0) to (20,25) overlaps the red block, whose top left
  // corner (10,20) is the first wrong pixel met going row by row.
  const auto rect = scenario::has_rect(shot, Rect{0, 0, 20, 25}, 0);
  EXPECT_FALSE(rect);
  EXPECT_NE(std::string(rect.message()).find("pixel (10,20) is colour 4, expected 0"),
            std::string::npos)
      << rect.message();
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_EQ(scenario::read_file(kept), scenario::read_file(shot.path));

  const auto same = scenario::same_pixels(run.snaps[0], shot);
  EXPECT_FALSE(same) << "text and graphics screens differ in size";
  const auto differs = scenario::same_pixels(shot, shot, Rect{0, 0, 639, 479});
  EXPECT_TRUE(differs);
  // The two pictures lie either side of the palette change made by p.
  const auto first = scenario::first_difference(run.snaps[1], run.snaps[2]);
  EXPECT_FALSE(first.has_value()) << "a palette change leaves the colour numbers alone";
  EXPECT_FALSE(scenario::has_rect(shot, Rect{600, 0, 700, 10}, 0)) << "outside the screen";
  // Clears away the picture kept by the deliberate failures, so the folder holds no trace of a
  // test that passed.
  fs::remove_all(kept.parent_path());
}

TEST(Harness, SameFilesNamesEachFileMissingExtraOrDifferent) {
  const scenario::Run a = scenario::empty_run();
  const scenario::Run b = scenario::empty_run();
  // Writes a small file, making its folders first. The stream is a temporary that closes at the
  // end of the statement, so the bytes are on disk before the folders are compared.
  const auto write = [](const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  };
  for (const fs::path& dir : {a.dir, b.dir}) {
    write(dir / "snap/0000.png", "picture");
    write(dir / "trace.txt", "0 mode 0x12\n1 exit 0\n");
  }
  EXPECT_TRUE(scenario::same_files(a.dir, b.dir));

  write(a.dir / "out.wav", "RIFF");
  write(b.dir / "snap/0001.png", "picture");
  write(b.dir / "trace.txt", "0 mode 0x12\n1 exit 3\n");
  // The first folder is what is expected and the second what was found: out.wav, present only in
  // a, counts as missing, and the picture present only in b as one too many.
  const auto wrong = scenario::same_files(a.dir, b.dir);
  EXPECT_FALSE(wrong);
  for (const char* fault :
       {"3 of 3 files wrong", "out.wav is missing", "snap/0001.png is one too many",
        "trace.txt differs from byte 19 (line 2;"}) {
    EXPECT_NE(std::string(wrong.message()).find(fault), std::string::npos) << wrong.message();
  }
  // Two folders that do not exist must not count as equal, or a run that wrote nothing could pass.
  EXPECT_FALSE(scenario::same_files(a.dir / "none", b.dir / "none")) << "nothing to compare";
}

}  // namespace
