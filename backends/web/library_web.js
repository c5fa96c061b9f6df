// The functions the program imports from the page (see web_bridge.h). They hand over to the
// page's script (page.js), which keeps the canvas, the audio context and the keys.
//
// The two naps suspend the program, each build its own way: under Asyncify they unwind its
// stack, to be rewound on waking; under JSPI they return a promise, and the browser suspends
// the program as it stands until the promise is kept (the imports are wrapped in
// WebAssembly.Suspending before the module takes them). The page starts a run through
// Module.tessellonRun, which gives a promise of its exit status in either build.
mergeInto(LibraryManager.library, {
#if ASYNCIFY
  tess_js_nap__deps: ['$tessellonRun'],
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
  $tessellonRun__postset: "Module['tessellonRun'] = tessellonRun;",
  $tessellonRun: function (keys, keyBytes, seconds) {
    return ccall('tess_web_run', 'number', ['number', 'number', 'number'],
                 [keys, keyBytes, seconds], {async: true});
  },
#else
  tess_js_nap__deps: ['$tessellonRun'],
  tess_js_nap__postset: '_tess_js_nap = new WebAssembly.Suspending(_tess_js_nap);',
  tess_js_nap: function (ms) {
    return new Promise(function (wakeUp) {
      Module.tessellonPage.nap(ms, wakeUp);
    });
  },
  tess_js_library_wait__postset:
      '_tess_js_library_wait = new WebAssembly.Suspending(_tess_js_library_wait);',
  tess_js_library_wait: function () {
    return new Promise(function (wakeUp) {
      Module.tessellonPage.libraryWait(wakeUp);
    });
  },
  // The run is entered through the table of functions, as the run's own export name is
  // the linker's. Its frames stay on the stack while it is suspended, and every other call
  // of the page's runs below them; so it is called as it is, its arguments in the program's
  // memory: ccall would put them on that stack and give the stack back as soon as the run
  // is first suspended, for the page's next call to write over the suspended frames.
  $tessellonRun__postset: "Module['tessellonRun'] = tessellonRun;",
  $tessellonRun: function (keys, keyBytes, seconds) {
    var run = WebAssembly.promising(wasmTable.get(_tess_web_run_entry()));
    return run(keys, keyBytes, seconds).catch(function (error) {
      // A fault in the program is told as under Asyncify, which aborts on it (once: the
      // program's own abort has told it already), and then thrown on.
      if (!ABORT) abort(error);
      throw error;
    });
  },
#endif
  tess_js_want_frame: function () {
    Module.tessellonPage.wantFrame();
  },
  tess_js_present: function (rgba, width, height) {
    Module.tessellonPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  tess_js_card: function (rgba, width, height) {
    Module.tessellonPage.card(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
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
