// The music-string converter: every command of the notation with the details that decide
// its results, the state it keeps from one conversion to the next, and the frequency table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/music_exercise.h"
#include "gxkit/sound.h"
#include "kit_internal.h"
#include "tests/support/fuzz_replay.h"

namespace {

struct Record {
  uint16_t hz, tone, gap;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << "{" << r.hz << " Hz, " << r.tone << ", " << r.gap << "}";
}

// Converts `text` and returns the records, checking the byte count and the zero third word.
std::vector<Record> convert(const std::string& text) {
  uint8_t out[8 * (gx::kSongChars + 1)] = {};
  const int16_t bytes = gx::FXCONVERTSONG(text.c_str(), out);
  EXPECT_EQ(bytes % 8, 0) << text;
  std::vector<Record> records;
  for (int i = 0; i < bytes / 8; i++) {
    uint16_t w[4];
    std::memcpy(w, out + 8 * i, 8);
    EXPECT_EQ(w[2], 0) << text << ": record " << i;
    records.push_back({w[0], w[1], w[3]});
  }
  return records;
}

// A record of note index `index` (0: silence).
Record note(uint16_t index, uint16_t tone, uint16_t gap) {
  return {gx::note_frequency(index), tone, gap};
}

class Music : public ::testing::Test {
 protected:
  void SetUp() override { gx::detail::sound_state() = {}; }
};

TEST_F(Music, EachConversionFromTheStartState) {
  struct Case {
    const char* text;
    std::vector<Record> want;
  } cases[] = {
      // Notes, sharps and flats in octave 4; letters in either case.
      {"C", {note(49, 450, 50)}},
      {"C#", {note(50, 450, 50)}},
      {"C+", {note(50, 450, 50)}},
      {"D-", {note(50, 450, 50)}},
      {"cdefgab",
       {note(49, 450, 50), note(51, 450, 50), note(53, 450, 50), note(54, 450, 50),
        note(56, 450, 50), note(58, 450, 50), note(60, 450, 50)}},
      // Default lengths and articulation, re-divided with their sum kept.
      {"L4C", {note(49, 437, 63)}},
      {"L4MLC", {note(49, 500, 0)}},
      {"L4MSC", {note(49, 375, 125)}},
      {"L4MSMNC", {note(49, 437, 63)}},
      {"LC", {note(49, 1750, 250)}},
      // Tempo 30 to 255, its number wrapping at 16 bits; the defaults only re-divided.
      {"T10L1C", {note(49, 7000, 1000)}},
      {"T300L1C", {note(49, 822, 118)}},
      {"T65566L1C", {note(49, 7000, 1000)}},
      {"TC", {note(49, 437, 63)}},
      // Lengths after a note: 1 to 64, the number wrapping; commands in between still leave
      // the previous record as the one acted on, and a new tempo shows in later lengths.
      {"C0", {note(49, 1750, 250)}},
      {"C64", {note(49, 27, 4)}},
      {"C65", {note(49, 27, 4)}},
      {"C65540", {note(49, 437, 63)}},
      {"C T200 4", {note(49, 262, 38)}},
      {"C O5 #", {note(50, 450, 50)}},
      // Dots add half the current tone each; the gap stays.
      {"C.", {note(49, 675, 50)}},
      {"C..", {note(49, 1012, 50)}},
      {"C4.", {note(49, 655, 63)}},
      // Octaves: a character's value above 9 is cut to 9; > and < stop at 9 and 0.
      {"O0C", {note(1, 450, 50)}},
      {"OAC", {note(109, 450, 50)}},
      {"O C", {note(109, 450, 50)}},
      {"O9>C", {note(109, 450, 50)}},
      {"O0<C", {note(1, 450, 50)}},
      {"O3>>C<C", {note(61, 450, 50), note(49, 450, 50)}},
      // Rests and note numbers.
      {"P", {note(0, 450, 0)}},
      {"P4", {note(0, 437, 63)}},
      {"N0", {note(0, 450, 50)}},
      {"N", {}},
      {"NC", {note(0, 450, 50), note(49, 450, 50)}},
      {"N46", {{440, 450, 50}}},
      {"N200", {note(120, 450, 50)}},
      // "M" with anything else is ignored together with that character.
      {"MXC", {note(49, 450, 50)}},
      {"MBC", {note(49, 450, 50)}},
      // Before the first record, lengths, dots, sharps and flats do nothing.
      {"4.#-C", {note(49, 450, 50)}},
      // A text of no note, rest or N gives nothing.
      {"", {}},
      {"T120 L4 O4 MN >< 12", {}},
      // Past the table's ends a sharp or a flat gives silence.
      {"N120#", {{0, 450, 50}}},
      {"P-", {{0, 450, 0}}},
  };
  for (const Case& c : cases) {
    gx::detail::sound_state() = {};
    EXPECT_EQ(convert(c.text), c.want) << '"' << c.text << '"';
  }
}

TEST_F(Music, StateCarriesOverFromOneConversionToTheNext) {
  EXPECT_TRUE(convert("O5 T60 L8 MS").empty());
  // Octave 5, whole 4000, an eighth 500 split 6:2.
  EXPECT_EQ(convert("C"), std::vector<Record>{note(61, 375, 125)});
  EXPECT_EQ(convert("C2"), std::vector<Record>{note(61, 1500, 500)});
}

TEST_F(Music, ACommandLetterAtTheEndOfTheTextEndsTheConversion) {
  for (const char* tail : {"O", "N", "L", "T", "M"}) {
    gx::detail::sound_state() = {};
    EXPECT_EQ(convert(std::string("C") + tail), std::vector<Record>{note(49, 450, 50)}) << tail;
    // Nothing of the cut command took effect: octave, tempo and defaults are as they were.
    EXPECT_EQ(convert("C4D"), (std::vector<Record>{note(49, 437, 63), note(51, 450, 50)})) << tail;
  }
}

TEST_F(Music, OnlyTheFirst129CharactersAreRead) {
  EXPECT_EQ(convert(std::string(140, 'C')).size(), 129u);
  EXPECT_EQ(convert(std::string(128, ' ') + "CD").size(), 1u);
}

TEST(NoteFrequency, TheRuleAndTheTablesThirteenExceptions) {
  const std::vector<std::pair<uint16_t, uint16_t>> exceptions = {
      {19, 93},     {45, 416},    {65, 1329},   {93, 6646},   {99, 9398},
      {102, 11176}, {105, 13292}, {107, 14918}, {111, 18796}, {114, 22352},
      {117, 26584}, {119, 29836}, {120, 31608},
  };
  int differ = 0;
  for (uint16_t n = 1; n <= 120; n++) {
    const auto rule = static_cast<uint16_t>(std::lround(440.0 * std::pow(2.0, (n - 46) / 12.0)));
    uint16_t want = rule;
    for (const auto& [index, hz] : exceptions) {
      if (index == n) want = hz;
    }
    differ += want != rule;
    EXPECT_EQ(gx::note_frequency(n), want) << "index " << n;
  }
  EXPECT_EQ(differ, 13) << "every exception differs from the rule";
  EXPECT_EQ(gx::note_frequency(0), 0);
  EXPECT_EQ(gx::note_frequency(1), 33);
  EXPECT_EQ(gx::note_frequency(46), 440);
  EXPECT_EQ(gx::note_frequency(121), 0);
  EXPECT_EQ(gx::note_frequency(0xFFFF), 0);
}

// The music fuzz target's seeds and every input it kept, through the target's own check.
TEST_F(Music, EveryKeptFuzzInputConvertsIntoRecordsOfTheTable) {
  EXPECT_GT(fuzzreplay::replay_checked("fuzz_music", musicfuzz::check), 0)
      << "the seed corpus is missing";
}

}  // namespace
