/*
 * Judges one line of a checks file against one snapshot and answers with an empty string when it
 * holds, or a message when it does not. check_pixels starts the recursive check_from, which peels
 * off `not` and `repeat` and gives the rest of the line to check, where the keyword picks the
 * test. A Words reader hands out the words from left to right, so the order of reads in a test is
 * the syntax of its line. Bad syntax travels as a thrown Malformed, apart from the returned
 * messages, until check_pixels turns it into text.
 */
#include "tests/scenario_runner/pixel_checks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "machine/video_card.h"
#include "tests/scenario_runner/words.h"

namespace scenarios {
namespace fs = std::filesystem;
using scenario::Rect;
using scenario::Snapshot;

namespace {

// A malformed line; thrown so that every check reads its words in one straight run.
struct Malformed {
  // The bare reason; check_pixels puts "malformed check: " before it.
  std::string what;
};

// Refers to the line's words without copying them, so the vector must outlive the reader and the
// strings word() returns. Each read moves next_ on by one, so reads belong in separate declarators
// or statements: as arguments of one call they would have no fixed order.
class Words {
 public:
  // `first`: the index of the check's keyword; `dx`, `dy`: how far `repeat` moves its points
  // and rectangles.
  Words(const std::vector<std::string>& words, size_t first, int dx, int dy)
      : words_(words), next_(first + 1), dx_(dx), dy_(dy) {}
  bool more() const { return next_ < words_.size(); }
  const std::string& word(const char* what) {
    if (!more()) throw Malformed{std::string("missing ") + what};
    return words_[next_++];
  }
  // Adds no offset, so counts, scales and colours stay put under `repeat`; x(), y() and rect() add
  // dx_ and dy_ themselves.
  int number(const char* what) {
    const std::string& w = word(what);
    const auto n = parse_int(w);
    if (!n) throw Malformed{std::string(what) + " is not a number: " + w};
    return static_cast<int>(*n);
  }
  Colours colours(const char* what) {
    const std::string& w = word(what);
    const auto c = parse_colours(w);
    if (!c) throw Malformed{std::string(what) + " is not a colour set: " + w};
    return *c;
  }
  // A point of the screen, moved as `repeat` asks.
  int x() { return number("x") + dx_; }
  int y() { return number("y") + dy_; }
  Rect rect(const Snapshot& s) {
    Rect r;
    r.x0 = number("x0") + dx_;
    r.y0 = number("y0") + dy_;
    r.x1 = number("x1") + dx_;
    r.y1 = number("y1") + dy_;
    // Both corners are inclusive: on a 320x200 screen x1 may be 319 but not 320. The test comes
    // after the move, so a place that `repeat` pushes over the edge is malformed, and callers can
    // loop over the rectangle without bounds checks of their own.
    if (r.x0 > r.x1 || r.y0 > r.y1 || r.x0 < 0 || r.y0 < 0 || r.x1 >= s.w || r.y1 >= s.h) {
      std::ostringstream m;
      m << "rectangle (" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1
        << ") is not inside the " << s.w << "x" << s.h << " screen";
      throw Malformed{m.str()};
    }
    return r;
  }
  // Called after a test's last read, so that a surplus word is reported and not ignored.
  void end() const {
    if (more()) throw Malformed{"unexpected " + words_[next_]};
  }

 private:
  const std::vector<std::string>& words_;
  size_t next_ = 1;
  int dx_ = 0, dy_ = 0;
};

// Takes the colour as an int because a uint8_t sent to the stream would print as a character.
std::string pixel_is(int x, int y, int actual, const std::string& expected) {
  std::ostringstream m;
  m << "pixel (" << x << ", " << y << ") is " << actual << ", expected " << expected;
  return m.str();
}

// The first pixel of `r` whose colour is not in `colours`.
std::string all_in(const Snapshot& s, Rect r, const Colours& colours) {
  // Goes row by row from the top and stops at the first mismatch, so the message names the topmost
  // one.
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      if (!colours.has(s.at(x, y))) return pixel_is(x, y, s.at(x, y), colours.text);
    }
  }
  return "";
}

int count_in(const Snapshot& s, Rect r, const Colours& colours) {
  int n = 0;
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) n += colours.has(s.at(x, y));
  }
  return n;
}

// `actual` over `r` against `expected` placed with its origin at (left, top).
std::string compare(const Snapshot& actual, Rect r, const Snapshot& expected, int left, int top) {
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      // (left, top) is where pixel (0, 0) of `expected` lies on the screen: with left 40, screen x
      // 45 is compared with column 5.
      const int want = expected.at(x - left, y - top);
      if (actual.at(x, y) != want) {
        std::ostringstream m;
        m << "first difference at (" << x << ", " << y << "): expected " << want << ", actual "
          << int(actual.at(x, y));
        return m.str();
      }
    }
  }
  return "";
}

// Redraws the text from the 8x8 font in thought and compares each screen pixel of every glyph
// cell: set bits must show a foreground colour, clear bits a background one.
std::string check_text(Words& w, const Snapshot& s) {
  const int x = w.x(), y = w.y(), scale = w.number("scale");
  const Colours fg = w.colours("foreground");
  const std::string& bg_word = w.word("background");
  const bool any_bg = bg_word == "-";
  // `-` becomes a set with all sixteen bits on, for text drawn over a background that does not
  // matter.
  const auto bg = any_bg ? Colours{0xFFFF, "-"} : parse_colours(bg_word);
  if (!bg) throw Malformed{"background is not a colour set or -: " + bg_word};
  const std::string& text = w.word("text");
  w.end();
  if (scale < 1) throw Malformed{"scale below 1"};
  for (size_t i = 0; i < text.size(); ++i) {
    // Without the cast a char of 0x80 or above could be negative and index before the font table.
    const uint8_t* rows = pc::kFont8x8[static_cast<uint8_t>(text[i])];
    // Cells are 8 * scale wide: at x 10 and scale 2, the third character (i = 2) starts at 10 + 2
    // * 8 * 2 = 42.
    const int gx = x + static_cast<int>(i) * 8 * scale;
    for (int r = 0; r < 8 * scale; ++r) {
      for (int c = 0; c < 8 * scale; ++c) {
        // Bit 7 is the leftmost column, and dividing by the scale repeats each font pixel: at
        // scale 2, c = 0 and 1 both test bit 7, c = 15 tests bit 0.
        const bool set = (rows[r / scale] >> (7 - c / scale)) & 1;
        const uint8_t got = s.at(gx + c, y + r);
        if (!(set ? fg : *bg).has(got)) {
          return "glyph '" + std::string(1, text[i]) + "' of \"" + text +
                 "\": " + pixel_is(gx + c, y + r, got, (set ? fg : *bg).text);
        }
      }
    }
  }
  return "";
}

std::string check_pattern(Words& w, const Snapshot& s) {
  const Rect r = w.rect(s);
  const int fg = w.number("foreground"), bg = w.number("background");
  uint8_t rows[8];
  for (uint8_t& row : rows) row = static_cast<uint8_t>(w.number("pattern byte"));
  w.end();
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      // The pattern is anchored to the screen's origin, not to the rectangle's corner, so moving
      // the rectangle does not shift it. Pixel (10, 17) uses row 17 % 8 = 1 and bit 7 - 10 % 8 =
      // 5.
      const int want = ((rows[y % 8] >> (7 - x % 8)) & 1) ? fg : bg;
      if (s.at(x, y) != want) return "pattern: " + pixel_is(x, y, s.at(x, y), std::to_string(want));
    }
  }
  return "";
}

// Collects the unbroken stretches of the colours along one row, then tests their number, their
// span and, where the line goes on, the position of each.
std::string check_runs(Words& w, const Snapshot& s) {
  const int y = w.number("y");
  const Colours colours = w.colours("colours");
  const int count = w.number("count"), span = w.number("span");
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < s.w; ++x) {
    if (!colours.has(s.at(x, y))) continue;
    const int start = x;
    while (x + 1 < s.w && colours.has(s.at(x + 1, y))) ++x;
    // Both ends are inclusive and x now rests on the run's last pixel; the outer loop's ++x steps
    // past it.
    runs.emplace_back(start, x);
  }
  std::ostringstream m;
  m << "row " << y << ": ";
  if (static_cast<int>(runs.size()) != count) {
    m << runs.size() << " runs of " << colours.text << ", expected " << count;
    return m.str();
  }
  for (const auto& [left, right] : runs) {
    // The span is the distance between the end pixels, one less than the width: run 10-17 covers 8
    // pixels and spans 7.
    if (right - left != span) {
      m << "run " << left << "-" << right << " spans " << right - left << ", expected " << span;
      return m.str();
    }
  }
  // The remaining words are optional and written as LEFT-RIGHT, from the leftmost run on. The loop
  // reads to the end of the line, so no end() is needed; a word beyond the last run is compared
  // with "missing".
  for (size_t k = 0; w.more(); ++k) {
    const std::string& want = w.word("run");
    const std::string got =
        k < runs.size() ? std::to_string(runs[k].first) + "-" + std::to_string(runs[k].second)
                        : "missing";
    if (got != want) {
      m << "run " << k << " is " << got << ", expected " << want;
      return m.str();
    }
  }
  return "";
}

std::string check_extent(Words& w, const Snapshot& s) {
  const Rect r = w.rect(s);
  const Colours colours = w.colours("colours");
  int want[4];
  for (int& v : want) v = w.number("extent");
  w.end();
  // Starts as an inside-out box that the first match replaces: pixels at (5, 9) and (12, 3) give 5
  // 3 12 9. With no match it stays so, which on a 320x200 screen reads 320 200 -1 -1.
  int got[4] = {s.w, s.h, -1, -1};
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      if (!colours.has(s.at(x, y))) continue;
      got[0] = std::min(got[0], x);
      got[1] = std::min(got[1], y);
      got[2] = std::max(got[2], x);
      got[3] = std::max(got[3], y);
    }
  }
  if (std::equal(got, got + 4, want)) return "";
  std::ostringstream m;
  m << "colours " << colours.text << " extend over " << got[0] << " " << got[1] << " " << got[2]
    << " " << got[3] << ", expected " << want[0] << " " << want[1] << " " << want[2] << " "
    << want[3];
  return m.str();
}

std::string check_palette(Words& w, const Snapshot& s) {
  const int index = w.number("index");
  if (index < 0 || index > 15) throw Malformed{"palette index outside 0-15"};
  std::ostringstream m;
  for (int c = 0; c < 3; ++c) {
    // Levels are given as the DAC holds them, in the order red, green, blue: level 21 expects 85,
    // and level 32 gives 129.52 and expects 130.
    const int level = w.number("level");
    // The card turns a 6-bit DAC level into 8 bits as level * 255 / 63, rounded.
    const long want = std::lround(level * 255.0 / 63.0);
    if (s.palette[index][c] != want) {
      m << "palette " << index << " channel "
        << "rgb"[c] << " is " << int(s.palette[index][c]) << ", expected " << want << " (level "
        << level << ")";
      return m.str();
    }
  }
  w.end();
  return "";
}

std::string check_baseline(Words& w, const Snapshot& s, const PixelContext& context) {
  const fs::path file = context.dir / w.word("file");
  w.end();
  // When rebaselining, the snapshot's own file is copied over the baseline and nothing is
  // compared; only a failed copy is reported.
  if (context.rebaseline) {
    std::error_code ec;
    fs::copy_file(s.path, file, fs::copy_options::overwrite_existing, ec);
    return ec ? "cannot write " + file.string() + ": " + ec.message() : "";
  }
  Snapshot expected;
  if (!scenario::read_indexed_png(file, &expected)) {
    return "no baseline " + file.string() + " (test_scenarios --rebaseline makes it)";
  }
  // Sizes must agree before compare runs, because it reads the baseline at the screen's
  // coordinates. The palette comes last, as equal colour numbers can still be shown in different
  // colours.
  if (expected.w != s.w || expected.h != s.h) {
    return "screen is " + std::to_string(s.w) + "x" + std::to_string(s.h) + ", baseline " +
           std::to_string(expected.w) + "x" + std::to_string(expected.h);
  }
  if (std::string d = compare(s, Rect{0, 0, s.w - 1, s.h - 1}, expected, 0, 0); !d.empty()) {
    return d;
  }
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (s.palette[i][c] != expected.palette[i][c]) {
        return "palette " + std::to_string(i) + " differs from the baseline's";
      }
    }
  }
  return "";
}

std::string check(Words& w, const std::string& keyword, const Snapshot& s,
                  const PixelContext& context) {
  if (keyword == "at") {
    const int x = w.x(), y = w.y();
    const Colours colours = w.colours("colours");
    w.end();
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) throw Malformed{"point outside the screen"};
    return colours.has(s.at(x, y)) ? "" : pixel_is(x, y, s.at(x, y), colours.text);
  }
  if (keyword == "rect") {
    const Rect r = w.rect(s);
    const Colours colours = w.colours("colours");
    w.end();
    return all_in(s, r, colours);
  }
  if (keyword == "count") {
    const Rect r = w.rect(s);
    const Colours colours = w.colours("colours");
    const std::string& op_word = w.word("comparison");
    const auto op = parse_comparison(op_word);
    if (!op) throw Malformed{"not a comparison: " + op_word};
    const std::string& n_word = w.word("count");
    // `all` stands for the area of the rectangle, corners included: 0 0 7 7 makes it 8 * 8 = 64.
    const long area = long(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
    const auto n = n_word == "all" ? std::optional<long>(area) : parse_int(n_word);
    if (!n) throw Malformed{"count is not a number or all: " + n_word};
    w.end();
    const int got = count_in(s, r, colours);
    if (op->holds(got, static_cast<double>(*n))) return "";
    return std::to_string(got) + " pixels of " + colours.text + ", expected " + op->op + " " +
           n_word;
  }
  if (keyword == "text") return check_text(w, s);
  if (keyword == "pattern") return check_pattern(w, s);
  if (keyword == "runs") return check_runs(w, s);
  if (keyword == "extent") return check_extent(w, s);
  if (keyword == "palette") return check_palette(w, s);
  if (keyword == "baseline") return check_baseline(w, s, context);
  if (keyword == "same") {
    const int other = w.number("snapshot");
    if (other < 0 || static_cast<size_t>(other) >= context.snaps->size()) {
      return "no snapshot " + std::to_string(other) + " to compare with";
    }
    const Snapshot& o = (*context.snaps)[static_cast<size_t>(other)];
    if (o.w != s.w || o.h != s.h) return "snapshot " + o.file + " has another size";
    // Without a rectangle the whole screen is compared. The sizes are known to be equal here, so
    // the rectangle checked against `s` fits the other snapshot too.
    const Rect r = w.more() ? w.rect(s) : Rect{0, 0, s.w - 1, s.h - 1};
    w.end();
    const std::string d = compare(s, r, o, 0, 0);
    return d.empty() ? "" : d + " (against " + o.file + ")";
  }
  // picture X0 Y0 X1 Y1 NAME LEFT TOP
  const Rect r = w.rect(s);
  const std::string& name = w.word("picture");
  // LEFT and TOP are plain numbers, so `repeat` moves the rectangle but not the picture's origin.
  const int left = w.number("left"), top = w.number("top");
  w.end();
  std::string error;
  const Snapshot* picture = context.picture(name, &error);
  if (picture == nullptr) return error;
  const std::string d = compare(s, r, *picture, left, top);
  return d.empty() ? "" : d + " (against " + name + ")";
}

}  // namespace

bool is_pixel_check(const std::string& keyword) {
  // Must agree with check and check_from: run_scenario sends only these keywords here, and a name
  // added without its own branch in check would be read as `picture`.
  for (const char* k : {"at", "rect", "count", "text", "pattern", "runs", "extent", "palette",
                        "baseline", "same", "picture", "not", "repeat"}) {
    if (keyword == k) return true;
  }
  return false;
}

namespace {

// The check that starts at words[first], after any `not` and `repeat` before it.
std::string check_from(const std::vector<std::string>& words, size_t first, int dx, int dy,
                       const Snapshot& s, const PixelContext& context) {
  if (first >= words.size()) throw Malformed{"missing the check"};
  const std::string& keyword = words[first];
  if (keyword == "not") {
    // Only a returned message is turned round. Malformed is thrown past this point, so a badly
    // written check fails under `not` as well.
    if (check_from(words, first + 1, dx, dy, s, context).empty()) {
      return "holds, and should not";
    }
    return "";
  }
  if (keyword == "repeat") {
    Words w(words, first, 0, 0);
    const int n = w.number("count"), step_x = w.number("dx"), step_y = w.number("dy");
    if (n < 1) throw Malformed{"repeat count below 1"};
    // The inner check follows `repeat` and its three numbers. `repeat 3 8 0 at 10 5 7` tests x 10,
    // 18 and 26 on row 5.
    const size_t check = first + 4;
    // Just the checks that read a point or rectangle through the offsets are taken. `not` is
    // absent, so it may stand before `repeat` but not after it; there it asks that at least one
    // place fails.
    for (const char* moves : {"at", "rect", "count", "text", "pattern", "picture", "same"}) {
      if (check < words.size() && words[check] == moves) {
        for (int i = 0; i < n; ++i) {
          const std::string m =
              check_from(words, check, dx + i * step_x, dy + i * step_y, s, context);
          if (!m.empty())
            return "place " + std::to_string(i + 1) + " of " + std::to_string(n) + ": " + m;
        }
        return "";
      }
    }
    throw Malformed{"repeat takes at, rect, count, text, pattern, picture or same"};
  }
  Words w(words, first, dx, dy);
  return check(w, keyword, s, context);
}

}  // namespace

std::string check_pixels(const std::vector<std::string>& words, const Snapshot& s,
                         const PixelContext& context) {
  try {
    return check_from(words, 0, 0, 0, s, context);
  } catch (const Malformed& m) {
    return "malformed check: " + m.what;
  }
}

}  // namespace scenarios
