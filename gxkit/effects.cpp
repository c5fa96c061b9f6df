// Transition effects: the settings, the frame every effect shares (clipping, cells, the page
// shown) and the two effects the book uses, Weave and Explode, each in both its forms.
#include <algorithm>

#include "gxkit/effects.h"
#include "kit_internal.h"
#include "machine/machine.h"

namespace gx {

namespace detail {

FxState& fx_state() {
  return pc::machine().layers.get<FxState>();
}

}  // namespace detail

namespace {

const char* const kNames[kEffects] = {
    "Blind Effect        ", "Crush Effect        ", "Diagonal Effect     ", "Drip Effect         ",
    "Explode Effect      ", "Random Effect       ", "Sand Effect         ", "Slide Effect        ",
    "Spiral Effect       ", "Split Effect        ", "Weave Effect        ", "Wipe Effect         ",
};

// One run of an effect: where its cells come from and go to, and its pause. With `record`
// set the run only writes its order down.
struct FxRun {
  GXHEADER* vh = nullptr;
  uint32_t vx = 0, vy = 0, vx2 = 0, vy2 = 0;  // the source, cut to the picture
  uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;    // the screen rectangle, cut to the screen
  uint32_t hg = 1, vg = 1;                    // cell size
  bool tile = false;
  int16_t page = 0;
  int32_t pause_ms = 0;
  std::vector<FxStep>* record = nullptr;
  // Set when nothing looks at the screen while the effect runs: each cell is checked as its
  // copy would be, marked here, and the marked cells are put on the card when the effect
  // ends.
  std::vector<uint8_t>* held = nullptr;
  int ndx = 0;
  bool checked = false;  // whether a held cell has passed the checks
};

detail::ScreenCopy plan_cell(const FxRun& run, int c, int r) {
  const uint32_t dx = static_cast<uint32_t>(c) * run.hg;
  const uint32_t dy = static_cast<uint32_t>(r) * run.vg;
  const uint32_t sx = run.tile ? run.vx : std::min(run.vx + dx, run.vx2);
  const uint32_t sy = run.tile ? run.vy : std::min(run.vy + dy, run.vy2);
  const uint32_t left = std::min(run.x1 + dx, run.x2);
  const uint32_t top = std::min(run.y1 + dy, run.y2);
  const uint32_t right = std::min(left + run.hg - 1, run.x2);
  const uint32_t bottom = std::min(top + run.vg - 1, run.y2);
  return detail::plan_virtual_display(run.vh, static_cast<int16_t>(sx), static_cast<int16_t>(sy),
                                      static_cast<int16_t>(left), static_cast<int16_t>(top),
                                      static_cast<int16_t>(right), static_cast<int16_t>(bottom),
                                      run.page);
}

// Cell (c, r): a block of the picture copied by the plain copy; the last column and row may
// be cut by the rectangle's edge.
int16_t cell(FxRun& run, int c, int r) {
  if (run.record != nullptr) {
    run.record->push_back({false, static_cast<int16_t>(c), static_cast<int16_t>(r)});
    return gxSUCCESS;
  }
  pc::Machine& m = pc::machine();
  m.service();
  if (run.held != nullptr) {
    // Every cell lies on the screen and in the picture (the run was cut to both), so only
    // the checks that do not depend on its place can refuse it, and what they read stays as
    // it is while the effect runs.
    if (!run.checked) {
      const DisplayType* t = nullptr;
      const int16_t code = detail::check_virtual_display(run.vh, run.page, &t);
      if (code != gxSUCCESS) return code;
      run.checked = true;
    }
    (*run.held)[static_cast<size_t>(r) * run.ndx + c] = 1;
  } else {
    const detail::ScreenCopy copy = plan_cell(run, c, r);
    if (copy.code != gxSUCCESS || copy.vh == nullptr) return copy.code;
    detail::show_virtual(copy);
  }
  m.drew();
  return gxSUCCESS;
}

// Puts the held cells on the card when the effect ends, however it ends. When every cell is
// held and each is the picture's block at its own place, they make one copy of the whole.
class HeldCells {
 public:
  HeldCells(FxRun& run, int ndy) : run_(run), ndy_(ndy) {}
  HeldCells(const HeldCells&) = delete;
  HeldCells& operator=(const HeldCells&) = delete;
  ~HeldCells() {
    if (run_.held == nullptr) return;
    const std::vector<uint8_t>& held = *run_.held;
    const bool whole = std::find(held.begin(), held.end(), 0) == held.end();
    const bool in_place = !run_.tile && run_.vx2 - run_.vx == run_.x2 - run_.x1 &&
                          run_.vy2 - run_.vy == run_.y2 - run_.y1;
    if (whole && in_place) {
      detail::show_virtual(detail::plan_virtual_display(
          run_.vh, static_cast<int16_t>(run_.vx), static_cast<int16_t>(run_.vy),
          static_cast<int16_t>(run_.x1), static_cast<int16_t>(run_.y1),
          static_cast<int16_t>(run_.x2), static_cast<int16_t>(run_.y2), run_.page));
      return;
    }
    for (int r = 0; r < ndy_; ++r) {
      for (int c = 0; c < run_.ndx; ++c) {
        if (held[static_cast<size_t>(r) * run_.ndx + c])
          detail::show_virtual(plan_cell(run_, c, r));
      }
    }
  }

 private:
  FxRun& run_;
  int ndy_;
};

int16_t pause(FxRun& run) {
  if (run.record != nullptr) {
    run.record->push_back({true, 0, 0});
    return gxSUCCESS;
  }
  return GXDELAY(run.pause_ms);
}

int16_t column(FxRun& run, int c, int ndy) {
  for (int r = 0; r < ndy; ++r) {
    const int16_t code = cell(run, c, r);
    if (code != gxSUCCESS) return code;
  }
  return gxSUCCESS;
}

int16_t row(FxRun& run, int r, int ndx) {
  for (int c = 0; c < ndx; ++c) {
    const int16_t code = cell(run, c, r);
    if (code != gxSUCCESS) return code;
  }
  return gxSUCCESS;
}

// Every code but success ends the effect where it stands.
#define FX_TRY(call)                          \
  do {                                        \
    const int16_t fx_code = (call);           \
    if (fx_code != gxSUCCESS) return fx_code; \
  } while (0)

// Weave: even rows fill from the left while odd rows fill from the right, one cell per row
// per step; variant 2 does the same with columns, even ones from the top.
int16_t weave(FxRun& run, int16_t variant, int ndx, int ndy) {
  if (variant != 2) {
    for (int s = 0; s < ndx; ++s) {
      for (int r = 0; r < ndy; r += 2) FX_TRY(cell(run, s, r));
      for (int r = 1; r < ndy; r += 2) FX_TRY(cell(run, ndx - 1 - s, r));
      FX_TRY(pause(run));
    }
    return gxSUCCESS;
  }
  for (int s = 0; s < ndy; ++s) {
    for (int c = 0; c < ndx; c += 2) FX_TRY(cell(run, c, s));
    for (int c = 1; c < ndx; c += 2) FX_TRY(cell(run, c, ndy - 1 - s));
    FX_TRY(pause(run));
  }
  return gxSUCCESS;
}

// Explode: variant 1 widens a cross of the middle columns and rows by a cell on each side
// per step; any other variant grows a square from each corner until they meet.
int16_t explode(FxRun& run, int16_t variant, int ndx, int ndy) {
  const int hx = (ndx + 1) / 2;
  const int hy = (ndy + 1) / 2;
  if (variant == 1) {
    int a = hx, b = hy;
    for (int s = 0; a > 0 || b > 0; ++s) {
      if (a > 0) {
        --a;
        FX_TRY(column(run, hx - 1 - s, ndy));
        if (hx + s < ndx) FX_TRY(column(run, hx + s, ndy));
      }
      if (b > 0) {
        --b;
        FX_TRY(row(run, hy - 1 - s, ndx));
        if (hy + s < ndy) FX_TRY(row(run, hy + s, ndx));
      }
      FX_TRY(pause(run));
    }
    return gxSUCCESS;
  }
  for (int k = 0; k < hx || k < hy; ++k) {
    if (k < hx) {
      for (int d = 0; d < hy && d <= k; ++d) {
        FX_TRY(cell(run, k, d));
        FX_TRY(cell(run, k, ndy - 1 - d));
        FX_TRY(cell(run, ndx - 1 - k, d));
        FX_TRY(cell(run, ndx - 1 - k, ndy - 1 - d));
      }
    }
    // A step past the last row band (more columns than rows) has no pause of its own.
    if (k < hy) {
      for (int d = 0; d < hx && d < k; ++d) {
        FX_TRY(cell(run, d, k));
        FX_TRY(cell(run, ndx - 1 - d, k));
        FX_TRY(cell(run, d, ndy - 1 - k));
        FX_TRY(cell(run, ndx - 1 - d, ndy - 1 - k));
      }
      FX_TRY(pause(run));
    }
  }
  return gxSUCCESS;
}

#undef FX_TRY

using EffectRoutine = int16_t (*)(FxRun&, int16_t, int, int);

// The effect routines by number; the book uses only Explode and Weave, so the others are
// refused rather than guessed at.
const EffectRoutine kRoutines[kEffects] = {
    nullptr, nullptr, nullptr, nullptr, explode, nullptr,
    nullptr, nullptr, nullptr, nullptr, weave,   nullptr,
};

// The display page the card shows now, in the display type's own page size.
int16_t shown_page(const DisplayType& t) {
  const pc::VideoCard& card = pc::machine().video;
  if (t.page_bytes != 0 && card.mode().bios_mode == t.bios_mode) {
    return static_cast<int16_t>(card.start() / t.page_bytes);
  }
  return GXGETPAGE();
}

}  // namespace

const char* effect_name(int16_t effect) {
  if (effect < 0 || effect >= kEffects) return nullptr;
  return kNames[effect];
}

bool effect_built(int16_t effect) {
  return effect >= 0 && effect < kEffects && kRoutines[effect] != nullptr;
}

FxSettings fx_settings() {
  return detail::fx_state().settings;
}

int16_t FXSETEFFECT(int16_t effect) {
  if (effect < 0 || effect >= kEffects) return fxERR_EFFECT;
  detail::fx_state().settings.effect = effect;
  return gxSUCCESS;
}

int16_t FXSETGRAIN(int16_t hgrain, int16_t vgrain, int16_t sgrain) {
  for (int16_t g : {hgrain, vgrain, sgrain}) {
    if (g < 1 || g > kMaxGrain) return fxERR_GRAIN;
  }
  FxSettings& s = detail::fx_state().settings;
  s.hgrain = hgrain;
  s.vgrain = vgrain;
  s.sgrain = sgrain;
  return gxSUCCESS;
}

int16_t FXSETDELAY(int32_t delay_ms) {
  // The kit takes the pause as an unsigned count: only its upper bound is checked.
  if (static_cast<uint32_t>(delay_ms) > static_cast<uint32_t>(kMaxDelayMs)) return fxERR_DELAY;
  detail::fx_state().settings.delay_ms = delay_ms;
  return gxSUCCESS;
}

int16_t FXSETTILE(int16_t on) {
  detail::fx_state().settings.tile = on != 0 ? 1 : 0;
  return gxSUCCESS;
}

int16_t effect_order(int16_t effect, int16_t variant, int ndx, int ndy, std::vector<FxStep>* out) {
  if (!effect_built(effect)) return fxERR_NOEFFECT;
  out->clear();
  FxRun run;
  run.record = out;
  return kRoutines[effect](run, variant, ndx, ndy);
}

int16_t FXVIRTUALDISPLAY(GXHEADER* vh, int16_t vx, int16_t vy, int16_t x1, int16_t y1, int16_t x2,
                         int16_t y2, int16_t variant) {
  pc::machine().service();
  const DisplayType* t = display_type(GXGETDISPLAY());
  if (t == nullptr) return gxERR_RANGE;
  const FxSettings& s = detail::fx_state().settings;
  if (!effect_built(s.effect)) return fxERR_NOEFFECT;
  if (detail::check_virtual(vh) < 0) return gxERR_NOTVIRTUAL;

  FxRun run;
  run.vh = vh;
  const uint32_t max_x = static_cast<uint32_t>(t->width) - 1;
  const uint32_t max_y = static_cast<uint32_t>(t->height) - 1;
  run.x1 = std::min<uint32_t>(static_cast<uint16_t>(x1), max_x);
  run.x2 = std::min<uint32_t>(static_cast<uint16_t>(x2), max_x);
  run.y1 = std::min<uint32_t>(static_cast<uint16_t>(y1), max_y);
  run.y2 = std::min<uint32_t>(static_cast<uint16_t>(y2), max_y);
  // A rectangle turned inside out has no cells.
  if (run.x2 < run.x1 || run.y2 < run.y1) return gxSUCCESS;
  const uint32_t w = run.x2 - run.x1 + 1;
  const uint32_t h = run.y2 - run.y1 + 1;

  run.vx = std::min<uint32_t>(static_cast<uint16_t>(vx), vh->x2);
  run.vy = std::min<uint32_t>(static_cast<uint16_t>(vy), vh->y2);
  run.vx2 = std::min<uint32_t>(run.vx + w - 1, vh->x2);
  run.vy2 = std::min<uint32_t>(run.vy + h - 1, vh->y2);

  run.tile = s.tile != 0;
  run.hg = run.tile ? vh->x2 + 1u : static_cast<uint32_t>(s.hgrain);
  run.vg = run.tile ? vh->y2 + 1u : static_cast<uint32_t>(s.vgrain);
  run.hg = std::min(run.hg, run.vx2 - run.vx + 1);
  run.vg = std::min(run.vg, run.vy2 - run.vy + 1);
  const int ndx = static_cast<int>((w + run.hg - 1) / run.hg);
  const int ndy = static_cast<int>((h + run.vg - 1) / run.vg);

  run.pause_ms = s.delay_ms;
  run.page = shown_page(*t);
  run.ndx = ndx;
  // Cells are held only when nothing looks at the screen meanwhile and no code can run
  // meanwhile that might change the display, the picture or the card: of the timer handlers
  // only the kit's own player, which touches none of them.
  std::vector<uint8_t> held;
  const bool quiet = detail::timer_runs_only_the_player();
  // Calm, the picture goes on whole before the first cell and the cells are held, so the
  // screen is the effect's last from the start while its pauses keep their time.
  const bool calm = pc::machine().calm && quiet && !run.tile && run.vx2 - run.vx == w - 1 &&
                    run.vy2 - run.vy == h - 1;
  if ((!pc::machine().drawing_watched() && quiet) || calm) {
    held.assign(static_cast<size_t>(ndx) * ndy, 0);
    run.held = &held;
  }
  if (calm) {
    const detail::ScreenCopy whole = detail::plan_virtual_display(
        vh, static_cast<int16_t>(run.vx), static_cast<int16_t>(run.vy),
        static_cast<int16_t>(run.x1), static_cast<int16_t>(run.y1), static_cast<int16_t>(run.x2),
        static_cast<int16_t>(run.y2), run.page);
    if (whole.code == gxSUCCESS && whole.vh != nullptr) detail::show_virtual(whole);
  }
  HeldCells put_on_card(run, ndy);
  detail::tell_shown(vh);
  return kRoutines[s.effect](run, variant, ndx, ndy);
}

}  // namespace gx
