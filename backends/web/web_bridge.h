// The page's side of the web back end: functions that the page's script library
// (library_web.js) gives the program. All of them run on the one thread of the page.
#pragma once

#include <cstdint>

extern "C" {

// Gives the browser the thread for up to `ms` milliseconds (negative: until woken), so that
// it draws, plays and takes keys meanwhile; a key or a click wakes it early. The only call
// that suspends the program (Asyncify unwinds and later rewinds its stack; under JSPI the
// browser keeps it as it stands).
void tess_js_nap(double ms);
// The program ran and may have drawn: the page wants a frame at its next animation frame.
void tess_js_want_frame();
// Puts a frame of `width` x `height` RGBA pixels on the page's canvas as it is: the card's
// frame scaled to the canvas's size.
void tess_js_present(const uint8_t* rgba, int width, int height);
// Hands the page the card's frame last shown, `width` x `height` RGBA pixels at its own size
// (for tests; none when width is 0).
void tess_js_card(const uint8_t* rgba, int width, int height);
// Hands the page the screen as colour numbers (width x height) with the 16 RGB triples they
// show now.
void tess_js_snapshot(int bios_mode, int width, int height, const uint8_t* pixels,
                      const uint8_t* palette);
// The program blocks on a key read with nothing left to type: 1 when it starts waiting,
// 0 when a key ends the wait.
void tess_js_waiting(int waiting);
// The speaker starts a tone: the page wakes its audio context if it let it rest.
void tess_js_sound();
// A line for the person at the page: why the book runs without its pictures, a bad key
// script.
void tess_js_note(const char* text);
// A short line about what the host did (a step back, a pause) for the page to show over the
// picture for a moment.
void tess_js_say(const char* text);
}
