// Key-script parser: any text either parses into keys that write back to an equivalent
// script, or fails with a one-line message; never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptKey> keys;
  pc::ScriptHeader header;
  std::string error;
  if (!pc::parse_key_script(text, &keys, &error, &header)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  // Written back the way a script names each key (its name, its character or its word), with
  // its delay or its recorded moment, under the recording's first line if there was one.
  std::string script;
  if (header.recording) {
    const std::string first = pc::recording_text(header, {});
    script += first;
  }
  for (const pc::ScriptKey& key : keys) {
    if (key.word == 0 || pc::key_word(pc::key_token(key.word)) != key.word) std::abort();
    if (key.timed) script += "+" + std::to_string(key.after_ms) + " ";
    if (key.recorded) {
      script += "@" + std::to_string(key.call) + "." + std::to_string(key.nap) + "/" +
                std::to_string(key.cycles) + " ";
    }
    script += pc::key_token(key.word) + " ";
  }
  std::vector<pc::ScriptKey> again;
  pc::ScriptHeader header_again;
  if (!pc::parse_key_script(script, &again, &error, &header_again) || again.size() != keys.size()) {
    std::abort();
  }
  if (header_again.recording != header.recording || header_again.has_clock != header.has_clock ||
      header_again.clock_seconds != header.clock_seconds ||
      header_again.has_pace != header.has_pace || header_again.paced != header.paced) {
    std::abort();
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const pc::ScriptKey& k = keys[i];
    const pc::ScriptKey& b = again[i];
    if (b.word != k.word || b.timed != k.timed || b.after_ms != k.after_ms ||
        b.recorded != k.recorded || b.call != k.call || b.nap != k.nap || b.cycles != k.cycles) {
      std::abort();
    }
  }
  return 0;
}
