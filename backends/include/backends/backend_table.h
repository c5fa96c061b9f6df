// The back ends this build has, in one table, in the manner of SDL's video bootstrap list:
// each row a name, a line that tells what it is, whether a run that names no back end may be
// given it, a check that it can run here, and the function that runs a session on it. The
// host chooses a row by name, or takes the default, and knows nothing else about any back end.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pc {

class Session;

struct BackendEntry {
  const char* name;
  const char* description;  // one line, as --backend help shows it
  // Whether a run that names no back end may be given this one when the rows before it
  // cannot run.
  bool by_default;
  // False, with a one-line reason, when the back end cannot run here.
  bool (*available)(std::string* why);
  // Runs the session's program to its end and returns the exit status.
  int (*run)(Session& session);
};

// Every row, in the order a run that names no back end tries them.
std::span<const BackendEntry> backends();

// The entry named `name`, or null.
const BackendEntry* find_backend(std::string_view name);

// The back end of a run that names none: the first row that may be given unnamed and can
// run here, or when none can, the first that may be given unnamed, so that its check tells
// why the run cannot start. Null only when no row may be given unnamed.
const BackendEntry* default_backend();

}  // namespace pc
