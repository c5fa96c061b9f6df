// The page around the program: loads it and the picture library, puts the card's frames on
// the canvas (the program scales them sharp to the canvas's size, and the page puts the
// bytes there as they come), hands keys to it as a PC keyboard would, plays the speaker
// through Web Audio, and offers tests the same contract as a headless run (Module.tessellon).
//
// The program runs on the page's own thread: every wait of the program is a nap that gives
// the thread back to the browser until a timer, a key or a click. It comes in two builds that
// suspend it there each its own way: JSPI (WebAssembly's JavaScript Promise Integration, the
// program as compiled) where the browser has it, else Asyncify (the program rewritten to
// unwind and rewind its stack, slower); ?asyncify takes the Asyncify one anywhere. A worker
// would need SharedArrayBuffer to block in, and so cross-origin isolation headers that a
// plain static server does not send.
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  // Data for the program's key-script parser, never anything else.
  const keyScript = params.get('keys') || '';
  // In another page's iframe: no margins, a compact bar, the focus shown.
  const embedded = params.has('embed');
  // The program's build: tessellon-jspi.js and .wasm, or tessellon.js and .wasm.
  const jspi = !params.has('asyncify') && typeof WebAssembly === 'object' &&
      typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';
  const programName = jspi ? 'tessellon-jspi' : 'tessellon';
  if (embedded) document.documentElement.classList.add('embed');

  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const cover = document.getElementById('cover');
  const notes = document.getElementById('notes');
  // The card's frame last shown at its own size, drawn only when a test asks for it
  // (Module.tessellon.canvas).
  const card = document.createElement('canvas');
  const cardContext = card.getContext('2d');
  let presented = false;  // a frame is on the screen
  let runtimeReady = false;  // the program's functions can be called

  let libraryFailure = '';  // why the picture library could not be loaded, until it is told
  const api = {
    state: 'loading',  // loading, cover, running, ended
    status: null,      // the program's exit status once it ended
    waiting: false,    // it blocks on a key read with nothing left of the key script
    keyWaits: 0,
    frames: 0,
    firstFrameMs: null,  // performance.now() of the first frame on the canvas
    notes: [],
    line: null,        // the host's last line over the picture (a step back, a pause)
    audio: 'none',     // the audio context's state
    sound: 'off',      // 'on' once the browser let the audio context run
    // The card's frame last shown at its own size, each pixel the RGB of its colour number.
    get canvas() {
      Module._tess_web_card();
      return card;
    },
    snapshot: takeSnapshot,
    screenWords: '',   // the words of the screen at the last key wait, as --text has them
    build: jspi ? 'jspi' : 'asyncify',  // how the program suspends at its naps
  };

  // A note never carries a control character to the page or the console: shown as \xNN, as
  // the program shows bytes in its messages.
  // Each note can be dismissed, and one that is not `lasting` steps aside after a while: the
  // notes sit over the picture.
  const kNoteShownMs = 8000;
  function note(text, lasting = false) {
    text = String(text).replace(/[\u0000-\u001f\u007f-\u009f]/g, (c) =>
      '\\x' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
    api.notes.push(text);
    const line = document.createElement('div');
    const words = document.createElement('span');
    words.textContent = text;
    const dismiss = document.createElement('button');
    dismiss.type = 'button';
    dismiss.className = 'dismiss';
    dismiss.title = 'dismiss this note';
    dismiss.setAttribute('aria-label', 'dismiss this note');
    dismiss.textContent = '\u00d7';
    dismiss.addEventListener('click', () => line.classList.add('dismissed'));
    line.append(words, dismiss);
    notes.appendChild(line);
    if (!lasting) setTimeout(() => line.classList.add('dismissed'), kNoteShownMs);
    console.info('tessellon: ' + text);
  }

  // The address a file of the page is loaded from, as the notes name it.
  function addressOf(file) {
    return new URL(file, window.location.href).href;
  }

  // A short line about what the host did, gone after two seconds.
  const lineElement = document.getElementById('line');
  let lineTimer = 0;
  function say(text) {
    lineElement.textContent = text;
    api.line = text;
    clearTimeout(lineTimer);
    lineTimer = setTimeout(() => { lineElement.textContent = ''; }, 2000);
  }

  // ---- loading: the program, then the picture library as it streams, progress drawn ----
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');
  const progressText = document.getElementById('progress-text');
  const loads = [];  // the program's download, then the library's
  api.loaded = {bytes: 0, total: 0};

  // The download under way: the program's, then the library's up to what the opening needs
  // (before the book starts) or whole (when the book waits for a picture).
  function showProgress() {
    let bytes = 0;
    let known = true;
    let whole = 0;
    for (const item of loads) {
      bytes += item.got;
      whole += Math.max(item.total, item.got);
      known = known && item.total > 0;
    }
    api.loaded = {bytes, total: known ? whole : 0};
    const item = loads.at(-1);
    if (item === undefined) return;
    let total = item.total > 0 ? Math.max(item.total, item.got) : 0;
    const pictures = loads.length > 1;
    if (pictures && api.state === 'loading' && library.startAt !== null &&
        library.startAt !== Infinity) {
      total = total > 0 ? Math.min(total, library.startAt) : library.startAt;
    }
    const kb = (n) => Math.round(n / 1024).toLocaleString('en');
    const what = pictures ? 'loading the pictures' : 'loading the program';
    const got = Math.min(item.got, total || item.got);
    progressText.textContent = total > 0 ? `${what}: ${kb(got)} of ${kb(total)} KB`
                                         : `${what}: ${kb(got)} KB`;
    progressBar.style.width = total > 0 ? (100 * got / total).toFixed(1) + '%' : '0';
  }

  // A download of the page's, its bytes counted as they arrive (the server's length, when it
  // says one, is the whole; a compressed one counts for less than what arrives, hence the
  // Math.max in showProgress). `arrived` is told of each part.
  function download(file, arrived) {
    const item = {got: 0, total: 0};
    loads.push(item);
    return fetch(file).then((response) => {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      item.total = Number(response.headers.get('Content-Length')) || 0;
      const counted = (part) => {
        item.got += part.length;
        arrived(part);
        showProgress();
      };
      const finished = () => {
        item.total = item.got;
        showProgress();
      };
      return {response, item, counted, finished};
    });
  }

  // The program: compiled as it streams in where the browser can, else from its bytes. The
  // response is made here, typed as WebAssembly whatever the server called it.
  // The picture library is asked for only as the program's last bytes come: on a slow link
  // the two would share it, and the opening needs the whole program but only the library's
  // first picture. Where the program's length is known (a server that does not compress it)
  // the library is asked for one first-byte wait before the program's end is due.
  function loadProgram() {
    const asked = performance.now();
    let firstAt = 0;
    return download(programName + '.wasm', (part) => {
      const now = performance.now();
      if (firstAt === 0) firstAt = now;
      // The rate is taken over a while, not from the first burst.
      if (programItem.total <= 0 || programEncoded || now - firstAt < 2 * (firstAt - asked)) return;
      const rate = programItem.got / (now - firstAt);
      if ((programItem.total - programItem.got) / rate <= firstAt - asked) startLibrary();
    }).then(({response, item, counted, finished}) => {
      programItem = item;
      programEncoded = response.headers.has('Content-Encoding');
      const done = () => {
        finished();
        startLibrary();
      };
      if (!response.body || typeof TransformStream !== 'function') {
        return response.arrayBuffer().then((bytes) => {
          counted(new Uint8Array(bytes));
          done();
          return {bytes};
        });
      }
      const stream = response.body.pipeThrough(new TransformStream({
        transform(part, controller) {
          counted(part);
          controller.enqueue(part);
        },
        flush: done,
      }));
      return {streamed: new Response(stream, {headers: {'Content-Type': 'application/wasm'}})};
    });
  }

  function instantiateProgram(program, imports) {
    if (program.streamed && typeof WebAssembly.instantiateStreaming === 'function') {
      return WebAssembly.instantiateStreaming(program.streamed, imports);
    }
    const bytes = program.bytes ? Promise.resolve(program.bytes) : program.streamed.arrayBuffer();
    return bytes.then((buffer) => WebAssembly.instantiate(buffer, imports));
  }

  // The picture library, handed to the program piece by piece as it arrives: the book starts
  // once the opening's picture is in (the library's first entry, and as much after it as the
  // kit reads at once past a picture's end: the book's picture buffer, 24 KiB), and a read of
  // the pictures still on their way naps until they are in (libraryWait). A larger buffer
  // would only make the opening nap a moment for its last bytes.
  const kLibraryHeaderBytes = 128;
  const kEntryBytes = 26;
  const kReadAheadBytes = 24576;
  const library = {
    parts: [], got: 0, expected: 0, startAt: null, complete: false, failure: '', ok: false,
    fed: -1,  // the parts handed to the program so far; -1 until it has the library open
  };
  let libraryStarted = null;  // resolves when the book may start
  let libraryComplete = null;  // resolves when the whole library is in (or failed to come)
  const libraryStart = new Promise((done) => { libraryStarted = done; });
  const libraryWhole = new Promise((done) => { libraryComplete = done; });
  let libraryWake = null;

  // Where the opening's picture ends, from the library's directory; Infinity when the first
  // bytes are no library the kit would read (the book then starts on the whole file).
  function openingEnd() {
    if (library.got < kLibraryHeaderBytes + kEntryBytes) return null;
    const head = new Uint8Array(kLibraryHeaderBytes + kEntryBytes);
    let at = 0;
    for (const part of library.parts) {
      if (part === null) return Infinity;  // handed over already: no longer looked at
      const n = Math.min(part.length, head.length - at);
      head.set(part.subarray(0, n), at);
      at += n;
      if (at === head.length) break;
    }
    if (head[0] !== 0x01 || head[1] !== 0xCA) return Infinity;
    const view = new DataView(head.buffer);
    const entry = kLibraryHeaderBytes;
    return view.getUint32(entry + 14, true) + view.getUint32(entry + 18, true) + kReadAheadBytes;
  }

  function feedLibrary() {
    if (library.fed < 0) return;
    for (; library.fed < library.parts.length; library.fed++) {
      const part = library.parts[library.fed];
      // The room first: making it may grow the program's memory, and with it a new HEAPU8.
      const room = Module._tess_web_library_room(part.length);
      Module.HEAPU8.set(part, room);
      Module._tess_web_library_arrived(part.length, 0);
      library.parts[library.fed] = null;  // the program's copy is the one kept
    }
    if (library.complete) Module._tess_web_library_arrived(0, 1);
    if (libraryWake !== null) {
      const wakeUp = libraryWake;
      libraryWake = null;
      progress.hidden = true;
      wakeUp();
    }
  }

  function libraryArrived(part) {
    library.parts.push(part);
    library.got += part.length;
    if (library.startAt === null) library.startAt = openingEnd();
    if (library.startAt !== null && library.got >= library.startAt) libraryStarted();
    feedLibrary();
  }

  function libraryEnded(failure) {
    library.complete = true;
    library.failure = failure;
    if (failure !== '') libraryFailure = failure;
    libraryStarted();
    libraryComplete();
    feedLibrary();
  }

  // The program wants bytes of the library that are still on their way: the progress shows
  // again until they come.
  function libraryWait(wakeUp) {
    libraryWake = wakeUp;
    showProgress();
    progress.hidden = false;
  }

  function loadLibrary() {
    return download('iter.gxl', libraryArrived).then(({response, item, counted, finished}) => {
      library.ok = true;
      library.expected = item.total;
      const more = (reader) => reader.read().then(({done, value}) => {
        if (done) {
          finished();
          libraryEnded('');
          return true;
        }
        counted(value);
        return more(reader);
      });
      if (!response.body) {
        return response.arrayBuffer().then((bytes) => {
          counted(new Uint8Array(bytes));
          finished();
          libraryEnded('');
          return true;
        });
      }
      return more(response.body.getReader()).catch((error) => {
        // Cut off on the way: the program reads what came, as a file cut short.
        libraryEnded(error.message);
        return true;
      });
    });
  }

  function loadingDone() {
    progress.hidden = true;
  }
  function loadingFailed() {
    progress.classList.add('failed');
  }

  let programItem = {got: 0, total: 0};
  let programEncoded = true;
  let startLibrary = null;
  const libraryLoad = new Promise((go) => { startLibrary = go; }).then(loadLibrary);
  const programLoad = loadProgram();
  // A program that cannot be loaded still lets the library's notes be told.
  programLoad.catch(() => startLibrary());
  showProgress();

  // ---- naps: the program gives the thread back until a timer, a key or a click ----
  let wake = null;
  let napTimer = 0;
  // A nap of no time is a message to the page itself: setTimeout would clamp it to 4 ms.
  const channel = new MessageChannel();
  channel.port1.onmessage = wakeNow;

  function nap(ms, wakeUp) {
    wake = wakeUp;
    if (ms === 0) channel.port2.postMessage(0);
    else if (ms > 0) napTimer = setTimeout(wakeNow, ms);
  }

  function wakeNow() {
    if (wake === null) return;
    clearTimeout(napTimer);
    const wakeUp = wake;
    wake = null;
    wakeUp();
  }

  // ---- frames ----
  let frameWanted = false;

  function wantFrame() {
    if (frameWanted) return;
    frameWanted = true;
    requestAnimationFrame(() => {
      frameWanted = false;
      Module._tess_web_frame(0);
    });
  }

  // The program's frame, already at the canvas's size: put there as it is, straight from the
  // program's memory. The canvas takes the frame's size (the size the page asked for, or the
  // card's before it asked).
  function present(rgba, width, height) {
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    const bytes = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    screenContext.putImageData(new ImageData(bytes, width, height), 0, 0);
    presented = true;
    api.frames++;
    if (api.firstFrameMs === null) api.firstFrameMs = performance.now();
  }

  function keepCard(rgba, width, height) {
    if (width === 0) return;
    if (card.width !== width || card.height !== height) {
      card.width = width;
      card.height = height;
    }
    cardContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  }

  // The canvas's size is the element's in the device's pixels: told to the program, which
  // draws the frame shown again at the new size (without running the book).
  function draw() {
    if (!runtimeReady) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, Math.round(screen.clientHeight * ratio));
    Module._tess_web_screen_size(width, height);
  }

  // Whatever changes the element's size (the window, full screen, the bar) is told as it is
  // laid out, not looked for at every frame.
  if (typeof ResizeObserver === 'function') new ResizeObserver(draw).observe(screen);
  else window.addEventListener('resize', draw);
  // A new device pixel ratio (the window taken to another screen, a zoom) may leave the
  // element's size in CSS pixels as it was.
  function watchRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    if (typeof query.addEventListener !== 'function') return;
    query.addEventListener('change', () => {
      draw();
      watchRatio();
    }, {once: true});
  }
  watchRatio();
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement === null && navigator.keyboard) navigator.keyboard.unlock();
    api.fullscreen = document.fullscreenElement !== null;
    updateBar();
    draw();
  });

  // ---- snapshots, for tests: the screen as colour numbers with the palette they show ----
  let snapshot = null;

  function takeSnapshot() {
    Module._tess_web_snapshot();
    return snapshot;
  }

  function keepSnapshot(mode, width, height, pixels, palette) {
    const rgb = [];
    for (let i = 0; i < 16; i++) rgb.push([palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]]);
    snapshot = {mode: mode, width: width, height: height, pixels: pixels, palette: rgb};
  }

  function waiting(on) {
    api.waiting = on;
    if (on) api.keyWaits++;
    if (on) announceScreen();
    if (on && queued.length > 0) typeQueuedSoon();
  }

  // ---- the screen in words (for screen readers) ----
  // At each key wait the live region gets the words of the screen as --text has them: the
  // menu's highlighted tile first, so that a move of the highlight is heard at once, then
  // the pictures' descriptions and the program's texts, without their places.
  const screenWords = document.getElementById('words');
  function announceScreen() {
    const block = Module.UTF8ToString(Module._tess_web_screen_words());
    api.screenWords = block;
    const lines = block.split('\n').filter((line) => line !== '');
    screenWords.replaceChildren(...lines.map((line) => {
      const item = document.createElement('p');
      item.textContent = line.replace(/^at -?\d+,-?\d+: /, '');
      return item;
    }));
  }
  // ---- end of the screen in words ----

  // ---- full screen ----
  // Without the Fullscreen API (iPhone Safari) the page itself fills the viewport with the
  // picture and the bar, and scrolls the address bar away where the browser lets it.
  const canFullscreen = document.fullscreenEnabled === true &&
      typeof document.documentElement.requestFullscreen === 'function';

  function setPageFull(on) {
    document.documentElement.classList.toggle('full', on);
    api.fullscreen = on;
    if (on) window.scrollTo(0, 1);
    updateBar();
    draw();
  }

  function toggleFullscreen() {
    if (!canFullscreen) {
      setPageFull(!document.documentElement.classList.contains('full'));
      return;
    }
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    document.documentElement.requestFullscreen().then(() => {
      // In full screen the page may keep Esc for the program; holding Esc still leaves.
      if (navigator.keyboard && navigator.keyboard.lock) {
        return navigator.keyboard.lock(['Escape']);
      }
    }).catch(() => {});
  }

  // ---- keys ----
  const kKeyNameBytes = 32;
  // 1 back a step, 2 forward again, 3 pause, 4 slower, 5 faster, 6 the machine's own speed,
  // 7 back to the menu.
  function transportAction(event) {
    if (event.key === 'Pause') return 3;
    if (!event.ctrlKey || event.altKey || event.metaKey) return 0;
    switch (event.key) {
      case 'ArrowLeft': return 1;
      case 'ArrowRight': return 2;
      case 'ArrowUp': return 7;
      case 'p': case 'P': return 3;
      case '-': return 4;
      case '+': case '=': return 5;
      case '0': return 6;
      default: return 0;
    }
  }
  window.addEventListener('keydown', (event) => {
    if (api.state === 'cover') {
      // The key that lets sound start is not typed.
      event.preventDefault();
      begin();
      return;
    }
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // The transport's keys, the same as the window's; the program never sees them.
    const action = api.state === 'running' ? transportAction(event) : 0;
    if (action !== 0) {
      event.preventDefault();
      if (event.repeat && action === 3) return;
      transport(action);
      return;
    }
    // The keys that scroll a page never scroll the one the book is embedded in.
    if (kScrollKeys.has(event.key) && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
    }
    // Other shortcuts with Ctrl, Alt or Meta stay the browser's.
    if (event.ctrlKey || event.altKey || event.metaKey || api.state !== 'running') return;
    queued.length = 0;
    // A held key repeats as the browser repeats it, as a PC's typematic does.
    if (typeKey(event.key, event.shiftKey)) event.preventDefault();
  });
  const kScrollKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'PageUp',
                               'PageDown', 'Home', 'End']);

  // A key typed into the program; false when it is no key of the PC keyboard. The key's name
  // goes through the program's own buffer: ccall would take the sleeping program's place in
  // Asyncify's bookkeeping.
  function typeKey(name, shift = false) {
    Module.stringToUTF8(name, Module._tess_web_key_name(), kKeyNameBytes);
    if (!Module._tess_web_key(shift ? 1 : 0)) return false;
    wakeNow();
    return true;
  }

  // A transport action from a key or the bar, with the line it shows.
  function transport(action) {
    if (api.state !== 'running') return;
    const text = Module._tess_web_transport(action);
    if (text !== 0) {
      const line = Module.UTF8ToString(text);
      say(line);
      // The pause and the speed answer with the state they leave.
      api.paused = line === 'paused';
    }
    if (action === 1 || action === 2 || action === 7) queued.length = 0;
    wakeNow();
    updateBar();
  }

  // Keys of one tap or button that the book should see one wait at a time, as a person
  // types them: the rest go in at the book's next key waits, a moment apart, so that each
  // step (the highlight moving tile by tile) shows.
  const queued = [];
  const kQueuedKeyMs = 150;
  let queueTimer = 0;

  function typeKeys(names) {
    queued.length = 0;
    if (api.state !== 'running' || names.length === 0) return;
    // Queued first: the program may come to its next wait within the typing of the first.
    queued.push(...names.slice(1));
    typeKey(names[0]);
  }

  function typeQueuedSoon() {
    clearTimeout(queueTimer);
    queueTimer = setTimeout(() => {
      if (api.state === 'running' && api.waiting && queued.length > 0) typeKey(queued.shift());
    }, kQueuedKeyMs);
  }
  cover.addEventListener('click', begin);

  // ---- touch and pointer: a tap or a swipe is the key a person would type there ----
  // A tap is the key that goes on at the wait (the program's own choice of keys is asked of
  // the screen it shows, tess_web_tap); a swipe left or right is Left or Right.
  const kSwipePx = 40;
  let pressed = null;
  screen.addEventListener('pointerdown', (event) => {
    if (!event.isPrimary || event.button > 0) return;
    pressed = {id: event.pointerId, x: event.clientX, y: event.clientY};
    event.preventDefault();
    touched();
  });
  screen.addEventListener('pointercancel', () => { pressed = null; });
  screen.addEventListener('pointerup', (event) => {
    if (pressed === null || event.pointerId !== pressed.id) return;
    const dx = event.clientX - pressed.x;
    const dy = event.clientY - pressed.y;
    pressed = null;
    if (Math.abs(dx) >= kSwipePx && Math.abs(dx) > 2 * Math.abs(dy)) {
      typeKeys([dx < 0 ? 'ArrowLeft' : 'ArrowRight']);
    } else if (Math.hypot(dx, dy) < kSwipePx) {
      tap(event.clientX, event.clientY);
    }
  });

  function tap(clientX, clientY) {
    if (api.state !== 'running' || !presented) return;
    const box = screen.getBoundingClientRect();
    const kind = Module._tess_web_tap((clientX - box.left) / box.width,
                                      (clientY - box.top) / box.height);
    if (kind < 2) {
      typeKeys([kind === 1 ? 'Enter' : ' ']);
      return;
    }
    const steps = kind - 6;
    typeKeys([...Array(Math.abs(steps)).fill(steps < 0 ? 'ArrowLeft' : 'ArrowRight'), 'Enter']);
  }

  // ---- the bar: the transport, Esc, full screen, sound, help, a link, restart ----
  // Its buttons do what the keys do and show the state the keys leave (paused, muted, full
  // screen). Where it lies over the picture (landscape, full screen) it steps aside after a
  // few seconds without input.
  const bar = document.getElementById('bar');
  const help = document.getElementById('help');
  const kBarIdleMs = 3000;
  let idleTimer = 0;
  api.paused = false;
  api.muted = false;
  api.fullscreen = false;
  api.link = null;

  function button(name) {
    return document.getElementById('bar-' + name);
  }

  function touched() {
    document.documentElement.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      if (api.state === 'running' && !bar.contains(document.activeElement) && help.hidden) {
        document.documentElement.classList.add('idle');
      }
    }, kBarIdleMs);
  }
  for (const type of ['pointerdown', 'pointermove', 'keydown']) {
    window.addEventListener(type, touched, {passive: true});
  }

  function updateBar() {
    const running = api.state === 'running';
    for (const name of ['back', 'forward', 'pause', 'slower', 'faster', 'menu', 'esc', 'link']) {
      button(name).disabled = !running;
    }
    button('restart').disabled = api.state !== 'ended';
    button('pause').setAttribute('aria-pressed', String(api.paused));
    button('sound').setAttribute('aria-pressed', String(!api.muted));
    button('sound').title = api.muted ? 'sound is off: turn it on' : 'sound is on: turn it off';
    button('full').setAttribute('aria-pressed', String(api.fullscreen));
    button('help').setAttribute('aria-expanded', String(!help.hidden));
  }

  const barActions = {
    back: () => transport(1),
    forward: () => transport(2),
    pause: () => transport(3),
    slower: () => transport(4),
    faster: () => transport(5),
    menu: () => transport(7),
    // Inside an iframe or in full screen the browser may keep Esc for itself.
    esc: () => typeKeys(['Escape']),
    full: toggleFullscreen,
    sound: () => setMuted(!api.muted),
    help: () => {
      help.hidden = !help.hidden;
      updateBar();
    },
    link: copyLink,
    restart: restart,
  };
  // A press on the bar while it is out of sight only brings it back: no button is pressed
  // unseen, and no key typed on the picture beneath.
  let barWasIdle = false;
  bar.addEventListener('pointerdown', () => {
    barWasIdle = document.documentElement.classList.contains('idle') &&
        Number(getComputedStyle(bar).opacity) < 0.5;
  }, {capture: true});
  for (const [name, action] of Object.entries(barActions)) {
    const element = button(name);
    // A button never keeps the focus from the book, nor types the key it was pressed with.
    element.addEventListener('pointerdown', (event) => event.preventDefault());
    element.addEventListener('click', () => {
      if (barWasIdle) {
        barWasIdle = false;
        return;
      }
      action();
      touched();
    });
  }
  document.getElementById('help-close').addEventListener('click', barActions.help);

  // ---- the keyboard's focus, which an embedded book has only once it is clicked ----
  function showFocus() {
    document.documentElement.classList.toggle('focused', document.hasFocus());
  }
  window.addEventListener('focus', showFocus);
  window.addEventListener('blur', showFocus);
  // The pointer's own default is held back on the picture and the bar, and with it the
  // focus a click gives a frame: it is taken here.
  window.addEventListener('pointerdown', () => {
    if (!document.hasFocus()) window.focus();
    showFocus();
  }, {capture: true, passive: true});
  showFocus();

  // ---- offline: the service worker keeps the page's files for the next visit ----
  // Registered once the book is in, so that on a slow link its copies of the files never
  // compete with the first frame.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.info('tessellon: the page cannot be kept for use offline (' + error.message + ')');
    });
  }

  // ---- links to a step: the recording so far, replayed on open, then live ----
  function linkHere() {
    const recording = Module.UTF8ToString(Module._tess_web_recording());
    const query = new URLSearchParams();
    if (embedded) query.set('embed', '');
    query.set('keys', recording);
    return window.location.origin + window.location.pathname + '?' +
        query.toString().replace(/^embed=&/, 'embed&');
  }

  function copyLink() {
    if (api.state !== 'running') return;
    const link = linkHere();
    api.link = link;
    const copied = () => say('a link to this step is copied');
    const byHand = () => {
      // Without the clipboard's API (an address that is not secure), the old way.
      const field = document.createElement('textarea');
      field.value = link;
      document.body.appendChild(field);
      field.select();
      const done = document.execCommand && document.execCommand('copy');
      field.remove();
      if (done) copied();
      else say('the link could not be copied');
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(copied, byHand);
    } else {
      byHand();
    }
  }

  // ---- sound ----
  // Rendered this far behind real time, so that every change is in before its samples are
  // made, and scheduled this far ahead of the audio clock. After a second of silence the
  // context rests (a running one costs the tab CPU even when silent) until the next tone.
  const kBehindMs = 30;
  const kLeadSeconds = 0.06;
  const kRestAfterSeconds = 1;
  let audio = null;
  let nextTime = 0;
  let pumping = 0;
  let resting = false;
  let silentSeconds = 0;
  let output = null;  // the bar's sound on and off: the speaker's volume, or none
  try {
    audio = new (window.AudioContext || window.webkitAudioContext)();
    output = audio.createGain();
    output.connect(audio.destination);
    api.audio = audio.state;
    audio.addEventListener('statechange', () => {
      api.audio = audio.state;
      if (audio.state === 'running') api.sound = 'on';
    });
  } catch (e) {
    audio = null;
  }

  function startAudio() {
    clearInterval(pumping);
    resting = false;
    silentSeconds = 0;
    Module._tess_web_audio_start(audio.sampleRate, 0.5, kBehindMs);
    nextTime = audio.currentTime + kLeadSeconds;
    pumping = setInterval(pump, 20);
  }

  function pump() {
    const count = Module._tess_web_audio_render(kBehindMs);
    if (count === 0) return;
    const samples = Math.abs(count);
    // Back from a stall (a tab in the background, a rest): what was missed is dropped.
    if (nextTime < audio.currentTime + 0.005) nextTime = audio.currentTime + kLeadSeconds;
    if (count > 0) {
      const start = Module._tess_web_audio_buffer() >> 2;
      const buffer = audio.createBuffer(1, samples, audio.sampleRate);
      buffer.copyToChannel(Module.HEAPF32.subarray(start, start + samples), 0);
      const node = audio.createBufferSource();
      node.buffer = buffer;
      node.connect(output);
      node.start(nextTime);
      silentSeconds = 0;
    } else {
      silentSeconds += samples / audio.sampleRate;
    }
    nextTime += samples / audio.sampleRate;
    // Past a second of silence every block with sound in it has played.
    if (silentSeconds > kRestAfterSeconds) {
      clearInterval(pumping);
      resting = true;
      audio.suspend();
    }
  }

  function setMuted(muted) {
    api.muted = muted;
    if (output !== null) output.gain.value = muted ? 0 : 1;
    updateBar();
  }

  function sound() {
    if (!resting) return;
    resting = false;
    silentSeconds = 0;
    // The silence while resting is rendered only to keep the synth in step.
    Module._tess_web_audio_render(kBehindMs);
    audio.resume().catch(() => {});
    pumping = setInterval(pump, 20);
  }

  // ---- start and end ----
  // The keys of the next run: the page's ?keys= for the first, none after a restart.
  let runKeys = keyScript;
  function begin() {
    if (api.state !== 'cover' && api.state !== 'ready') return;
    const keys = runKeys;
    api.state = 'running';
    api.status = null;
    api.paused = false;
    cover.hidden = true;
    updateBar();
    if (audio !== null) {
      audio.resume().catch(() => {});
      startAudio();
    }
    const now = new Date();
    const seconds = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
    // The script's length in UTF-8 bytes goes with it: a NUL in it is the parser's to refuse.
    // It goes in the program's memory, where it stays while the program runs.
    const keyText = new TextEncoder().encode(keys);
    // ---- calm motion: the browser's reduced-motion wish, as --calm natively ----
    Module._tess_web_set_calm(window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0);
    // ---- end of calm motion ----
    const keyRoom = Module._tess_web_run_keys(keyText.length);
    Module.HEAPU8.set(keyText, keyRoom);
    Module.tessellonRun(keyRoom, keyText.length, seconds).then(ended);
  }

  function ended(status) {
    api.state = 'ended';
    api.status = status;
    queued.length = 0;
    Module._tess_web_frame(1);
    note(status === 0 ? 'The book has ended. Restart opens it again.'
                      : 'The book has ended with status ' + status + '.', true);
    updateBar();
    touched();
    button('restart').focus();
  }

  // The book again from power-on, in the same page: every run loads the program's data
  // afresh. A link's steps were for the first run only.
  function restart() {
    if (api.state !== 'ended') return;
    for (const line of notes.children) line.classList.add('dismissed');
    api.state = 'ready';
    runKeys = '';
    begin();
  }

  // Sound may start at once, or only after a key or a click: then the book waits behind the
  // cover, so that the opening tune is heard from its first note. A context that is allowed
  // but slow to start lifts the cover by itself when it runs.
  function ready() {
    runtimeReady = true;
    draw();
    loadingDone();
    if (library.ok) {
      // The server's length is the library's own only when it sent the file uncompressed.
      Module._tess_web_library_open(library.expected);
      library.fed = 0;
      feedLibrary();
    }
    // The copies for use offline are fetched once the library is in: on a slow link they
    // would share the line with the pictures the book is about to show.
    libraryWhole.then(keepForOffline);
    api.state = 'ready';
    if (audio === null || audio.state === 'running') {
      begin();
      return;
    }
    audio.resume().then(begin, () => {});
    setTimeout(() => {
      if (api.state !== 'ready') return;
      api.state = 'cover';
      cover.hidden = false;
      console.info('tessellon: ' + cover.textContent);
    }, 100);
  }

  window.Module = {
    noInitialRun: true,
    tessellon: api,
    tessellonPage: {
      nap: nap,
      libraryWait: libraryWait,
      wantFrame: wantFrame,
      present: present,
      card: keepCard,
      snapshot: keepSnapshot,
      waiting: waiting,
      sound: sound,
      note: note,
      say: say,
    },
    print: (text) => console.log(text),
    // One note for one cause: the kit's line about the library it could not read names the
    // address the page loaded it from (the program's folder "/" means nothing to a reader)
    // and carries why the page could not load it, rather than a note of its own beside it.
    printErr: (text) => {
      if (text.includes('the picture library iter.gxl (in /)')) {
        text = text.replace('(in /)', '(at ' + addressOf('iter.gxl') + ')');
        if (libraryFailure !== '') text += ' \u2014 it could not be loaded (' + libraryFailure + ')';
        libraryFailure = '';
      }
      note(text);
    },
    // The program comes from the page's own fetch, whose progress it draws.
    instantiateWasm: (imports, receive) => {
      programLoad
          .then((program) => instantiateProgram(program, imports))
          .then((result) => receive(result.instance, result.module), (error) => {
            loadingFailed();
            note('the program ' + addressOf(programName + '.wasm') + ' could not be loaded (' +
                 error.message + '); reload the page to try again');
          });
      return {};
    },
    preRun: [function () {
      // The picture library comes beside the page; without it the book runs as it would on
      // DOS without the file. The book starts once the opening's picture is in.
      Module.addRunDependency('iter.gxl');
      libraryLoad.catch((error) => {
        libraryFailure = error.message;
        console.info('tessellon: ' + addressOf('iter.gxl') + ' could not be loaded (' +
                     error.message + ')');
        libraryStarted();
        libraryComplete();
      });
      libraryStart.then(() => Module.removeRunDependency('iter.gxl'));
    }],
    onRuntimeInitialized: ready,
  };

  // The program's script of the build chosen, which finds the Module above.
  const programScript = document.createElement('script');
  programScript.src = programName + '.js';
  programScript.addEventListener('error', () => {
    loadingFailed();
    note('the program ' + addressOf(programName + '.js') + ' could not be loaded; reload the ' +
         'page to try again');
  });
  document.body.appendChild(programScript);
})();
