// When the display looks at the card: as soon as the program has run (it may have flipped a
// page, stepped an effect, changed the palette or drawn), at the next refresh of the host's
// display and never on a grid of its own, which would beat against the program's rhythm;
// with nothing run, never. Times are in timer input cycles of the host's clock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pc::sdl {

class FramePacer {
 public:
  static constexpr uint64_t kNever = ~uint64_t{0};

  // `refresh`: the host display's refresh period. With `vsync` a present itself waits for
  // the refresh, so the look comes at once; half a period apart at least, so that a driver
  // that does not really wait still never draws faster than the display shows. Without, the
  // look comes as the change arrives, at most once a period.
  FramePacer(uint64_t refresh, bool vsync) : least_gap_(vsync ? refresh / 2 : refresh) {}

  // The program ran: a change may wait on the card.
  void ran() { pending_ = true; }
  // The program changed the page shown: the look comes as soon as the last frame presented
  // allows, not a refresh after a look that found nothing, so that the new page reaches the
  // screen at the next refresh.
  void flipped() {
    pending_ = true;
    next_look_ = std::min(next_look_, next_present_);
  }
  bool pending() const { return pending_; }
  // When to look at the card next; kNever while the program has not run since the last look.
  uint64_t look_at() const { return pending_ ? next_look_ : kNever; }
  // The display looked at `now` and, when `presented`, put a new frame on the screen that
  // took `cost` to draw. A frame slow to draw (a software renderer at a large size) is
  // drawn less often, so that showing the picture never takes more than a third of a core;
  // a look that found nothing new (a busy pause, drawing on a hidden page) waits a refresh
  // before the next, so that a program polling its clock costs the display little (a flip
  // ends that wait).
  void looked(uint64_t now, bool presented, uint64_t cost) {
    pending_ = false;
    if (presented) {
      next_present_ = now + std::max(least_gap_, 3 * cost);
      next_look_ = next_present_;
    } else {
      next_look_ = now + least_gap_;
    }
  }

 private:
  const uint64_t least_gap_;
  uint64_t next_look_ = 0;
  uint64_t next_present_ = 0;  // the earliest look after the last frame presented
  bool pending_ = false;
};

}  // namespace pc::sdl
