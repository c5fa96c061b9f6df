// The back ends this build has, in one table, in the manner of SDL's driver bootstrap lists:
// a name, a check that it can run here, and the function that runs a session on it. The host
// picks an entry by name and knows nothing else about any back end.
#pragma once

#include <string>
#include <string_view>

namespace pc {

class Session;

struct BackendEntry {
  const char* name;
  // False, with a one-line reason, when the back end cannot run here.
  bool (*available)(std::string* why);
  // Runs the session's program to its end and returns the exit status.
  int (*run)(Session& session);
};

// The entry named `name`, or null.
const BackendEntry* find_backend(std::string_view name);

}  // namespace pc
