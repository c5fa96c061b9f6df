/*
 * Puts the screen into words: the highlighted menu tile, the pictures that have a description,
 * then the drawn texts with their places. screen_words() gathers them, reading the tile from the
 * pixels through highlighted_tile() and the rest from the machine's screen text. Blank texts and
 * pictures with no description are left out, so the result can be empty.
 */
#include "host/screen_words.h"

#include <strings.h>

#include <vector>

#include "book_list.h"
#include "host/clip_range.h"

namespace pc {
namespace {

// The upper-left corners of the menu's highlight boxes, 155 by 80, drawn 3 pixels thick
// from 2 pixels inside.
constexpr int kBoxes[9][2] = {{27, 14},   {213, 14}, {398, 14},  {27, 114}, {213, 114},
                              {398, 114}, {27, 221}, {213, 221}, {398, 221}};
constexpr uint8_t kBoxInk = 15;

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

int highlighted_tile(const VideoCard& card) {
  if (!shows_book_menu(card)) return -1;
  const ModeInfo& mode = card.mode();
  std::vector<uint8_t> screen(static_cast<size_t>(mode.width) * mode.height);
  {
    // Held only for the copy; the search below runs without keeping the card locked.
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(screen.data());
  }
  // The box's top and bottom edges run unbroken in the box's colour; the tiles' own frames
  // are drawn in another.
  const auto edge = [&](int x0, int y) {
    const uint8_t* row = screen.data() + static_cast<size_t>(y) * mode.width;
    for (int x = x0 + 2; x <= x0 + 153; ++x) {
      if (row[x] != kBoxInk) return false;
    }
    return true;
  };
  int found = -1;
  for (int t = 0; t < 9; ++t) {
    // For the first box, at 27,14, these are rows 16 and 92, columns 29 to 180.
    if (!edge(kBoxes[t][0], kBoxes[t][1] + 2) || !edge(kBoxes[t][0], kBoxes[t][1] + 78)) continue;
    // Two boxes that both match give no answer rather than the first.
    if (found >= 0) return -1;
    found = t;
  }
  return found;
}

// nullptr when the list has no such entry; upper and lower case match alike.
const char* picture_description(const std::string& entry) {
  for (const book::Listed& listed : book::kPictures) {
    if (strcasecmp(listed.entry, entry.c_str()) == 0) return listed.description;
  }
  return nullptr;
}

std::string screen_words(Machine& machine) {
  std::string block;
  if (const int tile = highlighted_tile(machine.video); tile >= 0) {
    block.append("tile: ").append(kMenuTiles[tile]).push_back('\n');
  }
  for (const std::string& entry : machine.screen_text.pictures()) {
    if (const char* words = picture_description(entry)) {
      block.append("picture: ").append(words).push_back('\n');
    }
  }
  for (const DrawnText& text : machine.screen_text.texts()) {
    const std::string shown = trimmed(text.text);
    if (shown.empty()) continue;
    block += "at " + std::to_string(text.x) + "," + std::to_string(text.y) + ": " + shown + "\n";
  }
  return block;
}

}  // namespace pc
