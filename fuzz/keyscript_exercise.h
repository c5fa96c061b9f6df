// Key-script parser: any text either parses into keys that write back to an equivalent
// script, or fails with a one-line message; never a crash or a hang. The fuzz target and the
// suites' replay of its kept inputs share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/keyscript.h"

namespace keyscriptfuzz {

// "" when the rules hold for the text, else the rule broken.
inline std::string check(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptKey> keys;
  pc::ScriptHeader header;
  std::string error;
  if (!pc::parse_key_script(text, &keys, &error, &header)) {
    if (error.empty() || error.find('\n') != std::string::npos) {
      return "a refusal is not one line: " + error;
    }
    return "";
  }
  // Written back the way a script names each key (its name, its character or its word), with
  // its delay or its recorded moment, under the recording's first line if there was one.
  std::string script;
  if (header.recording) script += pc::recording_text(header, {});
  for (const pc::ScriptKey& key : keys) {
    if (key.word == 0 || pc::key_word(pc::key_token(key.word)) != key.word) {
      return "a key's token does not name its word";
    }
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
    return "the script written back does not parse to as many keys: " + script;
  }
  if (header_again.recording != header.recording || header_again.has_clock != header.has_clock ||
      header_again.clock_seconds != header.clock_seconds ||
      header_again.has_pace != header.has_pace || header_again.paced != header.paced) {
    return "the recording's first line does not come back";
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const pc::ScriptKey& k = keys[i];
    const pc::ScriptKey& b = again[i];
    if (b.word != k.word || b.timed != k.timed || b.after_ms != k.after_ms ||
        b.recorded != k.recorded || b.call != k.call || b.nap != k.nap || b.cycles != k.cycles) {
      return "key " + std::to_string(i) + " does not come back the same";
    }
  }
  return "";
}

}  // namespace keyscriptfuzz
