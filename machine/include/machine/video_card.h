// The EGA/VGA card: four 64 KiB bit planes, the BIOS modes the book uses, the display start
// address, the attribute palette and the DAC, and scan-out of the shown page.
//
// Every writer (graphics library, kit, BIOS) addresses the planes with its own idea of the
// geometry; scan-out follows the BIOS mode actually set, exactly as a real card would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace pc {

struct ModeInfo {
  uint8_t bios_mode = 0;
  bool text = false;
  int width = 0;  // pixels (text mode: 640 x 400 rendered)
  int height = 0;
  int bytes_per_line = 0;   // per plane
  uint32_t page_bytes = 0;  // distance between display pages
  int pages = 0;
};

// The modes the card knows: 0x03, 0x0D, 0x0E, 0x10, 0x12. Null for any other.
const ModeInfo* find_mode(uint8_t bios_mode);

class VideoCard {
 public:
  static constexpr size_t kPlaneBytes = 65536;
  static constexpr int kTextCols = 80;
  static constexpr int kTextRows = 25;

  VideoCard();

  // Sets a BIOS mode: clears video memory, shows page 0, loads the standard attribute
  // palette and the default DAC. False (and nothing changed) for a mode the card lacks.
  bool set_mode(uint8_t bios_mode);
  const ModeInfo& mode() const { return *mode_; }

  // Display start address in bytes into each plane (the shown page).
  void set_start(uint32_t byte_offset);
  uint32_t start() const { return start_; }

  // Attribute controller: registers 0..15 map pixel values to 6-bit colour numbers;
  // register 16 is the border (overscan) colour.
  void set_palette(int reg, uint8_t value);
  uint8_t palette(int reg) const { return attr_[reg & 31]; }

  // DAC: 256 registers of 6-bit red, green, blue.
  void set_dac(int reg, uint8_t r, uint8_t g, uint8_t b);
  std::array<uint8_t, 3> dac(int reg) const { return dac_[reg & 255]; }

  // Plane memory, written by the graphics library and the kit with their own geometry. The
  // planes lie one after another, kPlaneBytes apart, so one pointer reaches all four. A
  // pointer taken here is good up to the next set_mode. The planes are cleared only when one
  // has been handed out since the last clear, and only once they are looked at again: the
  // text mode a run ends in never shows them.
  uint8_t* plane(int p) {
    settle();
    planes_written_ = true;
    return planes_.get() + (p & 3) * kPlaneBytes;
  }
  const uint8_t* plane(int p) const {
    settle();
    return planes_.get() + (p & 3) * kPlaneBytes;
  }

  // Pixel access in a planar 16-colour layout of `bytes_per_line` bytes a line starting at
  // `base` (a writer's own geometry; offsets wrap inside the 64 KiB plane).
  void put_pixel(uint32_t base, int bytes_per_line, int x, int y, uint8_t color);
  uint8_t get_pixel(uint32_t base, int bytes_per_line, int x, int y) const;

  // Text mode screen: character and attribute per cell, and the cursor.
  uint16_t* text() { return text_.data(); }
  const uint16_t* text() const { return text_.data(); }
  int cursor_col = 0;
  int cursor_row = 0;
  void text_put(char c);  // teletype output with scrolling, as the BIOS does it

  // Scan-out of the shown page: colour numbers 0..15, mode().width x mode().height.
  void scanout_indices(uint8_t* out) const;
  // RGB (0..255) that each colour number 0..15 shows now: DAC[palette[i]] * 255 / 63.
  void palette_rgb(uint8_t out[16][3]) const;
  // Scan-out straight to 0xAARRGGBB pixels (little-endian RGBA in memory order B,G,R,A).
  void scanout_argb(uint32_t* out) const;
  // The same as bytes R, G, B, A a pixel, as a canvas takes them; `out` 4-byte aligned.
  void scanout_rgba(uint8_t* out) const;

  // Writers that share the card with the display thread take this lock for one operation.
  std::mutex& lock() const { return lock_; }
  // Whether a thread other than the program's reads the card (a window's display). It is
  // set before that thread starts and cleared after it ends; drawing skips the lock without.
  void set_watched(bool on) { watched_ = on; }
  bool watched() const { return watched_; }

 private:
  struct FreeMemory {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  const ModeInfo* mode_;
  uint32_t start_ = 0;
  // Zeroed by the allocator, so a page of it is only made when something writes there.
  std::unique_ptr<uint8_t[], FreeMemory> planes_;
  // Clears the planes if a mode set asked for it; under the card's lock when it is watched.
  void settle() const {
    if (clear_pending_) [[unlikely]]
      clear_planes();
  }
  void clear_planes() const;
  // Both colour scan-outs: 0xAARRGGBB words, or with `rgba` the bytes R, G, B, A.
  void scanout_colours(uint32_t* out, bool rgba) const;

  bool planes_written_ = false;         // whether the planes may hold anything but zeros
  mutable bool clear_pending_ = false;  // whether a mode set's clear is still to be done
  std::array<uint8_t, 32> attr_{};
  std::array<std::array<uint8_t, 3>, 256> dac_{};
  std::array<uint16_t, kTextCols * kTextRows> text_{};
  mutable std::mutex lock_;
  bool watched_ = false;
};

// The card's lock for one drawing operation, taken only when another thread watches the card.
class CardHold {
 public:
  explicit CardHold(const VideoCard& card) : lock_(card.watched() ? &card.lock() : nullptr) {
    if (lock_ != nullptr) lock_->lock();
  }
  ~CardHold() {
    if (lock_ != nullptr) lock_->unlock();
  }
  CardHold(const CardHold&) = delete;
  CardHold& operator=(const CardHold&) = delete;

 private:
  std::mutex* lock_;
};

// Colour numbers of `bytes` bytes of four planes, eight pixels a byte, leftmost first.
void planes_to_indices(const uint8_t* const planes[4], size_t bytes, uint8_t* out);

// The standard attribute palette of the 16-colour modes and the EGA colour of a 6-bit
// colour number in 6-bit DAC levels.
extern const uint8_t kStandardPalette[16];
// EGA colour number bits: 0 blue 2/3, 1 green 2/3, 2 red 2/3, 3 blue 1/3, 4 green 1/3,
// 5 red 1/3.
constexpr std::array<uint8_t, 3> ega_color_levels(uint8_t ega) {
  auto level = [ega](int hi_bit, int lo_bit) {
    return static_cast<uint8_t>(((ega >> hi_bit) & 1) * 42 + ((ega >> lo_bit) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// The 8x16 console glyphs for text mode, built from the system's console font.
extern const uint8_t kFont8x16[256][16];
// The 8x8 glyphs of the graphics library's bitmap font.
extern const uint8_t kFont8x8[256][8];

}  // namespace pc
