/*
 * Judges a run's event log line by line against the words of a scenario's checks. The constructor
 * turns the trace into timed events once; after that each call of check() handles one line and
 * returns an empty text or a complaint. The cursor and the named times live on between calls, so
 * the order of the lines matters: a `find` sets where later `count` and `lines` start, and must
 * come before an `elapsed` that uses its name.
 */
#include "tests/scenario_runner/trace_checks.h"

#include <algorithm>
#include <sstream>

#include "tests/scenario_runner/words.h"

namespace scenarios {

namespace {

using Words = std::vector<std::string>;

// The event's words begin with the pattern's.
bool matches(const Words& event, const Words& pattern) {
  // The size test comes first because std::equal reads as many event words as the pattern has. The
  // pattern mode fits the event mode 0x10, but not the other way round.
  return pattern.size() <= event.size() &&
         std::equal(pattern.begin(), pattern.end(), event.begin());
}

std::string joined(const Words& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Splits "PATTERN... until PATTERN..." at the word `until`.
void split_until(const Words& words, size_t from, Words* pattern, Words* until) {
  // Without the word `until` the pattern takes everything and *until stays as it was, so callers
  // pass it in empty.
  const auto at = std::find(words.begin() + static_cast<long>(from), words.end(), "until");
  pattern->assign(words.begin() + static_cast<long>(from), at);
  if (at != words.end()) until->assign(at + 1, words.end());
}

}  // namespace

// Keeps a reference to `run`, whose snapshots are read by later checks, so the run must outlive
// this object.
TraceChecks::TraceChecks(const scenario::Run& run) : run_(run) {
  for (const std::string& line : run.trace_lines) {
    std::string error;
    Words words = split_words(line, &error);
    // An event needs a time and at least one word. A line with an unclosed quote splits into no
    // words and is dropped here too.
    if (words.size() < 2) continue;
    Event e;
    e.ms = parse_ms(words[0]).value_or(-1);
    e.words.assign(words.begin() + 1, words.end());
    events_.push_back(std::move(e));
  }
}

// The pointers lead into events_, which does not change after the constructor. The cursor stays
// where it is, so several `count` and `lines` checks can look at the same stretch.
std::vector<const TraceChecks::Event*> TraceChecks::window(const Words& until) const {
  std::vector<const Event*> out;
  // The event at the cursor is left out; with the cursor at -1 the window starts at event 0. After
  // a failed `find` the cursor stands past the last event and the window is empty.
  for (size_t i = static_cast<size_t>(cursor_ + 1); i < events_.size(); ++i) {
    if (!until.empty() && matches(events_[i].words, until)) break;
    out.push_back(&events_[i]);
  }
  return out;
}

bool TraceChecks::time_of(const std::string& name, double* ms) const {
  if (name == "start") {
    *ms = 0;
    return true;
  }
  // start and names beginning with snap are settled before times_ is looked at, so a `find ... as`
  // name should not begin with snap. Snapshots count from 0.
  if (name.rfind("snap", 0) == 0) {
    const auto index = parse_int(name.substr(4));
    if (!index || *index < 0 || static_cast<size_t>(*index) >= run_.snaps.size()) return false;
    *ms = run_.snaps[static_cast<size_t>(*index)].ms;
    return true;
  }
  const auto found = times_.find(name);
  if (found == times_.end()) return false;
  *ms = found->second;
  return true;
}

// elapsed snapN-M OP MS: every snapshot from N+1 to M against the one before it.
std::string TraceChecks::check_steps(const Words& words) const {
  const std::string& range = words[1];
  const size_t dash = range.find('-');
  const auto op = parse_comparison(words[2]);
  const auto limit = parse_ms(words[3]);
  long first = -1, last = -1;
  // For snap2-5 the dash is at 5, which gives first 2 and last 5, and the loop below checks the
  // steps 2 to 3, 3 to 4 and 4 to 5. Anything unreadable leaves -1 and is refused.
  if (range.rfind("snap", 0) == 0 && dash != std::string::npos) {
    first = parse_int(range.substr(4, dash - 4)).value_or(-1);
    last = parse_int(range.substr(dash + 1)).value_or(-1);
  }
  if (!op || !limit || first < 0 || last <= first) return "malformed check: elapsed snapN-M OP MS";
  // Testing `last` is enough, since `first` is smaller and not negative.
  if (static_cast<size_t>(last) >= run_.snaps.size()) return "no snapshot " + std::to_string(last);
  for (long i = first + 1; i <= last; ++i) {
    const double step = double(run_.snaps[static_cast<size_t>(i)].ms) -
                        double(run_.snaps[static_cast<size_t>(i - 1)].ms);
    if (op->holds(step, *limit)) continue;
    std::ostringstream m;
    m << "from snap" << i - 1 << " to snap" << i << ": " << step << " ms, expected " << op->op
      << " " << words[3];
    return m.str();
  }
  return "";
}

// `words` must hold at least the keyword.
std::string TraceChecks::check(const Words& words, const std::vector<Words>& block) {
  const std::string& keyword = words[0];
  if (keyword == "rewind" && words.size() == 1) {
    // The named times are kept, so events found before and after a rewind can still be compared.
    cursor_ = -1;
    return "";
  }
  if (keyword == "find") {
    size_t from = 1;
    long n = 1;
    if (words.size() > 1) {
      // A number right after `find` is taken as the count, never as the event's first word.
      if (const auto count = parse_int(words[1])) {
        n = *count;
        from = 2;
      }
    }
    Words pattern(words.begin() + static_cast<long>(from), words.end());
    std::string name;
    if (pattern.size() >= 2 && pattern[pattern.size() - 2] == "as") {
      name = pattern.back();
      pattern.resize(pattern.size() - 2);
    }
    if (pattern.empty() || n < 1) return "malformed check: find [N] EVENT... [as NAME]";
    // The cursor moves before each look, so a repeated `find` goes on to the next match: with
    // matches at events 1 and 4, find 2 stops at 4. A miss leaves the cursor past the end, and
    // later finds fail until a `rewind`.
    for (long seen = 0; ++cursor_ < static_cast<long>(events_.size());) {
      if (matches(events_[static_cast<size_t>(cursor_)].words, pattern) && ++seen == n) {
        if (!name.empty()) times_[name] = events_[static_cast<size_t>(cursor_)].ms;
        return "";
      }
    }
    return "no " + (n > 1 ? std::to_string(n) + "th " : std::string()) + "\"" + joined(pattern) +
           "\" further on in the trace";
  }
  if (keyword == "count") {
    // The first comparison word ends the pattern, so a counted event cannot have one among its
    // words.
    const auto op_at = std::find_if(words.begin() + 1, words.end(),
                                    [](const std::string& w) { return parse_comparison(w); });
    if (op_at == words.begin() + 1 || op_at == words.end() || op_at + 1 == words.end()) {
      return "malformed check: count EVENT... OP N [until EVENT...]";
    }
    const Words pattern(words.begin() + 1, op_at);
    const auto n = parse_int(*(op_at + 1));
    Words rest, until;
    // In count mode 0x10 >= 2 until quit the operator is word 3, so the split starts at word 5.
    // `rest` is whatever stands between N and `until`, and must be empty.
    split_until(words, static_cast<size_t>(op_at + 2 - words.begin()), &rest, &until);
    if (!n || !rest.empty() || (op_at + 2 != words.end() && until.empty())) {
      return "malformed check: count EVENT... OP N [until EVENT...]";
    }
    long got = 0;
    for (const Event* e : window(until)) got += matches(e->words, pattern);
    if (parse_comparison(*op_at)->holds(static_cast<double>(got), static_cast<double>(*n))) {
      return "";
    }
    return std::to_string(got) + " \"" + joined(pattern) + "\" events, expected " + *op_at + " " +
           std::to_string(*n);
  }
  if (keyword == "lines") {
    Words pattern, until;
    split_until(words, 1, &pattern, &until);
    if (pattern.empty()) return "malformed check: lines EVENT... [until EVENT...]";
    std::vector<Words> got;
    for (const Event* e : window(until)) {
      if (matches(e->words, pattern)) got.push_back(e->words);
    }
    // Runs to the longer of the two lists, so that missing and surplus events both show: two
    // events against three expected lines report event 3 as missing.
    for (size_t i = 0; i < std::max(got.size(), block.size()); ++i) {
      // The pattern picks events by their first words, but here all words must agree.
      if (i < got.size() && i < block.size() && got[i] == block[i]) continue;
      std::ostringstream m;
      m << "\"" << joined(pattern) << "\" event " << i + 1 << " is "
        << (i < got.size() ? "\"" + joined(got[i]) + "\"" : "missing") << ", expected "
        << (i < block.size() ? "\"" + joined(block[i]) + "\"" : "no more");
      return m.str();
    }
    return "";
  }
  // The word count tells the two forms apart: four words for a snapshot range, five for two named
  // times.
  if (keyword == "elapsed" && words.size() == 4) return check_steps(words);
  if (keyword == "elapsed" && words.size() == 5) {
    double from = 0, to = 0;
    const auto op = parse_comparison(words[3]);
    const auto limit = parse_ms(words[4]);
    if (!op || !limit) return "malformed check: elapsed FROM TO OP MS";
    if (!time_of(words[1], &from)) return "no time named " + words[1];
    if (!time_of(words[2], &to)) return "no time named " + words[2];
    // The difference is signed: a TO before FROM gives a negative time.
    if (op->holds(to - from, *limit)) return "";
    std::ostringstream m;
    m << "from " << words[1] << " to " << words[2] << ": " << to - from << " ms, expected "
      << op->op << " " << words[4];
    return m.str();
  }
  return "unknown trace check: " + keyword;
}

}  // namespace scenarios
