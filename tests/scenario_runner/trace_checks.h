// The checks on the event log. A cursor walks the trace as `find` moves it; `count` and
// `lines` look at the events after the cursor, up to an `until` event or the end; `elapsed`
// compares the times of found events and snapshots.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace scenarios {

class TraceChecks {
 public:
  explicit TraceChecks(const scenario::Run& run);

  // Checks one line; `block` holds the expected lines of `lines` (up to its `end`). Empty
  // when it holds, otherwise what is wrong.
  std::string check(const std::vector<std::string>& words,
                    const std::vector<std::vector<std::string>>& block);

 private:
  struct Event {
    double ms = 0;
    std::vector<std::string> words;  // "mode", "0x10"
  };
  // Events after the cursor up to (not with) the first that matches `until`.
  std::vector<const Event*> window(const std::vector<std::string>& until) const;
  bool time_of(const std::string& name, double* ms) const;
  std::string check_steps(const std::vector<std::string>& words) const;

  const scenario::Run& run_;
  std::vector<Event> events_;
  long cursor_ = -1;
  std::map<std::string, double> times_;
};

}  // namespace scenarios
