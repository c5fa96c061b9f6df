#!/usr/bin/env node
// Figures of the web page in headless Chromium: the download (gzip-compressed, as a server
// would send it), navigation to the first frame on the canvas, the renderer's CPU while the
// book waits for a key, and the spread of animation-frame times while the Hilbert curve
// grows. Prints one line per figure, with the load average. The work of the page beside the
// same work natively is bench/web_work_figures.js's.
//
//   node bench/web_figures.js [WEB_BUILD]      (default: build-web; needs make web-test's
//                                                puppeteer-core in tests/web/node_modules)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const b = require('../tests/web/browser.js');

const build = path.resolve(process.argv[2] || b.webBuild);
// What Chromium downloads: the page, the program's JSPI build and the picture library.
const kFiles = ['index.html', 'page.js', 'tessellon-jspi.js', 'tessellon-jspi.wasm', 'iter.gxl'];
const kLoads = 15;
const kIdleSeconds = 10;
// Into the Hilbert curve and through its orders: the Enter that chooses it, the one that
// leaves its first page, then one for each of orders 2 to 6, so the run waits on the whole
// order-7 curve. The last orders grow for seconds.
const kHilbert = 'space right right right right right right right enter enter enter enter enter enter enter';

function median(values) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, p) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

function load() {
  return os.loadavg().map((v) => v.toFixed(2)).join(' ');
}

// CPU seconds of the browser's renderer processes so far.
async function rendererCpu(browser) {
  const session = await browser.target().createCDPSession();
  const {processInfo} = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}

async function main() {
  console.log(`load average at start: ${load()}; ${os.cpus().length} cores`);
  let raw = 0;
  let gzipped = 0;
  for (const file of kFiles) {
    const bytes = fs.readFileSync(path.join(build, file));
    const packed = zlib.gzipSync(bytes, {level: 9}).length;
    raw += bytes.length;
    gzipped += packed;
    console.log(`  ${file}: ${bytes.length} bytes, ${packed} gzip -9`);
  }
  console.log(`download: ${gzipped} bytes gzip -9 (${(gzipped / 1048576).toFixed(3)} MiB), ` +
              `${raw} bytes as they are`);

  const server = await b.serve(build);
  const browser = await b.launch();
  try {
    const starts = [];
    for (let i = 0; i < kLoads; i++) {
      const page = await browser.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => Module.tessellon.firstFrameMs !== null, {timeout: 60000});
      starts.push(await page.evaluate(() => Module.tessellon.firstFrameMs));
      await page.close();
    }
    console.log(`start: navigation to first frame, median ${median(starts).toFixed(1)} ms, ` +
                `min ${Math.min(...starts).toFixed(1)}, max ${Math.max(...starts).toFixed(1)} ` +
                `(${kLoads} loads; load ${load()})`);

    for (const [where, keys] of [['the opening', ''], ['the menu', 'space']]) {
      const page = await browser.newPage();
      await page.goto(server.url + '?keys=' + encodeURIComponent(keys));
      await b.untilWaiting(page);
      await new Promise((done) => setTimeout(done, 1000));
      const before = await rendererCpu(browser);
      const frames = await page.evaluate(() => Module.tessellon.frames);
      await new Promise((done) => setTimeout(done, kIdleSeconds * 1000));
      const used = (await rendererCpu(browser)) - before;
      const drawn = (await page.evaluate(() => Module.tessellon.frames)) - frames;
      console.log(`idle at ${where}: renderer ${(used / kIdleSeconds).toFixed(4)} core over ` +
                  `${kIdleSeconds} s, ${drawn} frames presented (load ${load()})`);
      await page.close();
    }

    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.frameTimes = [];
      const tick = (t) => {
        window.frameTimes.push(t);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await page.goto(server.url + '?keys=' + encodeURIComponent(kHilbert));
    const from = await page.evaluate(() => new Promise((done) => {
      const look = () => (Module.tessellon.keyWaits === 0 && Module.tessellon.frames > 0 ?
          done({at: performance.now(), frames: Module.tessellon.frames}) : setTimeout(look, 5));
      look();
    }));
    await b.untilWaiting(page);
    const result = await page.evaluate((start) => ({
      times: window.frameTimes.filter((t) => t >= start),
      presented: Module.tessellon.frames,
      until: performance.now(),
    }), from.at);
    const gaps = result.times.slice(1).map((t, i) => t - result.times[i]);
    console.log(`Hilbert orders 2-7 growing: ${((result.until - from.at) / 1000).toFixed(2)} s, ` +
                `${gaps.length} animation frames, frame time median ${median(gaps).toFixed(1)} ms, ` +
                `p95 ${percentile(gaps, 0.95).toFixed(1)} ms, max ${Math.max(...gaps).toFixed(1)} ms, ` +
                `${result.presented - from.frames} frames presented (load ${load()})`);
    await page.close();
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
