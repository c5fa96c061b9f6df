// The words of a checks line and the values they spell: numbers, colour sets, comparisons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scenarios {

// Blank-separated words; a double-quoted text is one word without its quotes. Empty with
// *error set when a quote is not closed.
std::vector<std::string> split_words(const std::string& line, std::string* error);

std::optional<long> parse_int(const std::string& word);   // decimal, or hex with 0x
std::optional<double> parse_ms(const std::string& word);  // a decimal number

// A set of colour numbers: "10", "0|15", and "!15" for every colour but those named.
struct Colours {
  uint16_t mask = 0;
  bool has(uint8_t colour) const { return colour < 16 && ((mask >> colour) & 1) != 0; }
  std::string text;  // as written, for messages
};
std::optional<Colours> parse_colours(const std::string& word);

// "=", "!=", "<", "<=", ">", ">=" applied to two numbers.
struct Comparison {
  std::string op;
  bool holds(double left, double right) const;
};
std::optional<Comparison> parse_comparison(const std::string& word);

}  // namespace scenarios
