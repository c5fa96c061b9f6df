/*
 * Pins down how key names and scripts become BIOS key words, first one token at a time through
 * key_word, then whole scripts through parse_key_script, which either fills the key list or
 * returns false with an error text.
 */
#include "host/keyscript.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyScript, NamesAndCharactersGiveBiosWords) {
  // The scan code is the high byte and the character the low one: a is 0x1E61 and A is 0x1E41, one
  // key with two characters. Names ignore case, single characters do not.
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
  // Zero means no such key; function key names stop before f11.
  EXPECT_EQ(pc::key_word("f11"), 0);
  EXPECT_EQ(pc::key_word("x1"), 0);
}

TEST(KeyScript, PlainAndTimedKeysInOrder) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script("  space\t+1500 esc\n+0 A  enter ", &keys, &error)) << error;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].word, 0x3920);
  EXPECT_FALSE(keys[0].timed);
  EXPECT_EQ(keys[1].word, 0x011B);
  EXPECT_TRUE(keys[1].timed);
  EXPECT_EQ(keys[1].after_ms, 1500u);
  EXPECT_EQ(keys[2].word, 0x1E41);
  EXPECT_TRUE(keys[2].timed);
  // A delay of +0 still marks the key as timed, so timed, not after_ms, tells it from a plain key.
  EXPECT_EQ(keys[2].after_ms, 0u);
  EXPECT_FALSE(keys[3].timed);

  // keys still holds four entries here, so an empty script must succeed and clear them.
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
    // Starts with one key so that a failed parse that clears or appends shows in the size.
    std::vector<pc::ScriptKey> keys{pc::ScriptKey{}};
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(c.script, &keys, &error)) << c.script;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.script << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(keys.size(), 1u) << "a failed parse leaves the keys alone";
  }
}

}  // namespace
