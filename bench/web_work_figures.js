#!/usr/bin/env node
// The book's drawing and decoding work in the page beside the same work natively, in one run
// with every contender on one CPU: bench/work_server.cpp's works compiled for the page
// (bench/web/, the page's flags) called in headless Chromium, and the native build's
// bench_work, in interleaved rounds of the same batches. Each engine's memset and memcpy of
// the same bytes stand beside its work. Then the page's own frame, card to canvas: the
// program's part (the watch, the scan-out into the canvas's bytes) and the page script's
// (putImageData and the scaled draws), on the real page at the menu. Prints one line per
// figure, with the load average.
//
//   node bench/web_work_figures.js [WEB_BUILD [NATIVE_BUILD [CPU [ROUNDS]]]]
//
// WEB_BUILD defaults to build-web, NATIVE_BUILD to build, CPU to the last one, ROUNDS to 7.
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
// A batch lasts about this long natively, so the browser's coarse clock (0.1 ms) is far below
// the figure.
const kBatchSeconds = 0.03;

if (process.env.TESS_FIGURES_PINNED !== String(cpu)) {
  const again = spawnSync('taskset', ['-c', String(cpu), process.execPath, __filename,
    webBuild, nativeBuild, String(cpu), String(rounds)],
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

// The same works in the page's module.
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
// script's, each frame's canvases made to draw (a one-pixel read) before the next.
async function pageFrames(browser, server, count) {
  const page = await b.open(browser, server.url + '?keys=space');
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
      size: `${shown.width}x${shown.height}`};
  }, count);
  await page.close();
  return result;
}

async function main() {
  console.log(`web_work_figures: web ${webBuild}, native ${nativeBuild}, CPU ${cpu}, ` +
              `${rounds} rounds; load average at start ${load()} on ${os.cpus().length} CPUs`);
  const native = nativeWorks();
  const benchServer = await b.serve(path.join(webBuild, 'bench', 'web'));
  const pageServer = await b.serve(webBuild);
  const browser = await b.launch();
  try {
    const web = await webWorks(browser, benchServer);
    const only = process.env.TESS_FIGURES_ONLY ? new RegExp(process.env.TESS_FIGURES_ONLY) : null;
    const list = figures(web.names).filter(([name]) => only === null || only.test(name));
    const every = [...new Set(list.flat())];
    const counts = {};
    for (const name of every) {
      const once = await native.run(name, 3);
      counts[name] = Math.max(3, Math.ceil(kBatchSeconds / Math.max(once, 1e-9)));
    }
    const times = {};
    for (const name of every) times[name] = {native: [], web: []};
    for (let round = 0; round < rounds; ++round) {
      // Both engines take every work in each round, in an order of their own each round.
      const order = every.map((name) => [name, Math.random()]).sort((x, y) => x[1] - y[1]);
      for (const [name] of order) {
        const first = Math.random() < 0.5;
        if (first) times[name].native.push(await native.run(name, counts[name]));
        times[name].web.push(await web.run(name, counts[name]));
        if (!first) times[name].native.push(await native.run(name, counts[name]));
      }
      console.log(`  round ${round + 1} of ${rounds} (load ${load()})`);
    }
    const us = (s) => (s * 1e6).toFixed(1);
    console.log('work | native µs | page µs | page / native | native / its memory op | ' +
                'page / its memory op');
    const ratios = [];
    for (const [name, limit] of list) {
      const n = median(times[name].native), w = median(times[name].web);
      const nl = median(times[limit].native), wl = median(times[limit].web);
      ratios.push([name, w / n]);
      console.log(`${name} | ${us(n)} | ${us(w)} | ${(w / n).toFixed(2)}x | ` +
                  `${(n / nl).toFixed(2)}x ${limit} | ${(w / wl).toFixed(2)}x`);
    }
    for (const limit of new Set(list.map((f) => f[1]))) {
      const n = median(times[limit].native), w = median(times[limit].web);
      console.log(`${limit} | ${us(n)} | ${us(w)} | ${(w / n).toFixed(2)}x | | `);
    }
    const worst = ratios.reduce((x, y) => (y[1] > x[1] ? y : x));
    console.log(`worst: ${worst[0]} ${worst[1].toFixed(2)}x (load ${load()})`);
    await web.close();
    if (only !== null && !only.test('page frame')) return;

    const frame = await pageFrames(browser, pageServer, 200);
    const scan = times['scan-out'] ? `, native scan-out ${us(median(times['scan-out'].native))} µs` : '';
    console.log(`page frame at the menu, canvas ${frame.size}: ${(frame.total * 1000).toFixed(1)} µs ` +
                `a frame, of which the program ${((frame.total - frame.script) * 1000).toFixed(1)} µs ` +
                `(the watch and the scan-out${scan}) and the page script ` +
                `${(frame.script * 1000).toFixed(1)} µs (load ${load()})`);
  } finally {
    native.quit();
    await browser.close();
    await benchServer.close();
    await pageServer.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
