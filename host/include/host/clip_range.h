// --video-from and --video-to: where a clip of the run begins and ends, given as a key
// wait's number (as --snap's index.tsv counts them), as a part of the book by name, or as a
// moment of emulated time. Parts are found by following the book's picture menu at its key
// waits: the part chosen there runs from the key that chooses it to the menu's next key
// wait. A moment is where a recording's keys say they came in (@CYCLES) or seconds (12.5s).
#pragma once

#include <cstdint>
#include <string>

#include "machine/video_card.h"

namespace pc {

struct ClipBound {
  bool given = false;
  bool by_name = false;
  uint64_t wait = 0;  // by number
  int part = 0;       // by name: kOpening, or a tile of the menu
  bool at_moment = false;
  uint64_t cycles = 0;  // at a moment: emulated time, in cycles of the timer's clock
};

// The opening picture and the title, up to the menu's first key wait.
inline constexpr int kOpening = -1;

// A key wait's number, one of the names of `clip_part_names()`, @CYCLES or SECONDSs (at most
// three decimals); false, with one line (without the option's name), for anything else.
bool parse_clip_bound(const std::string& text, ClipBound* bound, std::string* error);
// "opening, cantor, race, ...": the names the bounds take, for the help and messages.
const char* clip_part_names();

// Whether the card shows the book's picture menu: its line of instructions in the mode the
// menu is drawn in.
bool shows_book_menu(const VideoCard& card);

class ClipTracker {
 public:
  static constexpr uint64_t kNever = ~uint64_t{0};

  // A run afresh, the menu's highlight on its first tile as the program starts it.
  void reset(const ClipBound& from, const ClipBound& to);
  // Whether the clip begins with the run.
  bool starts_with_run() const { return !from_.given || (from_.by_name && from_.part == kOpening); }

  struct Moments {
    uint64_t start = kNever;  // the clip begins here
    uint64_t stop = kNever;   // the clip ends here
    uint64_t shown = 0;       // but not before a frame has shown the screen at this moment
  };
  // Key wait `index`, come to at `begin` and ended at `end` by `key` (0: none left), with
  // the menu on the screen or not. Bounds at a moment are the session's to keep, not this.
  Moments key_wait(uint64_t index, uint64_t begin, uint64_t end, bool menu, uint16_t key);

 private:
  ClipBound from_;
  ClipBound to_;
  bool started_ = false;
  int highlight_ = 0;
  int running_ = kOpening;  // the part under way: the opening, or the tile last chosen
};

}  // namespace pc
