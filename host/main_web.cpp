// The page's executable: the program, run as the command line runs it (options, the key
// script, a session, the back end picked from the table by name), from the page's script.
// A page's session writes no files.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backends/backend_table.h"
#include "dos/program_data.h"
#include "host/keyscript.h"
#include "host/session.h"
#include "machine/machine.h"
#include "output/message_text.h"

namespace tess {
int main();
}  // namespace tess

namespace {
bool calm = false;
}  // namespace

extern "C" {

// Reduced motion (the browser's prefers-reduced-motion) for the runs started from now on, as
// --calm natively.
EMSCRIPTEN_KEEPALIVE void tess_web_set_calm(int on) {
  calm = on != 0;
}

// Runs the program to its end (suspending at every nap) and returns its exit status: 2 for a
// key script that does not parse, 1 when the page's back end cannot run, as natively. The
// script comes with its length in bytes, so that a NUL in it is refused as any other byte the
// parser refuses, never taken for its end.
EMSCRIPTEN_KEEPALIVE int tess_web_run(const char* keys, int key_bytes, int seconds_of_day) {
  pc::Options options;
  options.backend = "web";
  options.keys.assign(keys, key_bytes > 0 ? static_cast<size_t>(key_bytes) : 0);
  options.clock_seconds = static_cast<uint32_t>(seconds_of_day);
  options.calm = calm;
  std::vector<pc::ScriptKey> script;
  pc::ScriptHeader header;
  std::string error;
  if (!pc::parse_key_script(options.keys, &script, &error, &header)) {
    std::fprintf(stderr, "tessellon: bad key script: %s\n", pc::escaped(error).c_str());
    return 2;
  }
  const pc::BackendEntry* entry = pc::find_backend(options.backend);
  if (entry == nullptr || !entry->available(&error)) {
    std::fprintf(stderr, "tessellon: %s\n",
                 entry == nullptr ? "this build has no web back end" : pc::escaped(error).c_str());
    return 1;
  }
  pc::Session session(pc::machine(), std::move(options), std::move(script),
                      {&tess::main, &dos::load_program_data});
  // A recording's replay (a link to a step) starts at the time of day and the pace it was
  // made at.
  session.set_script_header(header);
  if (!session.open(&error)) {
    std::fprintf(stderr, "tessellon: %s\n", pc::escaped(error).c_str());
    return 2;
  }
  return entry->run(session);
}
}
