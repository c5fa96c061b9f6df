// The page around the program: loads it and the picture library, puts the card's frames on
// the canvas, hands keys to it as a PC keyboard would, plays the speaker through Web Audio,
// and offers tests the same contract as a headless run (Module.tessellon).
//
// The program runs on the page's own thread under Asyncify: every wait of the program is a
// nap that gives the thread back to the browser until a timer, a key or a click. A worker
// would need SharedArrayBuffer to block in, and so cross-origin isolation headers that a
// plain static server does not send.
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  // Data for the program's key-script parser, never anything else.
  const keyScript = params.get('keys') || '';

  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const cover = document.getElementById('cover');
  const notes = document.getElementById('notes');
  // The card's frame at its own size, and that frame repeated by whole factors on the way to
  // the screen's size, so that the final smoothing only ever shrinks it a little.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d');
  let frame = null;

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
    canvas: source,
    snapshot: takeSnapshot,
  };

  // A note never carries a control character to the page or the console: shown as \xNN, as
  // the program shows bytes in its messages.
  function note(text) {
    text = String(text).replace(/[\u0000-\u001f\u007f-\u009f]/g, (c) =>
      '\\x' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
    api.notes.push(text);
    const line = document.createElement('div');
    line.textContent = text;
    notes.appendChild(line);
    console.info('tessellon: ' + text);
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

  function present(rgba, width, height) {
    if (frame === null || frame.width !== width || frame.height !== height) {
      frame = new ImageData(width, height);
      source.width = width;
      source.height = height;
    }
    frame.data.set(rgba);
    sourceContext.putImageData(frame, 0, 0);
    api.frames++;
    if (api.firstFrameMs === null) api.firstFrameMs = performance.now();
    draw();
  }

  function draw() {
    if (frame === null) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, Math.round(screen.clientHeight * ratio));
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    const across = Math.max(1, Math.ceil(width / source.width));
    const down = Math.max(1, Math.ceil(height / source.height));
    if (prescaled.width !== source.width * across || prescaled.height !== source.height * down) {
      prescaled.width = source.width * across;
      prescaled.height = source.height * down;
    }
    prescaledContext.imageSmoothingEnabled = false;
    prescaledContext.drawImage(source, 0, 0, prescaled.width, prescaled.height);
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'high';
    screenContext.drawImage(prescaled, 0, 0, width, height);
  }

  window.addEventListener('resize', draw);
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement === null && navigator.keyboard) navigator.keyboard.unlock();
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
  }

  // ---- full screen ----
  function toggleFullscreen() {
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
  // 1 back a step, 2 forward again, 3 pause, 4 slower, 5 faster, 6 the machine's own speed.
  function transportAction(event) {
    if (event.key === 'Pause') return 3;
    if (!event.ctrlKey || event.altKey || event.metaKey) return 0;
    switch (event.key) {
      case 'ArrowLeft': return 1;
      case 'ArrowRight': return 2;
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
      const text = Module._tess_web_transport(action);
      if (text !== 0) say(Module.UTF8ToString(text));
      wakeNow();
      return;
    }
    // Other shortcuts with Ctrl, Alt or Meta stay the browser's.
    if (event.ctrlKey || event.altKey || event.metaKey || api.state !== 'running') return;
    // A held key repeats as the browser repeats it, as a PC's typematic does. The key's name
    // goes through the program's own buffer: ccall would take the sleeping program's place
    // in Asyncify's bookkeeping.
    Module.stringToUTF8(event.key, Module._tess_web_key_name(), kKeyNameBytes);
    if (Module._tess_web_key(event.shiftKey ? 1 : 0)) {
      event.preventDefault();
      wakeNow();
    }
  });
  cover.addEventListener('click', begin);
  screen.addEventListener('dblclick', toggleFullscreen);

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
  try {
    audio = new (window.AudioContext || window.webkitAudioContext)();
    api.audio = audio.state;
    audio.addEventListener('statechange', () => {
      api.audio = audio.state;
      if (audio.state === 'running') api.sound = 'on';
    });
  } catch (e) {
    audio = null;
  }

  function startAudio() {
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
      node.connect(audio.destination);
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
  function begin() {
    if (api.state !== 'cover' && api.state !== 'ready') return;
    api.state = 'running';
    cover.hidden = true;
    if (audio !== null) {
      audio.resume().catch(() => {});
      startAudio();
    }
    const now = new Date();
    const seconds = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
    // The script's length in UTF-8 bytes goes with it: a NUL in it is the parser's to refuse.
    const keyBytes = new TextEncoder().encode(keyScript).length;
    Module.ccall('tess_web_run', 'number', ['string', 'number', 'number'],
                 [keyScript, keyBytes, seconds], {async: true}).then(ended);
  }

  function ended(status) {
    api.state = 'ended';
    api.status = status;
    Module._tess_web_frame(1);
    note(status === 0 ? 'The book has ended. Reload the page to open it again.'
                      : 'The book has ended with status ' + status + '.');
  }

  // Sound may start at once, or only after a key or a click: then the book waits behind the
  // cover, so that the opening tune is heard from its first note. A context that is allowed
  // but slow to start lifts the cover by itself when it runs.
  function ready() {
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
      wantFrame: wantFrame,
      present: present,
      snapshot: keepSnapshot,
      waiting: waiting,
      sound: sound,
      note: note,
      say: say,
    },
    print: (text) => console.log(text),
    // One note for one cause: the kit's line about the library it could not read carries
    // why the page could not load it, rather than a note of its own beside it.
    printErr: (text) => {
      if (libraryFailure !== '' && text.includes('the picture library iter.gxl')) {
        text += ' \u2014 iter.gxl could not be loaded (' + libraryFailure + ')';
        libraryFailure = '';
      }
      note(text);
    },
    preRun: [function () {
      // The picture library comes beside the page; without it the book runs as it would on
      // DOS without the file.
      Module.addRunDependency('iter.gxl');
      fetch('iter.gxl')
          .then((response) => {
            if (!response.ok) throw new Error('HTTP ' + response.status);
            return response.arrayBuffer();
          })
          .then((bytes) => Module.FS.writeFile('/iter.gxl', new Uint8Array(bytes)))
          .catch((error) => {
            libraryFailure = error.message;
            console.info('tessellon: iter.gxl could not be loaded (' + error.message + ')');
          })
          .finally(() => Module.removeRunDependency('iter.gxl'));
    }],
    onRuntimeInitialized: ready,
  };
})();
