#include "web_keys.h"

#include "host/keyscript.h"

namespace pc::web {
namespace {

struct DomName {
  const char* dom;
  const char* script;
};

constexpr DomName kNames[] = {
    {"Enter", "enter"},
    {"Escape", "esc"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"Home", "home"},
    {"End", "end"},
    {"PageUp", "pgup"},
    {"PageDown", "pgdn"},
    {"Insert", "ins"},
    {"Delete", "del"},
    {"Tab", "tab"},
    {" ", "space"},
    {"Backspace", "backspace"},
    {"F1", "f1"},
    {"F2", "f2"},
    {"F3", "f3"},
    {"F4", "f4"},
    {"F5", "f5"},
    {"F6", "f6"},
    {"F7", "f7"},
    {"F8", "f8"},
    {"F9", "f9"},
    {"F10", "f10"},
};

}  // namespace

uint16_t page_key_word(const std::string& dom_key, bool shift) {
  for (const DomName& name : kNames) {
    if (dom_key != name.dom) continue;
    const uint16_t word = key_word(name.script);
    const uint8_t scan = word >> 8;
    // Shift changes the words of Tab (back-tab) and of F1..F10 (scan codes 0x54..0x5D).
    if (shift && scan == 0x0F) return 0x0F00;
    if (shift && scan >= 0x3B && scan <= 0x44) return static_cast<uint16_t>((scan + 0x19) << 8);
    return word;
  }
  // A printable character: the layout's own, typed on the US key that carries it.
  if (dom_key.size() == 1) return key_word(dom_key);
  return 0;
}

}  // namespace pc::web
