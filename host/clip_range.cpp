/*
 * Reads a clip bound as a key wait's number, a moment in clock cycles or a part's name, recognises
 * the menu by its pixels, and follows the run to report where the clip starts and stops.
 * ClipTracker keeps both bounds, the highlighted tile and the part running. Its waits must come in
 * order, one call each, since the highlight is worked out only from the keys passed in.
 */
#include "host/clip_range.h"

#include <cstring>
#include <vector>

#include "host/key_player.h"

namespace pc {
namespace {

// The menu's tiles in their order, the quit tile (the farewell) last.
constexpr const char* kTiles[] = {"cantor", "race",     "superellipses", "blocks",  "golden",
                                  "puzzle", "midpoint", "hilbert",       "farewell"};
constexpr int kTileCount = sizeof kTiles / sizeof kTiles[0];

constexpr uint8_t kMenuMode = 0x10;
constexpr char kMenuLine[] = "Use Right and Left Arrows followed by Enter or Esc";
constexpr int kMenuLineX = 75;
constexpr int kMenuLineY = 340;

// The menu reads keys as its own loop does: the character code when there is one, else the
// whole word.
int menu_key(uint16_t word) {
  // Enter, word 0x1C0D, becomes 13; Left, 0x4B00, has a zero low byte and stays whole.
  return (word & 0xFF) != 0 ? word & 0xFF : word;
}

}  // namespace

// Written by hand, so a tile added to kTiles has to be added here too.
const char* clip_part_names() {
  return "opening, cantor, race, superellipses, blocks, golden, puzzle, midpoint, hilbert, "
         "farewell";
}

// Overwrites the bound even when it fails; the error is written only on failure. A text of digits
// is a wait's number, so a moment needs its @ or s.
bool parse_clip_bound(const std::string& text, ClipBound* bound, std::string* error) {
  *bound = ClipBound{};
  bound->given = true;
  const auto digits = [](const std::string& part, size_t most) {
    return !part.empty() && part.size() <= most &&
           part.find_first_not_of("0123456789") == std::string::npos;
  };
  if (digits(text, 9)) {
    bound->wait = std::stoull(text);
    return true;
  }
  // @CYCLES, as a recording names the moment a key came in; a day of them at most.
  if (text.size() > 1 && text[0] == '@' && digits(text.substr(1), 12)) {
    bound->at_moment = true;
    bound->cycles = std::stoull(text.substr(1));
    return true;
  }
  if (text.size() > 1 && text.back() == 's') {
    const std::string number = text.substr(0, text.size() - 1);
    const size_t point = number.find('.');
    const std::string whole = number.substr(0, point);
    const std::string part = point == std::string::npos ? "" : number.substr(point + 1);
    if (digits(whole, 6) && (point == std::string::npos || digits(part, 3))) {
      uint64_t ms = std::stoull(whole) * 1000;
      // Pads the fraction to three digits: 12.5s has the part 5, which becomes 500, so 12000 + 500
      // = 12500 ms.
      if (!part.empty()) ms += std::stoull((part + "00").substr(0, 3));
      bound->at_moment = true;
      bound->cycles = cycles_of_ms_ceil(ms);
      return true;
    }
  }
  bound->by_name = true;
  if (text == "opening") {
    bound->part = kOpening;
    return true;
  }
  for (int i = 0; i < kTileCount; ++i) {
    if (text == kTiles[i]) {
      bound->part = i;
      return true;
    }
  }
  *error = "'" + text +
           "' is neither a key wait's number nor a moment (@CYCLES, or seconds as 12.5s) nor one "
           "of " +
           clip_part_names();
  return false;
}

bool shows_book_menu(const VideoCard& card) {
  const ModeInfo& mode = card.mode();
  // Mode 10h is 640x350, so the line's 50 glyphs, columns 75 to 474 and rows 340 to 347, lie
  // inside the buffer read below.
  if (mode.bios_mode != kMenuMode) return false;
  std::vector<uint8_t> screen(static_cast<size_t>(mode.width) * mode.height);
  {
    // The lock is held for the copy alone; the comparison works on the copy.
    std::lock_guard<std::mutex> hold(card.lock());
    card.scanout_indices(screen.data());
  }
  // Every dot of the line's glyphs in one colour and every gap between them in another.
  int ink = -1;
  const size_t length = std::strlen(kMenuLine);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(kMenuLine[i])];
    for (int gy = 0; gy < 8; ++gy) {
      const uint8_t* row =
          screen.data() + static_cast<size_t>(kMenuLineY + gy) * mode.width + kMenuLineX + 8 * i;
      for (int gx = 0; gx < 8; ++gx) {
        const bool set = (glyph[gy] & (0x80 >> gx)) != 0;
        if (set && ink < 0) ink = row[gx];
        // Dots before the first set one pass unchecked. From then on a set dot must have the ink
        // colour and a gap must not.
        if (ink >= 0 && set != (row[gx] == ink)) return false;
      }
    }
  }
  return ink >= 0;
}

void ClipTracker::reset(const ClipBound& from, const ClipBound& to) {
  from_ = from;
  to_ = to;
  started_ = starts_with_run();
  highlight_ = 0;
  running_ = kOpening;
}

ClipTracker::Moments ClipTracker::key_wait(uint64_t index, uint64_t begin, uint64_t end, bool menu,
                                           uint16_t key) {
  Moments at;
  if (!started_ && from_.given && !from_.by_name && !from_.at_moment && index == from_.wait) {
    started_ = true;
    at.start = begin;
  }
  if (menu) {
    // The part under way ends as the menu comes back.
    if (started_ && to_.given && to_.by_name && to_.part == running_) at.stop = begin;
    // Runs after the stop test above, because Enter changes running_: a clip of one part would
    // otherwise stop at the wait that starts it.
    switch (menu_key(key)) {
      case 0x4D00:
        highlight_ = (highlight_ + 1) % kTileCount;
        break;
      case 0x4B00:
        // Adding the count first keeps the sum from going negative: from tile 0, (0 + 9 - 1) % 9
        // is 8, the farewell.
        highlight_ = (highlight_ + kTileCount - 1) % kTileCount;
        break;
      case 13:
        running_ = highlight_;
        if (!started_ && from_.by_name && from_.part == running_) {
          started_ = true;
          at.start = end;
        }
        break;
      default:
        break;
    }
  }
  // A clip from wait 3 to wait 3 starts at that wait's begin and stops at its end, so it shows
  // just that wait.
  if (started_ && to_.given && !to_.by_name && !to_.at_moment && index == to_.wait) {
    at.stop = end;
    at.shown = begin;
  }
  return at;
}

}  // namespace pc
