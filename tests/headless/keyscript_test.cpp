/*
 * Pins down the text form of key scripts and recordings through four calls: key_word turns one
 * token into a key word, parse_key_script turns a whole text into a list of keys, and
 * recording_text writes a header and keys back out as text. The parser reports through its return
 * value and fills the caller's key list, error string and, where one is passed, header. The tests
 * share no state. They cover single tokens, then plain and timed scripts, then recordings, with
 * refused input alongside.
 */
#include "host/keyscript.h"

#include <gtest/gtest.h>

namespace {

// A word holds the scan code in its high byte and the character in its low byte: "a" is 0x1E61,
// key 0x1E with 0x61. Keys without a character, such as the arrows, have a low byte of 0. Names
// match in any letter case, but single characters do not: "A" is 0x1E41.
TEST(KeyScript, NamesAndCharactersGiveBiosWords) {
  const struct {
    const char* token;
    uint16_t word;
  } cases[] = {
      {"enter", 0x1C0D}, {"ESC", 0x011B},   {"Right", 0x4D00},     {"left", 0x4B00},
      {"up", 0x4800},    {"down", 0x5000},  {"home", 0x4700},      {"end", 0x4F00},
      {"pgup", 0x4900},  {"PgDn", 0x5100},  {"ins", 0x5200},       {"del", 0x5300},
      {"tab", 0x0F09},   {"space", 0x3920}, {"backspace", 0x0E08}, {"f1", 0x3B00},
      {"F10", 0x4400},   {"a", 0x1E61},     {"A", 0x1E41},         {"7", 0x0837},
      {"?", 0x353F},     {"0", 0x0B30},     {"z", 0x2C7A},         {"Q", 0x1051},
      {"+", 0x0D2B},     {"~", 0x297E},     {"\\", 0x2B5C},        {"|", 0x2B7C},
      {"m", 0x326D},     {"/", 0x352F},     {"'", 0x2827},         {"\"", 0x2822},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc::key_word(c.token), c.word) << c.token;
  }
  // 0 means the token names no key, so it can't double as a real key's word.
  EXPECT_EQ(pc::key_word("f11"), 0);
  EXPECT_EQ(pc::key_word("x1"), 0);
}

TEST(KeyScript, PlainAndTimedKeysInOrder) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  // Spaces, tabs and newlines all separate tokens. A "+N" token gives no key of its own; it times
  // only the key after it, so six tokens make four keys.
  ASSERT_TRUE(pc::parse_key_script("  space\t+1500 esc\n+0 A  enter ", &keys, &error)) << error;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].word, 0x3920);
  EXPECT_FALSE(keys[0].timed);
  EXPECT_EQ(keys[1].word, 0x011B);
  EXPECT_TRUE(keys[1].timed);
  EXPECT_EQ(keys[1].after_ms, 1500u);
  EXPECT_EQ(keys[2].word, 0x1E41);
  // A wait of 0 still counts as timed, so after_ms alone can't tell "+0 A" from a plain key.
  EXPECT_TRUE(keys[2].timed);
  EXPECT_EQ(keys[2].after_ms, 0u);
  EXPECT_FALSE(keys[3].timed);

  // The list still holds four keys here, so finding it empty shows that a successful parse
  // replaces the old contents.
  ASSERT_TRUE(pc::parse_key_script("", &keys, &error));
  EXPECT_TRUE(keys.empty());
}

TEST(KeyScript, MalformedScriptsNameTheBadToken) {
  const struct {
    const char* script;
    const char* named;
  } cases[] = {
      {"enter foo", "'foo'"},     {"+500", "'+500'"},
      {"+5 +6 a", "'+6'"},        {"+99999999999 a", "'+99999999999'"},
      {"+1a", "'+1a'"},           {"f11", "'f11'"},
      {"\xc3\xa9", "'\xc3\xa9'"}, {"+-5 a", "'+-5'"},
  };
  for (const auto& c : cases) {
    // Starts with one key so that a failed parse that cleared or extended the list would show.
    std::vector<pc::ScriptKey> keys{pc::ScriptKey{}};
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(c.script, &keys, &error)) << c.script;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.script << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(keys.size(), 1u) << "a failed parse leaves the keys alone";
  }
}

}  // namespace

namespace recordings {

TEST(Recording, WrittenTextParsesBackToTheSameKeysAndHeader) {
  pc::ScriptHeader header;
  header.recording = true;
  header.has_clock = true;
  header.clock_seconds = 9 * 3600 + 5 * 60 + 7;
  header.has_pace = true;
  header.paced = true;
  std::vector<pc::ScriptKey> keys;
  // Named keys, characters, and words no name or character gives (Ctrl+C, Alt+X, a shifted
  // keypad key) all come back as themselves.
  const uint16_t words[] = {0x3920, 0x1E61, 0x1E41, 0x2E03, 0x2D00, 0x4838, 0x011B};
  // Moments must not run backwards or the parser refuses the text, so all three parts grow with
  // the index. The last key, at 6, gets call 42, nap 18 and cycles 393228, which is beyond 16
  // bits.
  uint64_t at = 0;
  for (uint16_t word : words) {
    pc::ScriptKey k;
    k.word = word;
    k.recorded = true;
    k.call = at * 7;
    k.nap = at * 3;
    k.cycles = at * 65536 + 12;
    keys.push_back(k);
    ++at;
  }
  const std::string text = pc::recording_text(header, keys);
  EXPECT_EQ(text.substr(0, text.find('\n')), "tessellon-recording 1 clock=09:05:07 pace=paced");
  std::vector<pc::ScriptKey> back;
  pc::ScriptHeader back_header;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script(text, &back, &error, &back_header)) << error;
  EXPECT_TRUE(back_header.recording);
  EXPECT_EQ(back_header.clock_seconds, header.clock_seconds);
  EXPECT_TRUE(back_header.has_pace && back_header.paced);
  ASSERT_EQ(back.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(back[i].word, keys[i].word) << i;
    EXPECT_TRUE(back[i].recorded);
    EXPECT_FALSE(back[i].timed);
    EXPECT_EQ(back[i].call, keys[i].call);
    EXPECT_EQ(back[i].nap, keys[i].nap);
    EXPECT_EQ(back[i].cycles, keys[i].cycles);
  }
}

TEST(Recording, AHandWrittenOneIsAnOrdinaryScript) {
  std::vector<pc::ScriptKey> keys;
  pc::ScriptHeader header;
  std::string error;
  // "@12.3/70000" reads as call 12, nap 3, cycles 70000, and a 0x token gives the word directly.
  ASSERT_TRUE(pc::parse_key_script("@0.0/0 space @12.3/70000 0x1C0D", &keys, &error, &header))
      << error;
  EXPECT_FALSE(header.recording) << "no first line: a script, not a recording";
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].word, 0x1C0D);
  EXPECT_EQ(keys[1].call, 12u);
  EXPECT_EQ(keys[1].nap, 3u);
  EXPECT_EQ(keys[1].cycles, 70000u);
}

TEST(Recording, BadRecordingsAreRefusedWithTheirReason) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"tessellon-recording 2 clock=12:00:00\n@0.0/0 space",
       "version 2; this tessellon reads version 1"},
      {"tessellon-recording\n", "names its version"},
      {"tessellon-recording 1 speed=2\n", "unknown field 'speed=2'"},
      {"tessellon-recording 1 clock=25:00:00\n", "unknown field 'clock=25:00:00'"},
      {"@0.0/0 space enter", "recorded (@CALL.NAP/CYCLES) or none"},
      {"enter @0.0/0 space", "recorded (@CALL.NAP/CYCLES) or none"},
      {"@5.1/100 a @4.1/200 b", "comes before the key ahead of it"},
      {"@5.1/100 a @5.1/90 b", "comes before the key ahead of it"},
      {"@5.1 a", "bad moment '@5.1'"},
      {"@5.1/100", "has no key after it"},
      {"+10 @5.1/100 a", "follows '+10'"},
      {"0x12G4", "unknown key '0x12G4'"},
  };
  // Order is judged on more than one part: "@4.1/200" after "@5.1/100" fails on its call although
  // its cycles rise, and "@5.1/90" fails on cycles alone.
  for (const auto& c : cases) {
    std::vector<pc::ScriptKey> keys;
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(c.text, &keys, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace recordings
