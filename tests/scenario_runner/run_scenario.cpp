/*
 * Runs a scenario's program once and then judges the finished run line by line. The checks are
 * walked twice: first for the lines that set up the run, then by the Checker in file order. The
 * Checker keeps a current section, moved by `snap` and `trace`, which decides how a line is read,
 * and a list of selected snapshots that the pixel checks go over. Trace checks share one object
 * whose position carries from line to line, so reordering lines can change their result. A failed
 * check is recorded and the walk goes on.
 */
#include "tests/scenario_runner/run_scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "tests/scenario_runner/pixel_checks.h"
#include "tests/scenario_runner/scenario_folder.h"
#include "tests/scenario_runner/trace_checks.h"
#include "tests/scenario_runner/words.h"
#include "tests/support/scenario.h"

namespace scenarios {
namespace fs = std::filesystem;
using scenario::Snapshot;

namespace {

using Words = std::vector<std::string>;

struct SetUp {
  Words library;
  Words args;
  std::string clock;
  int status = 0;
  std::string error;
};

// Scans the whole file whatever section a line is in and passes over lines that are not set-up. A
// repeated library, clock or status line replaces the earlier one, while args lines add up.
SetUp read_set_up(const Scenario& scenario) {
  SetUp s;
  for (const Line& line : scenario.lines) {
    const Words& w = line.words;
    if (w[0] == "library") {
      s.library.assign(w.begin() + 1, w.end());
      if (s.library.empty()) s.error = line.where + ": library takes what the folder holds";
    } else if (w[0] == "args") {
      s.args.insert(s.args.end(), w.begin() + 1, w.end());
    } else if (w[0] == "clock" && w.size() == 2) {
      s.clock = w[1];
    } else if (w[0] == "status") {
      const auto n = w.size() == 2 ? parse_int(w[1]) : std::nullopt;
      if (!n) s.error = line.where + ": status takes one number";
      s.status = static_cast<int>(n.value_or(-1));
    }
  }
  return s;
}

// Pictures named by checks, read once: a PNG of the scenario's or an entry of the library in
// the folder the program ran in, extracted with gxl.
class Pictures {
 public:
  Pictures(const fs::path& scenario_dir, const fs::path& run_dir)
      : scenario_dir_(scenario_dir), run_dir_(run_dir) {}

  // The pointer stays good while this object lives, because a std::map does not move its entries
  // when others are added. A name that failed is not cached and is tried again at its next use.
  const Snapshot* get(const std::string& name, std::string* error) {
    if (auto found = cache_.find(name); found != cache_.end()) return &found->second;
    fs::path png = scenario_dir_ / name;
    if (png.extension() != ".png") {
      // Each extraction overwrites the same scratch file, which works because the picture is read
      // into memory before the next one.
      png = scratch_dir() / "picture.png";
      const scenario::Run extract =
          scenario::run_raw((fs::path(TESS_BINARY_DIR) / "gxl").string(),
                            {"extract", (run_dir_ / "iter.gxl").string(), name, png.string()});
      if (extract.status != 0) {
        *error = "gxl cannot extract " + name + ": " + extract.err;
        return nullptr;
      }
    }
    Snapshot picture;
    if (!scenario::read_indexed_png(png, &picture)) {
      *error = png.string() + " is not an indexed PNG";
      return nullptr;
    }
    return &cache_.emplace(name, std::move(picture)).first->second;
  }

  ~Pictures() {
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

 private:
  const fs::path& scratch_dir() {
    if (scratch_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "tess-pictures-XXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) scratch_ = pattern;
    }
    return scratch_;
  }

  fs::path scenario_dir_, run_dir_, scratch_;
  std::map<std::string, Snapshot> cache_;
};

// "3", "last": a snapshot number of the run, or -1.
long snapshot_index(const std::string& word, size_t count) {
  // A run without snapshots makes `last` -1, the same answer as for an unreadable word; select
  // refuses both.
  if (word == "last") return static_cast<long>(count) - 1;
  return parse_int(word).value_or(-1);
}

class Checker {
 public:
  Checker(const Scenario& scenario, const RunnerOptions& options, const scenario::Run& run,
          const fs::path& run_dir)
      : scenario_(scenario),
        run_(run),
        trace_(run),
        pictures_(scenario.dir, run_dir),
        kept_dir_(options.failures / scenario.name) {
    context_.snaps = &run.snaps;
    context_.dir = scenario.dir;
    context_.rebaseline = options.rebaseline;
    // The lambda holds this, so a Checker must not be copied or moved once built.
    context_.picture = [this](const std::string& name, std::string* error) {
      return pictures_.get(name, error);
    };
  }

  void check_all() {
    const auto& lines = scenario_.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      const std::string& keyword = line.words[0];
      if (keyword == "snap") {
        select(line);
      } else if (keyword == "trace" && line.words.size() == 1) {
        section_ = Section::kTrace;
      } else if (section_ == Section::kSnap && is_pixel_check(keyword)) {
        // After a refused snap line the list is empty, so the pixel checks under it are skipped
        // and the one failure stands for them.
        for (const Snapshot* s : selected_) check_snapshot(line, *s);
      } else if (section_ == Section::kTrace) {
        std::vector<Words> block;
        if (keyword == "lines") {
          while (++i < lines.size() && !(lines[i].words.size() == 1 && lines[i].words[0] == "end"))
            block.push_back(lines[i].words);
          if (i == lines.size()) fail(line, "lines without its end");
        }
        if (const std::string m = trace_.check(line.words, block); !m.empty()) fail(line, m);
      } else if (!run_check(line)) {
        fail(line, "unknown check here: " + keyword);
      }
    }
  }

 private:
  enum class Section { kRun, kSnap, kTrace };

  void fail(const Line& line, const std::string& message) {
    ADD_FAILURE_AT(line.file.c_str(), line.number) << line.where << ": " << message;
  }

  // snap FIRST[-LAST] [mode 0xMM] [why key|flip|mode|every]
  void select(const Line& line) {
    section_ = Section::kSnap;
    // Cleared before the line is parsed, so a faulty snap line cannot leave the former snapshots
    // selected for the checks below it.
    selected_.clear();
    const Words& w = line.words;
    std::optional<long> mode;
    std::string why;
    // Keyword and range make two words and each option adds two, so a good line has an even count;
    // a bare `snap` has one and is refused before w[1] is read.
    bool well_formed = w.size() % 2 == 0;
    for (size_t i = 2; well_formed && i + 1 < w.size(); i += 2) {
      if (w[i] == "mode") {
        mode = parse_int(w[i + 1]);
        well_formed = mode.has_value();
      } else if (w[i] == "why") {
        why = w[i + 1];
      } else {
        well_formed = false;
      }
    }
    if (!well_formed) return fail(line, "snap takes N or N-M, then mode 0xMM, why WHAT");
    const size_t dash = w[1].find('-');
    // `1-3` gives 1 and 3, a word without a dash gives the same number twice, and `3-1` is refused
    // because last is below first.
    const long first = snapshot_index(w[1].substr(0, dash), run_.snaps.size());
    const long last = dash == std::string::npos
                          ? first
                          : snapshot_index(w[1].substr(dash + 1), run_.snaps.size());
    if (first < 0 || last < first) return fail(line, "no snapshots " + w[1]);
    if (static_cast<size_t>(last) >= run_.snaps.size()) {
      return fail(line, "the run has " + std::to_string(run_.snaps.size()) + " snapshots, not " +
                            std::to_string(last + 1));
    }
    for (long i = first; i <= last; ++i) {
      const Snapshot& s = run_.snaps[static_cast<size_t>(i)];
      // A wrong mode or reason is reported but the snapshot is still selected, so its pixel checks
      // run as well.
      if (mode && s.mode != *mode) {
        fail(line, "snapshot " + s.file + " is mode " + hex(s.mode) + ", expected " + hex(*mode));
      }
      if (!why.empty() && s.why != why) {
        fail(line, "snapshot " + s.file + " was taken at a " + s.why + ", expected " + why);
      }
      selected_.push_back(&s);
    }
  }

  static std::string hex(int mode) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", mode);
    return text;
  }

  void check_snapshot(const Line& line, const Snapshot& s) {
    const std::string m = check_pixels(line.words, s, context_);
    if (m.empty()) return;
    // Has to come before the baseline is copied, since keep makes the folder. An error in that
    // copy is dropped because the check's failure is reported either way; 0003.png gets
    // 0003.baseline.png beside it.
    const fs::path kept = keep(s);
    if (line.words[0] == "baseline" && line.words.size() == 2) {
      std::error_code ec;
      fs::copy_file(scenario_.dir / line.words[1],
                    kept_dir_ / (fs::path(s.file).stem().string() + ".baseline.png"),
                    fs::copy_options::overwrite_existing, ec);
    }
    fail(line, "snapshot " + s.file + " (mode " + hex(s.mode) + ", " + std::to_string(s.ms) +
                   " ms): " + m + "; kept as " + kept.string());
  }

  fs::path keep(const Snapshot& s) {
    std::error_code ec;
    if (kept_.empty()) fs::create_directories(kept_dir_, ec);
    const fs::path target = kept_dir_ / s.file;
    // insert tells whether the name is new, so a snapshot that fails several checks is copied
    // once.
    if (kept_.insert(s.file).second) {
      fs::copy_file(s.path, target, fs::copy_options::overwrite_existing, ec);
    }
    return target;
  }

  // Checks of the whole run and the set-up lines (already used); false for anything else.
  bool run_check(const Line& line) {
    const Words& w = line.words;
    // Nothing moves the section back to kRun, so whole-run checks and set-up lines have to stand
    // before the first `snap` or `trace`.
    if (section_ != Section::kRun) return false;
    if (w[0] == "library" || w[0] == "args" || w[0] == "clock" || w[0] == "status") return true;
    if (w[0] == "snaps" && w.size() == 3) {
      const auto op = parse_comparison(w[1]);
      const auto n = parse_int(w[2]);
      if (!op || !n) {
        fail(line, "snaps takes OP N");
      } else if (!op->holds(static_cast<double>(run_.snaps.size()), static_cast<double>(*n))) {
        fail(line, std::to_string(run_.snaps.size()) + " snapshots, expected " + w[1] + " " + w[2]);
      }
      return true;
    }
    if ((w[0] == "stdout" || w[0] == "stderr") && w.size() >= 2) {
      const std::string& text = w[0] == "stdout" ? run_.out : run_.err;
      if (w[1] == "empty" && w.size() == 2) {
        if (!text.empty()) fail(line, w[0] + " is not empty: " + text);
      } else if (w[1] == "has" && w.size() == 3) {
        if (text.find(w[2]) == std::string::npos)
          fail(line, w[0] + " lacks \"" + w[2] + "\": " + text);
      } else if (w[1] == "is" && w.size() == 3) {
        // The whole output has to be this one line: `is done` accepts "done" with its newline, but
        // not "done" without one or with a second line after it.
        if (text != w[2] + "\n") fail(line, w[0] + " is not the line \"" + w[2] + "\": " + text);
      } else {
        fail(line, w[0] + " takes empty, has TEXT or is TEXT");
      }
      return true;
    }
    return false;
  }

  const Scenario& scenario_;
  const scenario::Run& run_;
  TraceChecks trace_;
  Pictures pictures_;
  PixelContext context_;
  Section section_ = Section::kRun;
  // These point into run_.snaps, so the run has to outlive the Checker and its snapshot list must
  // not change meanwhile.
  std::vector<const Snapshot*> selected_;
  fs::path kept_dir_;
  std::set<std::string> kept_;
};

}  // namespace

void run_scenario(const Scenario& scenario, const RunnerOptions& options) {
  std::error_code ec;
  // Clears what an earlier run kept, so old snapshots are not taken for failures of this one.
  fs::remove_all(options.failures / scenario.name, ec);
  const SetUp set_up = read_set_up(scenario);
  // ASSERT_TRUE returns from this function, so a faulty set-up is reported without starting the
  // program.
  ASSERT_TRUE(set_up.error.empty()) << set_up.error;
  std::string error;
  // Held until the checks are done, since Pictures reads iter.gxl from this path on demand.
  const ScenarioFolder folder(scenario.dir, set_up.library, &error);
  ASSERT_TRUE(error.empty()) << scenario.name << ": " << error;
  scenario::RunOptions run_options;
  run_options.cwd = folder.path();
  run_options.clock = set_up.clock;
  const scenario::Run run = scenario::run_tessellon(set_up.args, scenario.keys, run_options);
  // EXPECT_EQ does not return, so after a wrong exit status the checks still run and show how far
  // the program got.
  EXPECT_EQ(run.status, set_up.status) << scenario.name << ": exit status; stderr:\n" << run.err;
  Checker(scenario, options, run, folder.path()).check_all();
}

}  // namespace scenarios
