// The functions the program imports from the page (see web_bridge.h). They hand over to the
// page's script (page.js), which keeps the canvas, the audio context and the keys.
mergeInto(LibraryManager.library, {
  tess_js_nap: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.tessellonPage.nap(ms, wakeUp);
    });
  },
  tess_js_library_wait: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.tessellonPage.libraryWait(wakeUp);
    });
  },
  tess_js_want_frame: function () {
    Module.tessellonPage.wantFrame();
  },
  tess_js_present: function (rgba, width, height) {
    Module.tessellonPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  tess_js_snapshot: function (mode, width, height, pixels, palette) {
    Module.tessellonPage.snapshot(mode, width, height, HEAPU8.slice(pixels, pixels + width * height),
                                  HEAPU8.slice(palette, palette + 48));
  },
  tess_js_waiting: function (waiting) {
    Module.tessellonPage.waiting(waiting !== 0);
  },
  tess_js_sound: function () {
    Module.tessellonPage.sound();
  },
  tess_js_note: function (text) {
    Module.tessellonPage.note(UTF8ToString(text));
  },
  tess_js_say: function (text) {
    Module.tessellonPage.say(UTF8ToString(text));
  },
});
