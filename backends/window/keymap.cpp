/*
 * Turns an SDL scancode and its modifier bits into either a command for the window or a key word
 * for the emulated program. Both functions are stateless: the answer comes from the two arguments
 * and constant tables alone. The event loop asks host_key first and calls bios_key_word only on
 * kNone; that order matters, since combinations such as Ctrl+P and Ctrl+Left have a key word too
 * and would otherwise reach the program. No scancode is handled by more than one of the four
 * groups in bios_key_word, so their order is free.
 */
#include "keymap.h"

namespace pc::sdl {

namespace {

// One key of the US layout: the words it gives alone, with Shift, with Ctrl and with Alt
// (0: that combination gives nothing, as on the BIOS).
struct KeyWords {
  SDL_Scancode scancode;
  uint16_t normal;
  uint16_t shift;
  uint16_t ctrl;
  uint16_t alt;
};

// The character goes through uint8_t because a plain char may be signed, and a negative one would
// set every bit of the scan code's byte. word(0x02, '!') is 0x0221.
constexpr uint16_t word(uint8_t scan, char c) {
  return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}
// A key without a character: the low byte stays 0, so the scan code alone tells such keys apart.
constexpr uint16_t ext(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}

// Letters in scan-code order of the rows Q..P, A..L, Z..M.
struct Letter {
  SDL_Scancode scancode;
  uint8_t scan;
  // The capital and the Ctrl character are computed from this one, so it must be a lower-case
  // letter.
  char lower;
};
constexpr Letter kLetters[] = {
    {SDL_SCANCODE_Q, 0x10, 'q'}, {SDL_SCANCODE_W, 0x11, 'w'}, {SDL_SCANCODE_E, 0x12, 'e'},
    {SDL_SCANCODE_R, 0x13, 'r'}, {SDL_SCANCODE_T, 0x14, 't'}, {SDL_SCANCODE_Y, 0x15, 'y'},
    {SDL_SCANCODE_U, 0x16, 'u'}, {SDL_SCANCODE_I, 0x17, 'i'}, {SDL_SCANCODE_O, 0x18, 'o'},
    {SDL_SCANCODE_P, 0x19, 'p'}, {SDL_SCANCODE_A, 0x1E, 'a'}, {SDL_SCANCODE_S, 0x1F, 's'},
    {SDL_SCANCODE_D, 0x20, 'd'}, {SDL_SCANCODE_F, 0x21, 'f'}, {SDL_SCANCODE_G, 0x22, 'g'},
    {SDL_SCANCODE_H, 0x23, 'h'}, {SDL_SCANCODE_J, 0x24, 'j'}, {SDL_SCANCODE_K, 0x25, 'k'},
    {SDL_SCANCODE_L, 0x26, 'l'}, {SDL_SCANCODE_Z, 0x2C, 'z'}, {SDL_SCANCODE_X, 0x2D, 'x'},
    {SDL_SCANCODE_C, 0x2E, 'c'}, {SDL_SCANCODE_V, 0x2F, 'v'}, {SDL_SCANCODE_B, 0x30, 'b'},
    {SDL_SCANCODE_N, 0x31, 'n'}, {SDL_SCANCODE_M, 0x32, 'm'},
};

// The Ctrl characters are the low five bits of a character on the cap: '^' is 0x5E, so Ctrl+6
// gives 0x1E. Alt with a digit, and Ctrl with Home or an arrow, change the scan code as well, so
// the high byte can differ along a row: Home is 0x4700, Ctrl+Home 0x7700.
constexpr KeyWords kKeys[] = {
    {SDL_SCANCODE_1, word(0x02, '1'), word(0x02, '!'), 0, ext(0x78)},
    {SDL_SCANCODE_2, word(0x03, '2'), word(0x03, '@'), ext(0x03), ext(0x79)},
    {SDL_SCANCODE_3, word(0x04, '3'), word(0x04, '#'), 0, ext(0x7A)},
    {SDL_SCANCODE_4, word(0x05, '4'), word(0x05, '$'), 0, ext(0x7B)},
    {SDL_SCANCODE_5, word(0x06, '5'), word(0x06, '%'), 0, ext(0x7C)},
    {SDL_SCANCODE_6, word(0x07, '6'), word(0x07, '^'), word(0x07, 0x1E), ext(0x7D)},
    {SDL_SCANCODE_7, word(0x08, '7'), word(0x08, '&'), 0, ext(0x7E)},
    {SDL_SCANCODE_8, word(0x09, '8'), word(0x09, '*'), 0, ext(0x7F)},
    {SDL_SCANCODE_9, word(0x0A, '9'), word(0x0A, '('), 0, ext(0x80)},
    {SDL_SCANCODE_0, word(0x0B, '0'), word(0x0B, ')'), 0, ext(0x81)},
    {SDL_SCANCODE_MINUS, word(0x0C, '-'), word(0x0C, '_'), word(0x0C, 0x1F), ext(0x82)},
    {SDL_SCANCODE_EQUALS, word(0x0D, '='), word(0x0D, '+'), 0, ext(0x83)},
    {SDL_SCANCODE_LEFTBRACKET, word(0x1A, '['), word(0x1A, '{'), word(0x1A, 0x1B), 0},
    {SDL_SCANCODE_RIGHTBRACKET, word(0x1B, ']'), word(0x1B, '}'), word(0x1B, 0x1D), 0},
    {SDL_SCANCODE_SEMICOLON, word(0x27, ';'), word(0x27, ':'), 0, 0},
    {SDL_SCANCODE_APOSTROPHE, word(0x28, '\''), word(0x28, '"'), 0, 0},
    {SDL_SCANCODE_GRAVE, word(0x29, '`'), word(0x29, '~'), 0, 0},
    {SDL_SCANCODE_BACKSLASH, word(0x2B, '\\'), word(0x2B, '|'), word(0x2B, 0x1C), 0},
    {SDL_SCANCODE_COMMA, word(0x33, ','), word(0x33, '<'), 0, 0},
    {SDL_SCANCODE_PERIOD, word(0x34, '.'), word(0x34, '>'), 0, 0},
    {SDL_SCANCODE_SLASH, word(0x35, '/'), word(0x35, '?'), 0, 0},
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0, 0},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0, 0},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0},
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0, 0},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0, 0},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0, 0},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x352F, 0x352F, 0, 0},
};

// The keypad's digit keys: a digit with NumLock (Shift inverts it), else the cursor key on
// the same cap. Keypad 5 has no cursor meaning and gives nothing then.
struct PadKey {
  SDL_Scancode scancode;
  // Shared by both meanings: keypad 7 gives 0x4737 as a digit and 0x4700 as Home, the same word as
  // the separate Home key.
  uint8_t scan;
  char digit;
};
constexpr PadKey kPad[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7'},      {SDL_SCANCODE_KP_8, 0x48, '8'},
    {SDL_SCANCODE_KP_9, 0x49, '9'},      {SDL_SCANCODE_KP_4, 0x4B, '4'},
    {SDL_SCANCODE_KP_5, 0x4C, '5'},      {SDL_SCANCODE_KP_6, 0x4D, '6'},
    {SDL_SCANCODE_KP_1, 0x4F, '1'},      {SDL_SCANCODE_KP_2, 0x50, '2'},
    {SDL_SCANCODE_KP_3, 0x51, '3'},      {SDL_SCANCODE_KP_0, 0x52, '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.'},
};

bool is_function_key(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12);
}

}  // namespace

// Where modifiers are held together, Alt is tested before Ctrl and Ctrl before Shift, so
// Ctrl+Alt+A gives the Alt word.
uint16_t bios_key_word(SDL_Scancode scancode, uint16_t mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;

  for (const Letter& l : kLetters) {
    if (l.scancode != scancode) continue;
    if (alt) return ext(l.scan);
    // Ctrl+A to Ctrl+Z give characters 1 to 26: for C, 'c' - 'a' + 1 is 3, so the word is 0x2E03.
    if (ctrl) return word(l.scan, static_cast<char>(l.lower - 'a' + 1));
    // Shift and Caps Lock cancel each other. Caps Lock is looked at for letters only.
    const bool upper = shift != ((mod & KMOD_CAPS) != 0);
    return word(l.scan, upper ? static_cast<char>(l.lower - 'a' + 'A') : l.lower);
  }

  // Each modifier has its own run of ten scan codes. F3 has n = 2: 0x3D00 alone, 0x5600 with
  // Shift, 0x6000 with Ctrl, 0x6A00 with Alt. F11 and F12 match nothing below and end as 0.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    const int n = scancode - SDL_SCANCODE_F1;
    if (alt) return ext(static_cast<uint8_t>(0x68 + n));
    if (ctrl) return ext(static_cast<uint8_t>(0x5E + n));
    if (shift) return ext(static_cast<uint8_t>(0x54 + n));
    return ext(static_cast<uint8_t>(0x3B + n));
  }

  for (const PadKey& p : kPad) {
    if (p.scancode != scancode) continue;
    if (alt || ctrl) return 0;
    const bool digits = shift != ((mod & KMOD_NUM) != 0);
    if (digits) return word(p.scan, p.digit);
    // 0x4C is keypad 5, the one key here with no cursor meaning.
    return p.scan == 0x4C ? 0 : ext(p.scan);
  }

  for (const KeyWords& k : kKeys) {
    if (k.scancode != scancode) continue;
    // A 0 in the chosen column is the answer; there is no falling back to the plain word.
    if (alt) return k.alt;
    if (ctrl) return k.ctrl;
    return shift ? k.shift : k.normal;
  }
  return 0;
}

HostKey host_key(SDL_Scancode scancode, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  // A desktop may take PrintScreen for itself; Ctrl+F5 is the emulators' key for it.
  if (scancode == SDL_SCANCODE_PRINTSCREEN) return HostKey::kScreenshot;
  if (ctrl && !alt && scancode == SDL_SCANCODE_F5) return HostKey::kScreenshot;
  if (ctrl && !alt && scancode == SDL_SCANCODE_F7) return HostKey::kRecordVideo;
  // Must stay ahead of the Ctrl+F9 and F11 tests, which do not exclude Alt: below them,
  // Ctrl+Alt+F9 would quit.
  if (ctrl && alt && is_function_key(scancode)) return HostKey::kSwallow;
  if (ctrl && scancode == SDL_SCANCODE_F9) return HostKey::kQuit;
  if (scancode == SDL_SCANCODE_PAUSE || (ctrl && !alt && scancode == SDL_SCANCODE_P)) {
    return HostKey::kPause;
  }
  // With Alt also held these are left to the program. Shift is not looked at, so
  // Ctrl+Shift+Equals, the way a US layout types a plus, is also kFaster.
  if (ctrl && !alt) {
    switch (scancode) {
      case SDL_SCANCODE_LEFT:
        return HostKey::kStepBack;
      case SDL_SCANCODE_RIGHT:
        return HostKey::kStepForward;
      case SDL_SCANCODE_UP:
        return HostKey::kBackToMenu;
      case SDL_SCANCODE_MINUS:
      case SDL_SCANCODE_KP_MINUS:
        return HostKey::kSlower;
      case SDL_SCANCODE_EQUALS:
      case SDL_SCANCODE_KP_PLUS:
        return HostKey::kFaster;
      case SDL_SCANCODE_0:
      case SDL_SCANCODE_KP_0:
        return HostKey::kNormalSpeed;
      default:
        break;
    }
  }
  if (scancode == SDL_SCANCODE_F11) return HostKey::kToggleFullscreen;
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return HostKey::kToggleFullscreen;
  }
  return HostKey::kNone;
}

}  // namespace pc::sdl
