// The page's executable: the program, run as the command line runs it (options, the key
// script, a session, the back end picked from the table by name), from the page's script.
// A page's session writes no files.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/backend_table.h"
#include "dos/program_data.h"
#include "gxkit/gxkit.h"
#include "host/keyscript.h"
#include "host/session.h"
#include "machine/machine.h"
#include "output/message_text.h"

namespace tess {
int main();
}  // namespace tess

// A nap until the page wakes the program: here, when more of the picture library has come.
extern "C" void tess_js_library_wait();

namespace {
bool calm = false;

// The picture library as the page's download brings it in: the program starts once the
// opening's picture is in, and a read of bytes still on their way naps until they are.
std::vector<uint8_t> library_bytes;
gx::ArrivingFile library;
}  // namespace

extern "C" {

// Reduced motion (the browser's prefers-reduced-motion) for the runs started from now on, as
// --calm natively.
EMSCRIPTEN_KEEPALIVE void tess_web_set_calm(int on) {
  calm = on != 0;
}

// The picture library iter.gxl is coming in, `expected` bytes long when the server said
// (0 when it did not): from now on the program reads it as it arrives.
EMSCRIPTEN_KEEPALIVE void tess_web_library_open(int expected) {
  library_bytes.clear();
  if (expected > 0) library_bytes.reserve(static_cast<size_t>(expected));
  library = gx::ArrivingFile{};
  library.wait = &tess_js_library_wait;
  gx::set_arriving_file("iter.gxl", &library);
}

// Where the next `bytes` bytes of the library go (valid until the next call).
EMSCRIPTEN_KEEPALIVE uint8_t* tess_web_library_room(int bytes) {
  const size_t need = library.size + static_cast<size_t>(bytes > 0 ? bytes : 0);
  if (need > library_bytes.capacity()) {
    library_bytes.reserve(std::max(need, 2 * library_bytes.capacity()));
  }
  library_bytes.resize(need);
  library.data = library_bytes.data();
  return library_bytes.data() + library.size;
}

// `bytes` more bytes are in the room; `complete`: the library has come whole, or has stopped
// coming (a cut download reads as a file cut short).
EMSCRIPTEN_KEEPALIVE void tess_web_library_arrived(int bytes, int complete) {
  library.size += static_cast<size_t>(bytes > 0 ? bytes : 0);
  library.data = library_bytes.data();
  library.complete = complete != 0;
}

// Where the page writes the next run's key script, `bytes` bytes of UTF-8, for tess_web_run
// (valid until the next call). It stays put while the program runs: a run started through
// JSPI leaves its frames on the stack while suspended, so its arguments are never there.
EMSCRIPTEN_KEEPALIVE char* tess_web_run_keys(int bytes) {
  static std::vector<char> keys;
  keys.assign(static_cast<size_t>(bytes > 0 ? bytes : 0) + 1, '\0');
  return keys.data();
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

// tess_web_run as an entry of the table of functions, where a page that runs it through JSPI
// finds it (the linker renames the module's exports).
EMSCRIPTEN_KEEPALIVE uintptr_t tess_web_run_entry() {
  return reinterpret_cast<uintptr_t>(&tess_web_run);
}
}
