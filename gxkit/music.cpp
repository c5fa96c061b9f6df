// The music-string converter: a text of notes, rests, lengths, octaves, tempo and
// articulation becomes a list of note records, and the frequency table behind them.
#include <array>
#include <cmath>
#include <cstring>

#include "kit_internal.h"

namespace gx {

namespace {

using detail::SoundState;

constexpr int kRecordBytes = 8;

// Where the kit's table differs from 440 x 2^((n - 46) / 12) rounded.
struct TableException {
  uint16_t index;
  uint16_t hz;
};
constexpr TableException kExceptions[] = {
    {19, 93},     {45, 416},    {65, 1329},   {93, 6646},   {99, 9398},
    {102, 11176}, {105, 13292}, {107, 14918}, {111, 18796}, {114, 22352},
    {117, 26584}, {119, 29836}, {120, 31608},
};

const std::array<uint16_t, kHighestNote + 1>& frequency_table() {
  static const std::array<uint16_t, kHighestNote + 1> table = [] {
    std::array<uint16_t, kHighestNote + 1> t{};
    for (int n = 1; n <= kHighestNote; n++) {
      t[n] = static_cast<uint16_t>(std::lround(440.0 * std::exp2((n - 46) / 12.0)));
    }
    for (const TableException& e : kExceptions) t[e.index] = e.hz;
    return t;
  }();
  return table;
}

// Semitone numbers of A to G within an octave.
constexpr uint16_t kSemitone[7] = {10, 12, 1, 3, 5, 6, 8};

uint16_t word_at(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

void put_word(uint8_t* p, uint16_t w) {
  std::memcpy(p, &w, 2);
}

// One conversion under way: the kit's state, the text and the caller's records.
struct Conversion {
  SoundState& s;
  const char* text;
  uint8_t* out;
  int pos = 0;
  int records = 0;
};

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The longest run of digits as a 16-bit number, wrapping; 0 when there is none.
uint16_t number(Conversion& v) {
  uint16_t n = 0;
  while (v.text[v.pos] >= '0' && v.text[v.pos] <= '9') {
    n = static_cast<uint16_t>(n * 10 + (v.text[v.pos] - '0'));
    ++v.pos;
  }
  return n;
}

void split(const SoundState& s, uint16_t total, uint16_t* tone, uint16_t* gap) {
  *tone = static_cast<uint16_t>(static_cast<uint32_t>(total) * s.articulation / 8);
  *gap = static_cast<uint16_t>(total - *tone);
}

// Tone and gap of a note of length n (1 to 64) at the tempo and articulation.
void divide_length(const SoundState& s, uint16_t n, uint16_t* tone, uint16_t* gap) {
  n = n < 1 ? 1 : (n > 64 ? 64 : n);
  split(s, static_cast<uint16_t>(s.whole / n), tone, gap);
}

void redivide_defaults(SoundState& s) {
  split(s, static_cast<uint16_t>(s.default_tone + s.default_gap), &s.default_tone, &s.default_gap);
}

void write(Conversion& v, uint16_t index, uint16_t tone, uint16_t gap) {
  uint8_t* r = v.out + v.records * kRecordBytes;
  put_word(r, index);
  put_word(r + 2, tone);
  put_word(r + 4, 0);
  put_word(r + 6, gap);
  ++v.records;
}

// The record that sharps, flats, dots and lengths act on; null before the first.
uint8_t* previous(const Conversion& v) {
  return v.records > 0 ? v.out + (v.records - 1) * kRecordBytes : nullptr;
}

void articulation(SoundState& s, char c) {
  switch (c) {
    case 'N':
      s.articulation = 7;
      redivide_defaults(s);
      break;
    case 'L':
      s.articulation = 8;
      redivide_defaults(s);
      break;
    case 'S':
      s.articulation = 6;
      redivide_defaults(s);
      break;
    case 'F':
      s.background = false;
      break;
    case 'B':
      s.background = true;
      break;
    default:
      break;
  }
}

// The letter commands that take an argument, with the letter read already; false when the
// text ends right after the letter, which ends the conversion.
bool command(Conversion& v, char c) {
  SoundState& s = v.s;
  if (v.text[v.pos] == '\0') return false;
  switch (c) {
    case 'O': {
      const auto octave = static_cast<uint8_t>(v.text[v.pos++] - '0');
      s.octave_base = static_cast<uint16_t>(12 * (octave > 9 ? 9 : octave));
      break;
    }
    case 'N': {
      const uint16_t n = number(v);
      write(v, n > kHighestNote ? kHighestNote : n, s.default_tone, s.default_gap);
      break;
    }
    case 'L':
      divide_length(s, number(v), &s.default_tone, &s.default_gap);
      break;
    case 'T': {
      uint16_t t = number(v);
      t = t < 30 ? 30 : (t > 255 ? 255 : t);
      s.whole = static_cast<uint16_t>(60000 / t * 4);
      redivide_defaults(s);
      break;
    }
    default:  // 'M'
      articulation(s, upper(v.text[v.pos++]));
      break;
  }
  return true;
}

void convert(Conversion& v) {
  SoundState& s = v.s;
  for (;;) {
    const char c = upper(v.text[v.pos]);
    if (c == '\0') return;
    ++v.pos;
    uint8_t* prev = previous(v);
    if (c >= 'A' && c <= 'G') {
      write(v, static_cast<uint16_t>(s.octave_base + kSemitone[c - 'A']), s.default_tone,
            s.default_gap);
    } else if (c == '#' || c == '+' || c == '-') {
      if (prev != nullptr)
        put_word(prev, static_cast<uint16_t>(word_at(prev) + (c == '-' ? -1 : 1)));
    } else if (c == '.') {
      if (prev != nullptr) {
        const uint16_t tone = word_at(prev + 2);
        put_word(prev + 2, static_cast<uint16_t>(tone + tone / 2));
      }
    } else if (c >= '0' && c <= '9') {
      --v.pos;
      const uint16_t n = number(v);
      if (prev != nullptr) {
        uint16_t tone, gap;
        divide_length(s, n, &tone, &gap);
        put_word(prev + 2, tone);
        put_word(prev + 6, gap);
      }
    } else if (c == '>') {
      if (s.octave_base < 9 * 12) s.octave_base = static_cast<uint16_t>(s.octave_base + 12);
    } else if (c == '<') {
      if (s.octave_base > 0) s.octave_base = static_cast<uint16_t>(s.octave_base - 12);
    } else if (c == 'P') {
      write(v, 0, s.default_tone, 0);
    } else if (c == 'O' || c == 'N' || c == 'L' || c == 'T' || c == 'M') {
      if (!command(v, c)) return;
    }
    // Any other character is ignored.
  }
}

}  // namespace

uint16_t note_frequency(uint16_t index) {
  return index <= kHighestNote ? frequency_table()[index] : 0;
}

int16_t FXCONVERTSONG(const char* text, void* out) {
  char song[kSongChars + 1] = {};
  for (int i = 0; i < kSongChars && text[i] != '\0'; i++) song[i] = text[i];
  auto* records = static_cast<uint8_t*>(out);
  Conversion v{detail::sound_state(), song, records};
  convert(v);
  for (int i = 0; i < v.records; i++) {
    uint8_t* r = records + i * kRecordBytes;
    put_word(r, note_frequency(word_at(r)));
  }
  return static_cast<int16_t>(v.records * kRecordBytes);
}

}  // namespace gx
