/*
 * Turns script text into key words in one pass: a token is either a delay, held until the next
 * key, or a key looked up by key_word(). Single characters are found in the keyboard rows, longer
 * names in kNamedKeys. No table entry yields 0, so 0 can mean unknown. Keys gather in a local
 * list, and *keys changes only when the whole script is good.
 */
#include "host/keyscript.h"

#include <cctype>
#include <cstring>

namespace pc {
namespace {

struct NamedKey {
  const char* name;
  uint16_t word;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", 0x1C0D}, {"esc", 0x011B},  {"left", 0x4B00}, {"right", 0x4D00}, {"up", 0x4800},
    {"down", 0x5000},  {"home", 0x4700}, {"end", 0x4F00},  {"pgup", 0x4900},  {"pgdn", 0x5100},
    {"ins", 0x5200},   {"del", 0x5300},  {"tab", 0x0F09},  {"space", 0x3920}, {"backspace", 0x0E08},
    {"f1", 0x3B00},    {"f2", 0x3C00},   {"f3", 0x3D00},   {"f4", 0x3E00},    {"f5", 0x3F00},
    {"f6", 0x4000},    {"f7", 0x4100},   {"f8", 0x4200},   {"f9", 0x4300},    {"f10", 0x4400},
};

// Scan codes of the US layout, by the rows of the keyboard; each key's unshifted and shifted
// characters share its scan code.
struct KeyRow {
  uint8_t first_scan;
  const char* plain;
  const char* shifted;
};

constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

uint16_t char_word(char c) {
  for (const KeyRow& row : kRows) {
    for (const char* set : {row.plain, row.shifted}) {
      const char* hit = std::strchr(set, c);
      // strchr also finds the terminator when c is '\0', so that character has to be ruled out
      // separately.
      if (c != '\0' && hit != nullptr) {
        // Scan codes run on along a row, so the position is the offset: 'd' is at 2 in the row
        // from 0x1E, giving scan code 0x20 and the word 0x2064.
        const auto scan = static_cast<uint16_t>(row.first_scan + (hit - set));
        return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
      }
    }
  }
  return 0;
}

bool is_delay(const std::string& token) {
  // A lone "+" is too short for a delay and is looked up as the plus key instead.
  if (token.size() < 2 || token[0] != '+') return false;
  for (size_t i = 1; i < token.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
  }
  return true;
}

}  // namespace

uint16_t key_word(const std::string& name) {
  // Case matters for a single character, as 'a' and 'A' have different words; only longer names
  // are lowered.
  if (name.size() == 1) return char_word(name[0]);
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedKey& key : kNamedKeys) {
    if (lower == key.name) return key.word;
  }
  return 0;
}

bool parse_key_script(const std::string& text, std::vector<ScriptKey>* keys, std::string* error) {
  // A day of emulated time is far beyond any useful pause and keeps the sum of delays small.
  constexpr uint64_t kMaxDelayMs = 24ull * 3600 * 1000;
  std::vector<ScriptKey> parsed;
  // Kept apart from delay_ms so that "+0" still makes the next key timed.
  bool pending_delay = false;
  uint32_t delay_ms = 0;
  std::string delay_token;
  size_t pos = 0;
  while (pos < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[pos]))) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    const std::string token = text.substr(pos, end - pos);
    pos = end;
    if (is_delay(token)) {
      if (pending_delay) {
        *error = "'" + token + "' follows '" + delay_token + "' with no key between them";
        return false;
      }
      uint64_t value = 0;
      // Stopping once the limit is passed keeps a long digit string from overflowing: value never
      // exceeds 864,000,009, and what passes the check below fits 32 bits.
      for (size_t i = 1; i < token.size() && value <= kMaxDelayMs; ++i) {
        value = value * 10 + static_cast<uint64_t>(token[i] - '0');
      }
      if (value > kMaxDelayMs) {
        *error = "delay '" + token + "' is longer than a day";
        return false;
      }
      pending_delay = true;
      delay_ms = static_cast<uint32_t>(value);
      delay_token = token;
      continue;
    }
    const uint16_t word = key_word(token);
    if (word == 0) {
      *error = "unknown key '" + token + "'";
      return false;
    }
    ScriptKey key;
    key.word = word;
    key.timed = pending_delay;
    key.after_ms = pending_delay ? delay_ms : 0;
    parsed.push_back(key);
    pending_delay = false;
  }
  if (pending_delay) {
    *error = "delay '" + delay_token + "' has no key after it";
    return false;
  }
  *keys = std::move(parsed);
  return true;
}

}  // namespace pc
