// What every web test shares: a static server on the loopback for a folder of the page's
// files, Debian's Chromium started headless through puppeteer-core, and the native headless
// program to compare with.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {execFileSync, spawnSync} = require('node:child_process');

const repo = path.resolve(__dirname, '..', '..');
const webBuild = path.resolve(process.env.TESS_WEB_BUILD || path.join(repo, 'build-web'));
const nativeBuild = path.resolve(process.env.TESS_NATIVE_BUILD || path.join(repo, 'build'));

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.gxl': 'application/octet-stream',
};

// Serves `folder` on 127.0.0.1 at a free port; files may be replaced by `overrides`
// (name -> Buffer, or null for a file that is not there).
function serve(folder, overrides = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') ||
        'index.html';
    let body = null;
    if (Object.prototype.hasOwnProperty.call(overrides, name)) {
      body = overrides[name];
    } else if (!name.includes('..') && fs.existsSync(path.join(folder, name))) {
      body = fs.readFileSync(path.join(folder, name));
    }
    if (body === null) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({url: `http://127.0.0.1:${server.address().port}/`,
               close: () => new Promise((done) => server.close(done))});
    });
  });
}

// Chromium from $TESS_CHROMIUM, else the first of the usual names on PATH.
function findChromium() {
  if (process.env.TESS_CHROMIUM) return process.env.TESS_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'});
    if (found.status === 0 && found.stdout.trim() !== '') return found.stdout.trim();
  }
  return null;
}

// Starts a headless Chromium with a fresh profile. `autoplay`: sound may start without a key
// or a click; else the browser's own rule holds.
async function launch({autoplay = true} = {}) {
  const puppeteer = require('puppeteer-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  // The sandbox cannot start as root; anyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    defaultViewport: {width: 800, height: 600},
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Opens the page, collecting console errors and page errors in `page.errors`; `beforeLoad`
// runs in the page before any of its scripts.
async function open(browser, url, beforeLoad = null) {
  const page = await browser.newPage();
  page.setDefaultTimeout(kPlayTimeout);
  if (beforeLoad !== null) await page.evaluateOnNewDocument(beforeLoad);
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(url);
  return page;
}

// How long a wait for the book to get somewhere may take. The page plays the book on the
// host's clock, so a stretch of it takes as long as it plays and longer on a loaded machine
// (every test file runs a browser of its own, at once); the bound only turns a hang into a
// failure.
const kPlayTimeout = 300000;

// The page's two builds, and the start of a query that takes each: the JSPI one as the
// browser is (Chromium has JSPI), the Asyncify one (what browsers without JSPI run) by
// ?asyncify. Append key=value pairs.
const kBuilds = [
  {name: 'jspi', query: '?'},
  {name: 'asyncify', query: '?asyncify&'},
];

// Waits until the program blocks on a key read with the key script used up.
async function untilWaiting(page, keyWaits = 1) {
  await page.waitForFunction(
      (n) => window.Module && Module.tessellon && Module.tessellon.waiting &&
          Module.tessellon.keyWaits >= n,
      {timeout: kPlayTimeout}, keyWaits);
}

// The page's screen now: colour numbers and palette, whether the card's frame last shown
// is exactly those colours (each pixel the RGB of its colour number), and whether the
// screen canvas shows that picture at its own size: every device pixel that lies inside one
// emulated pixel is that pixel's colour exactly, and every one that an edge crosses is the mix
// of the pixels under it by the area each covers, within rounding (2 of 255).
async function screenOf(page) {
  // Two animation frames: the latest card state is on the canvas by then.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() =>
      requestAnimationFrame(done))));
  return page.evaluate(() => {
    const shot = Module.tessellon.snapshot();
    const canvas = Module.tessellon.canvas;
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let canvasMatches = canvas.width === shot.width && canvas.height === shot.height;
    for (let i = 0; canvasMatches && i < shot.pixels.length; i++) {
      const rgb = shot.palette[shot.pixels[i]];
      canvasMatches = rgba[i * 4] === rgb[0] && rgba[i * 4 + 1] === rgb[1] &&
          rgba[i * 4 + 2] === rgb[2] && rgba[i * 4 + 3] === 255;
    }
    const screen = document.getElementById('screen');
    const sw = shot.width;
    const sh = shot.height;
    const dw = screen.width;
    const dh = screen.height;
    const shown = screen.getContext('2d').getImageData(0, 0, dw, dh).data;
    // The emulated pixels under device pixel j of an axis (first, last) and how much of it
    // emulated pixel i covers, 0..1.
    const under = (j, src, dst) => [Math.floor(j * src / dst),
      Math.floor(((j + 1) * src - 1) / dst)];
    const cover = (i, j, src, dst) => Math.max(0, Math.min((j + 1) * src / dst, i + 1) -
                                                  Math.max(j * src / dst, i)) * dst / src;
    let screenFault = '';
    for (let y = 0; screenFault === '' && y < dh; y++) {
      const [y0, y1] = under(y, sh, dh);
      for (let x = 0; screenFault === '' && x < dw; x++) {
        const [x0, x1] = under(x, sw, dw);
        const at = (y * dw + x) * 4;
        const exact = x0 === x1 && y0 === y1;
        for (let k = 0; k < 3; k++) {
          let want = exact ? shot.palette[shot.pixels[y0 * sw + x0]][k] : 0;
          for (let sy = y0; !exact && sy <= y1; sy++) {
            for (let sx = x0; sx <= x1; sx++) {
              want += cover(sx, x, sw, dw) * cover(sy, y, sh, dh) *
                  shot.palette[shot.pixels[sy * sw + sx]][k];
            }
          }
          if (exact ? shown[at + k] !== want : Math.abs(shown[at + k] - want) > 2) {
            screenFault = `at ${x},${y} of ${dw}x${dh} channel ${k} is ${shown[at + k]}, ` +
                `not ${exact ? '' : 'about '}${want.toFixed(1)}`;
          }
        }
        if (shown[at + 3] !== 255) screenFault = `at ${x},${y} of ${dw}x${dh} not opaque`;
      }
    }
    let binary = '';
    for (let i = 0; i < shot.pixels.length; i++) binary += String.fromCharCode(shot.pixels[i]);
    return {mode: shot.mode, width: shot.width, height: shot.height, palette: shot.palette,
            pixels: btoa(binary), canvasMatches: canvasMatches && screenFault === '', screenFault};
  }).then((s) => ({...s, pixels: Buffer.from(s.pixels, 'base64')}));
}

// The page served and a browser started before the tests of the calling file, both stopped
// after them.
function setUp(options = {}) {
  const {after, before} = require('node:test');
  const env = {server: null, browser: null};
  before(async () => {
    env.server = await serve(webBuild);
    env.browser = await launch(options);
  });
  after(async () => {
    await env.browser.close();
    await env.server.close();
  });
  return env;
}

module.exports = {setUp, repo, webBuild, nativeBuild, serve, findChromium, launch, open,
                  untilWaiting, screenOf, execFileSync, kPlayTimeout, kBuilds};

// The native headless run of the same key script in `folder` (the picture library as it is
// there), with the machine's `extra` options (--calm, say): its exit status and the
// snapshots at every key wait, with the index's modes.
function nativeRun(keys, folder = nativeBuild, extra = []) {
  const {readIndexedPng} = require('./png.js');
  const snaps = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-snaps-'));
  const run = spawnSync(path.join(nativeBuild, 'tessellon'),
                        ['--headless', '--dir', folder, '--snap', snaps, ...extra, '--keys', keys],
                        {encoding: 'utf8'});
  const index = fs.readFileSync(path.join(snaps, 'index.tsv'), 'utf8').trim().split('\n').slice(1);
  const screens = index.map((line) => {
    const [file, mode] = line.split('\t');
    return {mode: parseInt(mode, 16), ...readIndexedPng(fs.readFileSync(path.join(snaps, file)))};
  });
  fs.rmSync(snaps, {recursive: true, force: true});
  return {status: run.status, screens, err: run.stderr};
}

module.exports.nativeRun = nativeRun;
