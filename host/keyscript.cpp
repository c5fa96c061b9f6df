/*
 * Turns a key script's text into keys and a recording's keys back into text. parse_key_script()
 * splits the text at white space; a delay or a moment is held until the key it belongs to follows,
 * and key_word() turns that key's name into a word. A script that opens with the recording magic
 * has its first line read by parse_header(). recording_text() and key_token() write the same
 * forms, so that a recording can be read back as a script.
 */
#include "host/keyscript.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

struct NamedKey {
  const char* name;
  // Scan code in the high byte, character in the low one, which is 0 for keys that type none:
  // enter is 0x1C with 0x0D, left 0x4B with 0.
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
  // Scan code of the row's first key; the others count up from it, so both strings must keep
  // keyboard order and equal length.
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
      // strchr() also finds the closing NUL, so without this test a NUL would pass as a key just
      // past the row's end.
      if (c != '\0' && hit != nullptr) {
        // 'D' is the third character of the row that starts at 0x1E, so its scan code is 0x20 and
        // its word 0x2044.
        const auto scan = static_cast<uint16_t>(row.first_scan + (hit - set));
        return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
      }
    }
  }
  return 0;
}

bool is_delay(const std::string& token) {
  // A lone '+' is the plus key, so a delay needs at least one digit after it.
  if (token.size() < 2 || token[0] != '+') return false;
  for (size_t i = 1; i < token.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
  }
  return true;
}

bool parse_number(const std::string& text, uint64_t* value) {
  // Nineteen digits reach 9999999999999999999, still under 2^64, so the sum below cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

// "@CALL.NAP/CYCLES" into the key's moment; false when the token is not one.
bool parse_moment(const std::string& token, ScriptKey* key) {
  if (token.size() < 6 || token[0] != '@') return false;
  const size_t dot = token.find('.');
  const size_t slash = token.find('/');
  if (dot == std::string::npos || slash == std::string::npos || slash < dot) return false;
  // An empty part fails here, as does a second dot or slash. A failure can leave some fields
  // already set, so the caller parses into a key it can throw away.
  return parse_number(token.substr(1, dot - 1), &key->call) &&
         parse_number(token.substr(dot + 1, slash - dot - 1), &key->nap) &&
         parse_number(token.substr(slash + 1), &key->cycles);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The recording's first line, "tessellon-recording VERSION FIELD=VALUE ...", up to `end`.
bool parse_header(const std::string& line, ScriptHeader* header, std::string* error) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    size_t end = pos;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    if (end > pos) fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  uint64_t version = 0;
  if (fields.size() < 2 || !parse_number(fields[1], &version)) {
    *error = "a recording's first line names its version: " + std::string(kRecordingMagic) + " " +
             std::to_string(kRecordingVersion);
    return false;
  }
  if (version != static_cast<uint64_t>(kRecordingVersion)) {
    *error = "a recording of format version " + fields[1] + "; this tessellon reads version " +
             std::to_string(kRecordingVersion);
    return false;
  }
  header->recording = true;
  for (size_t i = 2; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    // A clock= with a bad time falls through to the unknown-field error; a field given twice keeps
    // its last value.
    if (f.rfind("clock=", 0) == 0 && parse_time_of_day(f.substr(6), &header->clock_seconds)) {
      header->has_clock = true;
    } else if (f == "pace=paced" || f == "pace=free") {
      header->has_pace = true;
      header->paced = f == "pace=paced";
    } else {
      *error = "unknown field '" + f + "' on the recording's first line";
      return false;
    }
  }
  return true;
}

}  // namespace

bool parse_time_of_day(const std::string& text, uint32_t* seconds) {
  // The digits have fixed places: 8:30:00 is refused, and 08:30:00 gives 30600.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  uint64_t h = 0, m = 0, s = 0;
  if (!parse_number(text.substr(0, 2), &h) || !parse_number(text.substr(3, 2), &m) ||
      !parse_number(text.substr(6, 2), &s) || h > 23 || m > 59 || s > 59) {
    return false;
  }
  *seconds = static_cast<uint32_t>(h * 3600 + m * 60 + s);
  return true;
}

// Single characters keep their case, since 'a' and 'A' are different words; longer names ignore
// it. 0 stands for no such key, so a spelled-out 0x0000 is refused by the parser like an unknown
// name.
uint16_t key_word(const std::string& name) {
  if (name.size() == 1) return char_word(name[0]);
  if (name.size() == 6 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    unsigned word = 0;
    for (size_t i = 2; i < 6; ++i) {
      const int d = hex_digit(name[i]);
      if (d < 0) return 0;
      word = word * 16 + static_cast<unsigned>(d);
    }
    return static_cast<uint16_t>(word);
  }
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedKey& key : kNamedKeys) {
    if (lower == key.name) return key.word;
  }
  return 0;
}

// The inverse of key_word() for any word but 0: the name if there is one, then the character, else
// hex.
std::string key_token(uint16_t word) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.word == word) return key.name;
  }
  const char c = static_cast<char>(word & 0xFF);
  // The word must match as a whole: 0x1E61 is written as a, while the same character with another
  // scan code goes out in hex.
  if (c > ' ' && c < 0x7F && char_word(c) == word) return std::string(1, c);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", word);
  return hex;
}

bool parse_key_script(const std::string& text, std::vector<ScriptKey>* keys, std::string* error,
                      ScriptHeader* header) {
  // A day of emulated time is far beyond any useful pause and keeps the sum of delays small.
  constexpr uint64_t kMaxDelayMs = 24ull * 3600 * 1000;
  // Filled aside and handed over at the end, so a bad script leaves the caller's keys and header
  // as they were.
  std::vector<ScriptKey> parsed;
  ScriptHeader head;
  bool pending_delay = false;
  uint32_t delay_ms = 0;
  std::string delay_token;
  bool pending_moment = false;
  ScriptKey moment;
  std::string moment_token;
  bool any_recorded = false;
  bool any_plain = false;
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (text.compare(pos, std::strlen(kRecordingMagic), kRecordingMagic) == 0) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (!parse_header(text.substr(pos, end - pos), &head, error)) return false;
    pos = end;
  }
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
      // At most one delay or moment can be waiting for a key.
      if (pending_delay || pending_moment) {
        *error = "'" + token + "' follows '" + (pending_delay ? delay_token : moment_token) +
                 "' with no key between them";
        return false;
      }
      uint64_t value = 0;
      // Stops as soon as the value passes a day, so a long run of digits cannot overflow it.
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
    // A lone '@' is the key of that character.
    if (token[0] == '@' && token.size() > 1) {
      ScriptKey at;
      if (!parse_moment(token, &at)) {
        *error = "bad moment '" + token + "' (@CALL.NAP/CYCLES)";
        return false;
      }
      if (pending_delay || pending_moment) {
        *error = "'" + token + "' follows '" + (pending_delay ? delay_token : moment_token) +
                 "' with no key between them";
        return false;
      }
      const ScriptKey* last = parsed.empty() ? nullptr : &parsed.back();
      // Call and nap are compared as a pair, cycles on their own; equal moments pass. After
      // @3.2/500, @4.0/600 is good, but @3.1/600 and @4.0/400 are refused.
      if (last != nullptr && last->recorded &&
          (at.call < last->call || (at.call == last->call && at.nap < last->nap) ||
           at.cycles < last->cycles)) {
        *error = "the moment '" + token + "' comes before the key ahead of it";
        return false;
      }
      pending_moment = true;
      moment = at;
      moment_token = token;
      continue;
    }
    const uint16_t word = key_word(token);
    if (word == 0) {
      *error = "unknown key '" + token + "'";
      return false;
    }
    // A moment brings its call, nap and cycles along; only one of the two prefixes can be pending
    // here.
    ScriptKey key = pending_moment ? moment : ScriptKey{};
    key.word = word;
    key.recorded = pending_moment;
    key.timed = pending_delay;
    key.after_ms = pending_delay ? delay_ms : 0;
    (pending_moment ? any_recorded : any_plain) = true;
    // A key with a delay counts as plain, so delays and moments cannot share a script either.
    if (any_recorded && any_plain) {
      *error = "'" + token + "': a script's keys are all recorded (@CALL.NAP/CYCLES) or none";
      return false;
    }
    parsed.push_back(key);
    pending_delay = false;
    pending_moment = false;
  }
  if (pending_delay || pending_moment) {
    *error = "'" + (pending_delay ? delay_token : moment_token) + "' has no key after it";
    return false;
  }
  *keys = std::move(parsed);
  if (header != nullptr) *header = head;
  return true;
}

std::string recording_text(const ScriptHeader& header, const std::vector<ScriptKey>& keys) {
  std::string out = std::string(kRecordingMagic) + " " + std::to_string(kRecordingVersion);
  if (header.has_clock) {
    char clock[40];
    std::snprintf(clock, sizeof clock, " clock=%02u:%02u:%02u", header.clock_seconds / 3600,
                  header.clock_seconds / 60 % 60, header.clock_seconds % 60);
    out += clock;
  }
  if (header.has_pace) out += header.paced ? " pace=paced" : " pace=free";
  out += '\n';
  for (const ScriptKey& key : keys) {
    // The moment is written whatever key.recorded says, so the keys passed in need real ones.
    out += "@" + std::to_string(key.call) + "." + std::to_string(key.nap) + "/" +
           std::to_string(key.cycles) + " " + key_token(key.word) + "\n";
  }
  return out;
}

}  // namespace pc
