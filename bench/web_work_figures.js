#!/usr/bin/env node
// The book's drawing and decoding work in the page beside the same work natively, in one run
// with every contender on one CPU: bench/work_server.cpp's works compiled for the page in both
// its builds (bench/web/, the page's flags: under Asyncify in the web build, under JSPI in its
// jspi/ sub-build) called in headless Chromium, and the native build's bench_work, in
// interleaved rounds of the same batches, after untimed rounds that warm every engine up (V8
// runs a function first as baseline code and recompiles the hot ones on threads that share
// the CPU). Each engine's memset and memcpy of the same bytes stand beside its work; the works
// include the menu's frame as the window and the page make it (scan-out and the sharp scaling
// to 800x600 and 1600x1200). Then the page's own frame, card to canvas, in each build, on the
// real page at the menu at 800x600 and at a device pixel ratio of 2: the program's part (the
// watch, the scan-out, the scaling to the canvas's size) and the page script's (one
// putImageData); and beside it the native window's whole frame at the menu at the same size
// (taken from the card, scaled, put on the screen: the window's own timing log, under Xvfb,
// the server on the CPU before CPU). Prints one line per figure, with the load average.
//
//   node bench/web_work_figures.js [WEB_BUILD [NATIVE_BUILD [CPU [ROUNDS [WARM-UPS]]]]]
//
// WEB_BUILD defaults to build-web, NATIVE_BUILD to build, CPU to the last one, ROUNDS to 7,
// WARM-UPS (the untimed rounds first) to 3.
// The script runs itself again under taskset; Chromium's processes inherit the CPU. With
// TESS_FIGURES_ONLY=REGEX only the works whose names match are figured ("page frame" too).
'use strict';

const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const {spawn, spawnSync} = require('node:child_process');

const repo = path.resolve(__dirname, '..');
const webBuild = path.resolve(process.argv[2] || path.join(repo, 'build-web'));
const nativeBuild = path.resolve(process.argv[3] || path.join(repo, 'build'));
const cpu = Number(process.argv[4] ?? os.cpus().length - 1);
const rounds = Number(process.argv[5] || 7);
const warmUps = Number(process.argv[6] ?? 3);
// The page's two builds: where each one's module is, and the page's query that takes it.
const kBuilds = [
  {name: 'Asyncify', bench: path.join('bench', 'web'), query: '?asyncify&'},
  {name: 'JSPI', bench: path.join('jspi', 'bench', 'web'), query: '?'},
];
// A batch lasts about this long natively, so the browser's coarse clock (0.1 ms) is far below
// the figure.
const kBatchSeconds = 0.03;

if (process.env.TESS_FIGURES_PINNED !== String(cpu)) {
  const again = spawnSync('taskset', ['-c', String(cpu), process.execPath, __filename,
    webBuild, nativeBuild, String(cpu), String(rounds), String(warmUps)],
  {stdio: 'inherit', env: {...process.env, TESS_FIGURES_PINNED: String(cpu)}});
  process.exit(again.status ?? 1);
}

const b = require('../tests/web/browser.js');

function load() {
  return os.loadavg().map((v) => v.toFixed(2)).join(' ');
}

function median(values) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.floor(sorted.length / 2)];
}

// The native works over bench_work's pipe.
function nativeWorks() {
  const child = spawn(path.join(nativeBuild, 'bench', 'bench_work'), [],
      {stdio: ['pipe', 'pipe', 'inherit']});
  const lines = readline.createInterface({input: child.stdout});
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(line));
  const ask = (command) => new Promise((done) => {
    waiting.push(done);
    child.stdin.write(command + '\n');
  });
  return {
    run: async (name, count) => {
      const answer = await ask(`run ${name} ${count} 0`);
      if (answer.startsWith('error')) throw new Error(`bench_work: ${answer}`);
      return Number(answer);
    },
    quit: () => child.stdin.end('quit\n'),
  };
}

// The same works in a build of the page's module.
async function webWorks(browser, server) {
  const page = await browser.newPage();
  await page.goto(server.url + 'bench_work.html');
  await page.waitForFunction(() => window.Module && Module.ready, {timeout: 60000});
  const names = (await page.evaluate(() => Module.UTF8ToString(Module._tess_bench_works())))
      .split('\n').filter((n) => n !== '');
  return {
    names,
    run: (name, count) => page.evaluate((n, c) =>
      Module.ccall('tess_bench_run', 'number', ['string', 'number', 'number'], [n, c, 0]),
    name, count),
    close: () => page.close(),
  };
}

// Each figure: the work, and beside it the memory's pace for the same bytes in each engine.
function figures(names) {
  const list = [
    ['lines', 'memset flood rows'],  // the curve's 16,383 steps, beside a bare memset
    ['flood', 'memset flood rows'],
    ['bar', 'memset screen planes'],
    ['screen copy', 'memcpy screen planes'],
    ['scan-out', 'memset frame'],
    // The menu's frame scanned out and scaled sharp to the canvas, beside a copy of its bytes.
    ['frame 800x600', 'memcpy frame 800x600'],
    ['frame 800x600, plain loops', 'memcpy frame 800x600'],
    ['frame 1600x1200', 'memcpy frame 1600x1200'],
  ];
  for (const name of names) {
    const m = /^decode\+pixels (.*)$/.exec(name);
    if (m) list.push([name, `memcpy ${m[1]}`]);
  }
  for (const name of names) {
    const m = /^decode (.*)$/.exec(name);
    if (m) list.push([name, `memcpy ${m[1]}`]);
  }
  return list;
}

// The page's frame at the menu, forced `count` times: the program's part and the page
// script's, each frame's canvas made to draw (a one-pixel read) before the next. The page at
// 800x600 CSS pixels, `ratio` device pixels to one.
async function pageFrames(browser, server, count, ratio, query) {
  const page = await browser.newPage();
  await page.setViewport({width: 800, height: 600, deviceScaleFactor: ratio});
  await page.goto(server.url + query + 'keys=space');
  await b.untilWaiting(page);
  const result = await page.evaluate((n) => {
    const shown = document.querySelector('canvas');
    const context = shown.getContext('2d');
    const present = Module.tessellonPage.present;
    let script = 0;
    Module.tessellonPage.present = (...args) => {
      const t0 = performance.now();
      present(...args);
      context.getImageData(0, 0, 1, 1);
      script += performance.now() - t0;
    };
    for (let i = 0; i < 5; ++i) Module._tess_web_frame(1);
    script = 0;
    const t0 = performance.now();
    for (let i = 0; i < n; ++i) Module._tess_web_frame(1);
    const total = performance.now() - t0;
    Module.tessellonPage.present = present;
    return {total: total / n, script: script / n,
      size: `${shown.width}x${shown.height}`, build: Module.tessellon.build};
  }, count);
  await page.close();
  return result;
}

// The native window's frames at the menu at `width` x `height`: the book on this CPU under
// an Xvfb of its own on the CPU before, the window fitted to the screen (a title bar's
// allowance above it), 41 moves of the highlight 150 ms apart; each new frame's cost as the
// window's timing log gives it. Null without Xvfb.
async function windowFrames(width, height) {
  if (spawnSync('sh', ['-c', 'command -v Xvfb']).status !== 0) return null;
  let display = 91;
  while (require('node:fs').existsSync(`/tmp/.X${display}-lock`)) display++;
  const server = spawn('taskset', ['-c', String(Math.max(cpu - 1, 0)), 'Xvfb', `:${display}`,
    '-screen', '0', `${width}x${height + 48}x24`, '-nolisten', 'tcp', '-noreset'],
  {stdio: 'ignore'});
  try {
    await new Promise((done) => setTimeout(done, 1000));
    const keys = '+7000 space +9000 right' + ' +150 right'.repeat(40) + ' +500 esc';
    const run = spawnSync(path.join(nativeBuild, 'tessellon'), ['--mute', '--keys', keys], {
      cwd: nativeBuild, encoding: 'utf8', timeout: 120000,
      env: {...process.env, DISPLAY: `:${display}`, TESSELLON_TIMING: '1',
        SDL_AUDIODRIVER: 'dummy'},
    });
    const costs = [...run.stderr.matchAll(/timing: frame \d+ cost ([\d.]+) ms/g)]
        .map((m) => Number(m[1]));
    // The menu's frames: the last 41, one for each move (Esc ends the book with no frame).
    const menu = costs.slice(-41).sort((x, y) => x - y);
    if (run.status !== 0 || menu.length < 41) {
      throw new Error(`the window's run: status ${run.status}, ${costs.length} frames`);
    }
    return {median: menu[20], min: menu[0], p95: menu[Math.round(0.95 * 40)], count: menu.length};
  } finally {
    server.kill();
  }
}

async function main() {
  console.log(`web_work_figures: web ${webBuild}, native ${nativeBuild}, CPU ${cpu}, ` +
              `${warmUps} untimed and ${rounds} timed rounds; load average at start ${load()} ` +
              `on ${os.cpus().length} CPUs`);
  const native = nativeWorks();
  const benchServers = [];
  for (const build of kBuilds) benchServers.push(await b.serve(path.join(webBuild, build.bench)));
  const pageServer = await b.serve(webBuild);
  const browser = await b.launch();
  try {
    const engines = [{name: 'native', run: native.run}];
    for (let k = 0; k < kBuilds.length; k++) {
      engines.push({name: kBuilds[k].name, ...(await webWorks(browser, benchServers[k]))});
    }
    const webs = engines.slice(1);
    const only = process.env.TESS_FIGURES_ONLY ? new RegExp(process.env.TESS_FIGURES_ONLY) : null;
    const list = figures(webs[0].names).filter(([name]) => only === null || only.test(name));
    const every = [...new Set(list.flat())];
    const counts = {};
    for (const name of every) {
      const once = await native.run(name, 3);
      counts[name] = Math.max(3, Math.ceil(kBatchSeconds / Math.max(once, 1e-9)));
    }
    const times = {};
    for (const name of every) times[name] = Object.fromEntries(engines.map((e) => [e.name, []]));
    for (let round = -warmUps; round < rounds; ++round) {
      // Every engine takes every work in each round, the works in an order of their own each
      // round and the engines in an order of their own for each work.
      const order = every.map((name) => [name, Math.random()]).sort((x, y) => x[1] - y[1]);
      for (const [name] of order) {
        const turns = engines.map((e) => [e, Math.random()]).sort((x, y) => x[1] - y[1]);
        for (const [engine] of turns) {
          const seconds = await engine.run(name, counts[name]);
          if (round >= 0) times[name][engine.name].push(seconds);
        }
      }
      console.log(round < 0 ? `  warm-up round ${round + warmUps + 1} of ${warmUps} (load ${load()})`
                            : `  round ${round + 1} of ${rounds} (load ${load()})`);
    }
    const us = (s) => (s * 1e6).toFixed(1);
    const med = (name, engine) => median(times[name][engine]);
    console.log(['work', ...engines.map((e) => `${e.name} µs`),
      ...webs.map((e) => `${e.name} / native`), 'native / its memory op',
      ...webs.map((e) => `${e.name} / its memory op`)].join(' | '));
    const worst = Object.fromEntries(webs.map((e) => [e.name, ['', 0]]));
    for (const [name, limit] of list) {
      const n = med(name, 'native');
      // The plain loops are the reference the page's vector path is held to, not its own path.
      for (const e of webs) {
        const ratio = med(name, e.name) / n;
        if (!/plain loops/.test(name) && ratio > worst[e.name][1]) worst[e.name] = [name, ratio];
      }
      console.log([name, ...engines.map((e) => us(med(name, e.name))),
        ...webs.map((e) => `${(med(name, e.name) / n).toFixed(2)}x`),
        `${(n / med(limit, 'native')).toFixed(2)}x ${limit}`,
        ...webs.map((e) => `${(med(name, e.name) / med(limit, e.name)).toFixed(2)}x`)].join(' | '));
    }
    for (const limit of new Set(list.map((f) => f[1]))) {
      const n = med(limit, 'native');
      console.log([limit, ...engines.map((e) => us(med(limit, e.name))),
        ...webs.map((e) => `${(med(limit, e.name) / n).toFixed(2)}x`), '',
        ...webs.map(() => '')].join(' | '));
    }
    console.log(`worst: ${webs.map((e) => `${e.name} ${worst[e.name][0]} ` +
                `${worst[e.name][1].toFixed(2)}x`).join(', ')} (load ${load()})`);
    for (const e of webs) await e.close();
    if (only !== null && !only.test('page frame')) return;

    for (const ratio of [1, 2]) {
      const frames = [];
      for (const build of kBuilds) {
        const frame = await pageFrames(browser, pageServer, 200, ratio, build.query);
        frames.push(frame);
        const work = times[`frame ${frame.size}`];
        const scaled = work ? `; the same work in bench_work, scan-out and scaling: native ` +
            `${us(med(`frame ${frame.size}`, 'native'))} µs, this build ` +
            `${us(med(`frame ${frame.size}`, build.name))} µs` : '';
        console.log(`page frame at the menu, ${build.name} build (the page says ` +
                    `${frame.build}), canvas ${frame.size} (device pixel ratio ${ratio}): ` +
                    `${(frame.total * 1000).toFixed(1)} µs a frame, of which the program ` +
                    `${((frame.total - frame.script) * 1000).toFixed(1)} µs (the watch, the ` +
                    `scan-out and the scaling${scaled}) and the page script ` +
                    `${(frame.script * 1000).toFixed(1)} µs (load ${load()})`);
      }
      const size = frames[0].size;
      const [w, h] = size.split('x').map(Number);
      const shown = await windowFrames(w, h);
      if (shown === null) {
        console.log(`window frame at the menu, ${size}: not measured (no Xvfb)`);
        continue;
      }
      const copy = times[`memcpy frame ${size}`];
      const bytes = copy ? `; memcpy of the frame's bytes ${us(med(`memcpy frame ${size}`, 'native'))} ` +
          `µs natively, ${webs.map((e) => `${us(med(`memcpy frame ${size}`, e.name))} µs ` +
          `${e.name}`).join(', ')}` : '';
      const fromMs = (v) => (v * 1000).toFixed(1);  // the log's ms in µs
      console.log(`window frame at the menu, ${size}: median ${fromMs(shown.median)} µs ` +
                  `(min ${fromMs(shown.min)}, p95 ${fromMs(shown.p95)}, ${shown.count} frames)` +
                  `${bytes}; page / window ` +
                  `${kBuilds.map((build, k) => `${build.name} ` +
                  `${(frames[k].total / shown.median).toFixed(2)}x`).join(', ')} (load ${load()})`);
    }
  } finally {
    native.quit();
    await browser.close();
    for (const server of benchServers) await server.close();
    await pageServer.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
