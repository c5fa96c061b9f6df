/*
 * Checks how an SDL scancode and its modifier bits turn into either a BIOS key word for the
 * program or an action of the window itself. The first test runs a table of presses through
 * bios_key_word; the second asks host_key which presses the window claims. The two functions are
 * called separately, so nothing here checks which of them is asked first for a real press. No
 * state passes between the checks, so rows can be added or moved freely.
 */
#include "keymap.h"

#include <gtest/gtest.h>

namespace {

using pc::sdl::bios_key_word;
using pc::sdl::host_key;
using pc::sdl::HostKey;

struct KeyCase {
  SDL_Scancode scancode;
  uint16_t mod;
  // High byte the scan code, low byte the character: 0x1E61 is key 0x1E with 'a' (0x61). A low
  // byte of 0 is a key without a character, such as 0x4800 for Up; a word of 0 means no key at
  // all.
  uint16_t word;
};

// Caps Lock and Shift cancel out on a letter, so A with both is 'a' again. Some modifiers change
// the high byte too: F1 is 0x3B, but 0x54 with Shift.
TEST(KeyMap, KeysGiveTheBiosWordsOfAUsKeyboard) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_A, 0, 0x1E61},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
      {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
      {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
      {SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
      {SDL_SCANCODE_Q, 0, 0x1071},
      {SDL_SCANCODE_M, KMOD_SHIFT, 0x324D},
      {SDL_SCANCODE_7, 0, 0x0837},
      {SDL_SCANCODE_7, KMOD_SHIFT, 0x0826},
      {SDL_SCANCODE_0, 0, 0x0B30},
      {SDL_SCANCODE_1, KMOD_LALT, 0x7800},
      {SDL_SCANCODE_SLASH, KMOD_SHIFT, 0x353F},
      {SDL_SCANCODE_APOSTROPHE, KMOD_SHIFT, 0x2822},
      {SDL_SCANCODE_RETURN, 0, 0x1C0D},
      {SDL_SCANCODE_KP_ENTER, 0, 0x1C0D},
      {SDL_SCANCODE_ESCAPE, 0, 0x011B},
      {SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
      {SDL_SCANCODE_TAB, 0, 0x0F09},
      {SDL_SCANCODE_TAB, KMOD_SHIFT, 0x0F00},
      {SDL_SCANCODE_SPACE, 0, 0x3920},
      {SDL_SCANCODE_UP, 0, 0x4800},
      {SDL_SCANCODE_DOWN, 0, 0x5000},
      {SDL_SCANCODE_LEFT, 0, 0x4B00},
      {SDL_SCANCODE_RIGHT, 0, 0x4D00},
      {SDL_SCANCODE_RIGHT, KMOD_LCTRL, 0x7400},
      {SDL_SCANCODE_HOME, 0, 0x4700},
      {SDL_SCANCODE_END, 0, 0x4F00},
      {SDL_SCANCODE_PAGEUP, 0, 0x4900},
      {SDL_SCANCODE_PAGEDOWN, 0, 0x5100},
      {SDL_SCANCODE_INSERT, 0, 0x5200},
      {SDL_SCANCODE_DELETE, 0, 0x5300},
      {SDL_SCANCODE_F1, 0, 0x3B00},
      {SDL_SCANCODE_F10, 0, 0x4400},
      {SDL_SCANCODE_F1, KMOD_SHIFT, 0x5400},
      {SDL_SCANCODE_F10, KMOD_CTRL, 0x6700},
      {SDL_SCANCODE_F2, KMOD_ALT, 0x6900},
      // The keypad: digits with NumLock, Shift inverting it, cursor keys without.
      {SDL_SCANCODE_KP_7, KMOD_NUM, 0x4737},
      {SDL_SCANCODE_KP_7, 0, 0x4700},
      {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_SHIFT, 0x4800},
      {SDL_SCANCODE_KP_PERIOD, 0, 0x5300},
      {SDL_SCANCODE_KP_0, KMOD_NUM, 0x5230},
      {SDL_SCANCODE_KP_5, 0, 0},
      {SDL_SCANCODE_KP_MINUS, 0, 0x4A2D},
      {SDL_SCANCODE_KP_MULTIPLY, 0, 0x372A},
      // Nothing for keys the BIOS of the time did not report.
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0},
      {SDL_SCANCODE_F12, 0, 0},
      {SDL_SCANCODE_LGUI, 0, 0},
  };
  for (const KeyCase& c : cases) {
    // The rows share this one line, so the message has to name the key and modifiers that failed.
    EXPECT_EQ(bios_key_word(c.scancode, c.mod), c.word)
        << SDL_GetScancodeName(c.scancode) << " mod 0x" << std::hex << c.mod;
  }
}

TEST(KeyMap, TheWindowKeepsItsOwnKeys) {
  EXPECT_EQ(host_key(SDL_SCANCODE_RETURN, KMOD_LALT), HostKey::kToggleFullscreen);
  EXPECT_EQ(host_key(SDL_SCANCODE_RETURN, KMOD_RALT), HostKey::kToggleFullscreen);
  EXPECT_EQ(host_key(SDL_SCANCODE_F11, 0), HostKey::kToggleFullscreen);
  EXPECT_EQ(host_key(SDL_SCANCODE_PRINTSCREEN, 0), HostKey::kScreenshot);
  EXPECT_EQ(host_key(SDL_SCANCODE_F5, KMOD_LCTRL), HostKey::kScreenshot);
  EXPECT_EQ(host_key(SDL_SCANCODE_F5, 0), HostKey::kNone);
  EXPECT_EQ(host_key(SDL_SCANCODE_F7, KMOD_LCTRL), HostKey::kRecordVideo);
  EXPECT_EQ(host_key(SDL_SCANCODE_F7, KMOD_RCTRL), HostKey::kRecordVideo);
  EXPECT_EQ(host_key(SDL_SCANCODE_F7, 0), HostKey::kNone);
  // Ctrl+Alt outranks what the key does otherwise: F7 records with Ctrl alone and F11 toggles with
  // no modifier, yet both give kSwallow here.
  EXPECT_EQ(host_key(SDL_SCANCODE_F7, KMOD_LCTRL | KMOD_LALT), HostKey::kSwallow);
  EXPECT_EQ(host_key(SDL_SCANCODE_F2, KMOD_LCTRL | KMOD_LALT), HostKey::kSwallow);
  EXPECT_EQ(host_key(SDL_SCANCODE_F11, KMOD_CTRL | KMOD_ALT), HostKey::kSwallow);
  EXPECT_EQ(host_key(SDL_SCANCODE_F9, KMOD_LCTRL), HostKey::kQuit);
  EXPECT_EQ(host_key(SDL_SCANCODE_F9, KMOD_RCTRL), HostKey::kQuit);
  EXPECT_EQ(host_key(SDL_SCANCODE_F9, 0), HostKey::kNone);
  // The same keys without the host's modifiers belong to the program.
  EXPECT_EQ(host_key(SDL_SCANCODE_RETURN, 0), HostKey::kNone);
  EXPECT_EQ(host_key(SDL_SCANCODE_RETURN, KMOD_CTRL), HostKey::kNone);
  // Either half of Ctrl+Alt alone leaves F2 to the program; the table above expects 0x6900 for it
  // with Alt.
  EXPECT_EQ(host_key(SDL_SCANCODE_F2, KMOD_LALT), HostKey::kNone);
  EXPECT_EQ(host_key(SDL_SCANCODE_F2, KMOD_LCTRL), HostKey::kNone);
}

}  // namespace
