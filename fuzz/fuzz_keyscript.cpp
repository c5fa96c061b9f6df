// Key-script parser: any text either parses into keys that write back to an equivalent
// script, or fails with a one-line message; never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/keyscript.h"

namespace {

// One spelling per BIOS word, to write parsed keys back as a script.
const std::map<uint16_t, std::string>& spellings() {
  static const std::map<uint16_t, std::string> table = [] {
    std::map<uint16_t, std::string> t;
    for (const char* name :
         {"enter", "esc", "left", "right", "up",    "down",      "home", "end", "pgup",
          "pgdn",  "ins", "del",  "tab",   "space", "backspace", "f1",   "f2",  "f3",
          "f4",    "f5",  "f6",   "f7",    "f8",    "f9",        "f10"}) {
      t.emplace(pc::key_word(name), name);
    }
    for (char c = '!'; c <= '~'; ++c) t.emplace(pc::key_word(std::string(1, c)), std::string(1, c));
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptKey> keys;
  std::string error;
  if (!pc::parse_key_script(text, &keys, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  std::string script;
  for (const pc::ScriptKey& key : keys) {
    const auto name = spellings().find(key.word);
    if (key.word == 0 || name == spellings().end()) std::abort();
    if (key.timed) script += "+" + std::to_string(key.after_ms) + " ";
    script += name->second + " ";
  }
  std::vector<pc::ScriptKey> again;
  if (!pc::parse_key_script(script, &again, &error) || again.size() != keys.size()) std::abort();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (again[i].word != keys[i].word || again[i].timed != keys[i].timed ||
        again[i].after_ms != keys[i].after_ms) {
      std::abort();
    }
  }
  return 0;
}
