// Scenario harness: runs the whole program (or another program built on the host, such as
// the probe) headless in a fresh folder, with a key script, and hands back its exit status,
// output, snapshots and trace. Comparison helpers name the first pixel that differs and keep
// the actual snapshot under build/test-failures/<test>/ for a look.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scenario {

struct Snapshot {
  std::string file;  // "0003.png"
  std::filesystem::path path;
  int w = 0;
  int h = 0;
  uint8_t mode = 0;             // BIOS mode from index.tsv
  uint32_t ms = 0;              // emulated ms (rounded down) when it was taken
  std::string why;              // what took it: "key", "flip", "mode" or "every"
  std::vector<uint8_t> px;      // colour numbers, w * h
  uint8_t palette[16][3] = {};  // RGB each colour number shows
  // Colour number at (x, y); 255 outside the picture.
  uint8_t at(int x, int y) const;
};

// One trace line "MS EVENT ARGS".
struct TraceEvent {
  double ms = 0;
  std::string event;  // "mode", "palette", "speaker", "typed", "read", "exit", ...
  std::string args;   // the rest of the line, "0x12"
};

// Inside a TEST body write scenario::Run (or auto): testing::Test has a member Run().
struct Run {
  int status = -1;  // exit status; 128 + signal when the run was killed
  std::string out;  // standard output
  std::string err;  // standard error
  std::vector<Snapshot> snaps;
  std::vector<std::string> trace_lines;
  std::filesystem::path dir;  // the run's folder: snap/, trace.txt, out.wav
  std::filesystem::path wav;  // empty unless asked for

  std::vector<TraceEvent> events() const;
  // Trace events whose "EVENT ARGS" starts with `prefix` ("mode", "typed 0x011B").
  std::vector<TraceEvent> events(const std::string& prefix) const;
  // Trace lines whose "EVENT ARGS" text starts with `prefix`.
  std::vector<std::string> lines_matching(const std::string& prefix) const;
  // The first snapshot taken at or after `ms` in the given mode, or null.
  const Snapshot* snap_at_or_after(uint32_t ms, int mode = -1) const;

  std::shared_ptr<void> cleanup;  // removes `dir` when the last copy goes (unless kept)
};

struct RunOptions {
  std::filesystem::path cwd;       // working folder of the child; default: the build folder
  std::string clock;               // --clock HH:MM:SS, empty: the default
  bool wav = false;                // --wav <dir>/out.wav
  bool snap = true;                // --snap <dir>/snap
  bool trace = true;               // --trace <dir>/trace.txt
  bool headless = true;            // pass --headless
  std::vector<std::string> extra;  // more arguments, after the others
  int timeout_seconds = 120;       // then SIGTERM, and SIGKILL 5 s later (a test failure)
};

// A fresh run folder, removed as the runs' folders are, for a run the test makes in its own
// process; read_outputs then reads what it wrote there in the runs' layout.
Run empty_run();
// Reads the snapshots and the trace that the options ask for from run->dir (snap/,
// trace.txt, out.wav).
void read_outputs(Run* run, const RunOptions& options);

// Runs TESS_BINARY_DIR/tessellon with `args` and the key script.
Run run_tessellon(const std::vector<std::string>& args, const std::string& keys,
                  const RunOptions& options = {});
// Runs `binary` (a path, or a name in the build folder) the same way.
Run run_program(const std::string& binary, const std::vector<std::string>& args,
                const std::string& keys, const RunOptions& options = {});
// Runs `binary` with exactly `argv` (nothing added), capturing output and status.
Run run_raw(const std::string& binary, const std::vector<std::string>& argv,
            const RunOptions& options = {});

// Reads an indexed PNG of 16 palette entries (8 bits a pixel or fewer, as the snapshots and
// gxl write them); false when it is not one.
bool read_indexed_png(const std::filesystem::path& path, Snapshot* out);

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive corners
};

// Every pixel of the rectangle has `color`.
::testing::AssertionResult has_rect(const Snapshot& s, Rect r, uint8_t color);
// The pixels in `r` (default: all) are the same colour numbers in both snapshots.
::testing::AssertionResult same_pixels(const Snapshot& expected, const Snapshot& actual,
                                       std::optional<Rect> r = std::nullopt);
// How many pixels of `r` (default: all) have `color`.
int count_color(const Snapshot& s, uint8_t color, std::optional<Rect> r = std::nullopt);

struct Point {
  int x = 0, y = 0;
};
// The first pixel (row by row) in `r` that differs between two snapshots of one size.
std::optional<Point> first_difference(const Snapshot& a, const Snapshot& b,
                                      std::optional<Rect> r = std::nullopt);

// Copies the snapshot's PNG into build/test-failures/<suite.test>/ and returns that path.
std::filesystem::path keep_failure(const Snapshot& s);

// The two folders hold the same files, by their paths below them, byte for byte. A failure
// counts the files missing, extra or different and names the first few, each with the byte
// and line its difference starts at.
::testing::AssertionResult same_files(const std::filesystem::path& expected,
                                      const std::filesystem::path& actual);

// Whole file as bytes (empty when missing).
std::string read_file(const std::filesystem::path& path);

}  // namespace scenario
