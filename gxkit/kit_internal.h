// What the kit's modules share: bit-span copies, the check that a GXHEADER describes pixel
// memory the kit really made, the library's entry reader, and the sound module's state.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "gxkit/effects.h"
#include "gxkit/gxkit.h"
#include "gxkit/sound.h"

namespace gx::detail {

static_assert(std::endian::native == std::endian::little,
              "word copies assume a little-endian host");

// `count` bits (at most 8) starting at bit `bit` of `src`, most significant bit first,
// left-aligned; never touches a byte the span does not reach.
inline uint8_t get_bits(const uint8_t* src, uint32_t bit, uint32_t count) {
  const uint32_t i = bit >> 3;
  const uint32_t r = bit & 7;
  uint32_t v = static_cast<uint32_t>(src[i]) << r;
  if (r + count > 8) v |= src[i + 1] >> (8 - r);
  return static_cast<uint8_t>(v);
}

// Copies `count` bits from bit `src_bit` of `src` to bit `dst_bit` of `dst` (spans must not
// overlap); bits of `dst` outside the span keep their values.
inline void copy_bits(const uint8_t* src, uint32_t src_bit, uint8_t* dst, uint32_t dst_bit,
                      uint32_t count) {
  if (count == 0) return;
  uint8_t* d = dst + (dst_bit >> 3);
  const uint32_t dr = dst_bit & 7;
  if (dr != 0) {
    const uint32_t n = count < 8 - dr ? count : 8 - dr;
    const uint8_t mask = static_cast<uint8_t>((0xFFu >> dr) & ~(0xFFu >> (dr + n)));
    const uint8_t v = static_cast<uint8_t>(get_bits(src, src_bit, n) >> dr);
    *d = static_cast<uint8_t>((*d & ~mask) | (v & mask));
    ++d;
    src_bit += n;
    count -= n;
  }
  if ((src_bit & 7) == 0) {
    const uint32_t whole = count >> 3;
    std::memcpy(d, src + (src_bit >> 3), whole);
    d += whole;
    src_bit += whole << 3;
    count &= 7;
  } else if (count >= 8) {
    // Every whole target byte takes the end of one source byte and the start of the next;
    // the last one reads its second byte only when the span reaches into it.
    const uint8_t* __restrict sp = src + (src_bit >> 3);
    uint8_t* __restrict dp = d;
    const uint32_t r = src_bit & 7;
    const uint32_t whole = count >> 3;
    // Target byte k from source bytes k and k + 1, sixteen lanes or one big-endian word at a
    // time; the last group of a line overlaps the one before, writing some bytes again with
    // the values they already hold.
    using Lanes = uint8_t __attribute__((vector_size(16)));
    auto lanes = [sp, dp, r](uint32_t k) {
      Lanes a, b;
      std::memcpy(&a, sp + k, 16);
      std::memcpy(&b, sp + k + 1, 16);
      const Lanes out = (a << r) | (b >> (8 - r));
      std::memcpy(dp + k, &out, 16);
    };
    auto word = [sp, dp, r](uint32_t k) {
      uint64_t w;
      std::memcpy(&w, sp + k, 8);
      w = __builtin_bswap64(w);
      const uint64_t out = __builtin_bswap64((w << r) | (sp[k + 8] >> (8 - r)));
      std::memcpy(dp + k, &out, 8);
    };
    if (whole > 16) {
      for (uint32_t k = 0; k + 16 < whole; k += 16) lanes(k);
      lanes(whole - 17);
    } else if (whole > 8) {
      word(0);
      word(whole - 9);
    } else {
      for (uint32_t k = 0; k + 1 < whole; ++k)
        dp[k] = static_cast<uint8_t>((sp[k] << r) | (sp[k + 1] >> (8 - r)));
    }
    d[whole - 1] = get_bits(src, src_bit + (whole - 1) * 8, 8);
    d += whole;
    src_bit += whole << 3;
    count &= 7;
  }
  if (count != 0) {
    const uint8_t mask = static_cast<uint8_t>(~(0xFFu >> count));
    const uint8_t v = get_bits(src, src_bit, count);
    *d = static_cast<uint8_t>((*d & ~mask) | (v & mask));
  }
}

// Copies bits `bit` to `bit + count - 1` of `src` to the same bits of `dst`: the two lines
// share their bit phase, so the span is a masked first byte, whole bytes and a masked last
// byte. Bits of `dst` outside the span keep their values.
inline void copy_bits_in_phase(const uint8_t* src, uint8_t* dst, uint32_t bit, uint32_t count) {
  if (count == 0) return;
  src += bit >> 3;
  dst += bit >> 3;
  const uint32_t r = bit & 7;
  const uint32_t end = r + count;  // bits from the first byte's top bit
  if (end <= 8) {
    const uint8_t mask = static_cast<uint8_t>((0xFFu >> r) & ~(0xFFu >> end));
    *dst = static_cast<uint8_t>((*dst & ~mask) | (*src & mask));
    return;
  }
  uint32_t i = 0;
  if (r != 0) {
    const uint8_t mask = static_cast<uint8_t>(0xFFu >> r);
    *dst = static_cast<uint8_t>((*dst & ~mask) | (*src & mask));
    i = 1;
  }
  const uint32_t whole_end = end >> 3;
  std::memcpy(dst + i, src + i, whole_end - i);
  if ((end & 7) != 0) {
    const uint8_t mask = static_cast<uint8_t>(~(0xFFu >> (end & 7)));
    dst[whole_end] = static_cast<uint8_t>((dst[whole_end] & ~mask) | (src[whole_end] & mask));
  }
}

// Sets `count` bits from bit `dst_bit` of `dst` to 0.
inline void clear_bits(uint8_t* dst, uint32_t dst_bit, uint32_t count) {
  while (count != 0 && (dst_bit & 7) != 0) {
    dst[dst_bit >> 3] &= static_cast<uint8_t>(~(0x80u >> (dst_bit & 7)));
    ++dst_bit;
    --count;
  }
  std::memset(dst + (dst_bit >> 3), 0, count >> 3);
  dst_bit += count & ~7u;
  count &= 7;
  if (count != 0) dst[dst_bit >> 3] &= static_cast<uint8_t>(0xFFu >> count);
}

// A copy of a virtual picture to the screen, checked and cut to the screen and the picture:
// `code` is what the copy returns, and `vh` is null when it puts nothing on the card.
struct ScreenCopy {
  int16_t code = gxSUCCESS;
  GXHEADER* vh = nullptr;
  const DisplayType* type = nullptr;
  int16_t page = 0;
  uint32_t px = 0, py = 0;  // from here in the picture
  uint32_t x = 0, y = 0;    // to here on the page
  uint32_t w = 0, h = 0;
};
// The checks of a copy of `vh` to `page` that do not depend on where it goes: gxSUCCESS with
// the display type set, or the copy's code.
int16_t check_virtual_display(const GXHEADER* vh, int16_t page, const DisplayType** type);
ScreenCopy plan_virtual_display(GXHEADER* vh, int16_t vx, int16_t vy, int16_t x1, int16_t y1,
                                int16_t x2, int16_t y2, int16_t page);
// Puts a planned copy on the card; nothing else (no interrupts, no word to the back end).
void show_virtual(const ScreenCopy& copy);

// gxSUCCESS when `vh` carries the mark and describes pixel memory the kit made and that
// holds its rows; gxERR_NOTVIRTUAL otherwise (also for a header changed behind the kit).
int16_t check_virtual(const GXHEADER* vh);

// Plane line `plane` of row `row` of a checked virtual picture.
inline uint8_t* plane_line(const GXHEADER& vh, int row, int plane) {
  return vh.vptr + (static_cast<size_t>(row) * vh.nplanes + plane) * vh.bplin;
}

// The mask of one image: a bit per pixel, set where the pixel is drawn (not transparent),
// rows of `row_bytes` bytes from the top.
struct FxMask {
  int width = 0;
  int height = 0;
  uint32_t row_bytes = 0;
  const uint8_t* pixels = nullptr;  // the picture's pixel memory when the mask was made
  std::vector<uint8_t> bits;
};

// Everything the effects module keeps between calls: the effect settings, the transparent
// colour and the masks of the images made and not yet destroyed. The machine owns it, so a
// reset puts it back to its power-on state.
struct FxState {
  FxSettings settings;
  int16_t key_color = 0;
  uint32_t next_mask = 1;
  std::map<uint32_t, FxMask> masks;
};
FxState& fx_state();

// The music converter's six values, kept from one conversion to the next, and the PC-speaker
// device with the player's position. The machine owns it, so a reset puts it back to its
// power-on state.
struct SoundState {
  uint16_t octave_base = 48;  // 12 x the octave, 0 to 9
  uint16_t default_tone = 450;
  uint16_t default_gap = 50;
  uint16_t whole = 2000;      // ms of a whole note at the tempo
  uint16_t articulation = 7;  // eighths that sound: 8 legato, 7 normal, 6 staccato
  bool background = false;    // play mode of the one-call song player

  bool installed = false;
  bool playing = false;
  FXSOUND* sound = nullptr;           // the header being played
  void (*previous_tick)() = nullptr;  // the tick handler before the player's
  uint16_t timer_hz = 0;              // the tone channel 2 is set to; 0: none yet
  int32_t ms_left = 0;                // of the current event
};

SoundState& sound_state();

// The library entry each virtual picture was last decoded from, by its pixel memory, so
// that showing the picture can tell the machine which entry is on the screen.
void name_picture(const GXHEADER* vh, const char* entry);
void forget_picture(const uint8_t* memory);
void tell_shown(const GXHEADER* vh);
// Whether the timer tick runs nothing, or the kit's sound player and nothing it chains to.
bool timer_runs_only_the_player();

}  // namespace gx::detail
