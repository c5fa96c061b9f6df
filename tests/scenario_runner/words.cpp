/*
 * Splits a line into words and reads single words as numbers, colour sets or comparisons. The
 * parsers return nullopt for a malformed word and leave the message to the caller.
 */
#include "tests/scenario_runner/words.h"

#include <cstdlib>

namespace scenarios {

std::vector<std::string> split_words(const std::string& line, std::string* error) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A quote opens a text only at the start of a word: a"b c" splits into a"b and c". Two quotes
    // with nothing between them give an empty word.
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "a quoted text is not closed";
        return {};
      }
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    const size_t end = line.find_first_of(" \t", i);
    words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? line.size() : end;
  }
  return words;
}

std::optional<long> parse_int(const std::string& word) {
  // strtol would read an empty word as 0 and stop at its end, which looks like success.
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 0);
  // The whole word must be used up, so 12ms is refused. Base 0 would take a leading 0 as octal;
  // 010 is refused instead of becoming 8.
  if (*end != '\0' || (word.size() > 1 && word[0] == '0' && word[1] != 'x')) return std::nullopt;
  return value;
}

std::optional<double> parse_ms(const std::string& word) {
  if (word.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<Colours> parse_colours(const std::string& word) {
  Colours colours;
  colours.text = word;
  const bool invert = !word.empty() && word[0] == '!';
  size_t at = invert ? 1 : 0;
  if (at >= word.size()) return std::nullopt;
  // `<=` lets a bar at the end be seen: for 3| the last round reads an empty number and refuses
  // the word.
  while (at <= word.size()) {
    const size_t bar = word.find('|', at);
    const std::string one =
        word.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    const auto number = parse_int(one);
    if (!number || *number < 0 || *number > 15) return std::nullopt;
    // 0|15 gives 0x0001 | 0x8000 = 0x8001. The range test above keeps the bit inside the 16-bit
    // mask.
    colours.mask |= static_cast<uint16_t>(1u << *number);
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  // !15 turns 0x8000 into 0x7FFF; the cast drops the upper bits that ~ sets after promotion to
  // int.
  if (invert) colours.mask = static_cast<uint16_t>(~colours.mask);
  return colours;
}

bool Comparison::holds(double left, double right) const {
  if (op == "=") return left == right;
  if (op == "!=") return left != right;
  if (op == "<") return left < right;
  if (op == "<=") return left <= right;
  if (op == ">") return left > right;
  // What is left is >=, as parse_comparison lets no other operator through.
  return left >= right;
}

std::optional<Comparison> parse_comparison(const std::string& word) {
  for (const char* op : {"=", "!=", "<", "<=", ">", ">="}) {
    if (word == op) return Comparison{word};
  }
  return std::nullopt;
}

}  // namespace scenarios
