#!/usr/bin/env node
// The page's first frame on a slow link: the bytes that came over the network before the
// first frame was on the canvas, and the time from navigation to it, with the link throttled
// to 400 kbit/s each way and 400 ms of latency; from a server that sends the files as they
// are and from one that compresses them (gzip). Then the second visit, with the network
// cut: the service worker's copies. One line per figure and folder, with the load average.
// Several folders of the page's files (a build beside the one before a change, say) are
// loaded in turn, load by load, in one run; a folder named with a query after it
// (build-web?asyncify) is loaded with that query, so one folder's two builds of the program
// stand side by side.
//
//   node bench/web_first_frame.js [--loads N] [--cpu K] [--link none] [WEB_BUILD[?QUERY]...]
//
// --cpu K runs the browser, every process of it, on CPU K alone (taskset); --link none
// leaves the link as it is (the loopback). Needs tests/web's puppeteer-core.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const b = require('../tests/web/browser.js');

const {execFileSync} = require('node:child_process');

const args = process.argv.slice(2);
function option(name, fallback) {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const value = args[at + 1];
  args.splice(at, 2);
  return value;
}
const kLoads = Number(option('--loads', 3));
const kCpu = option('--cpu', null);
const kThrottled = option('--link', 'slow') !== 'none';
// The older form: WEB_BUILD LOADS.
if (args.length === 2 && /^\d+$/.test(args[1])) args.splice(1, 1);
const builds = (args.length > 0 ? args : [b.webBuild]).map((given) => {
  const at = given.indexOf('?');
  return at < 0 ? {dir: path.resolve(given), query: ''}
                : {dir: path.resolve(given.slice(0, at)), query: given.slice(at)};
});
const kLink = {download: 400 * 1000 / 8, upload: 400 * 1000 / 8, latency: 400};

// On one CPU: the browser started through taskset, so that every process it starts keeps
// to that CPU.
if (kCpu !== null) {
  const chromium = b.findChromium();
  const wrapper = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-cpu-')), 'chromium');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${Number(kCpu)} ${chromium} "$@"\n`,
                   {mode: 0o755});
  process.env.TESS_CHROMIUM = wrapper;
  execFileSync('taskset', ['-c', String(Number(kCpu)), 'true']);
}
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

function serve(build, gzip) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.slice(1) || 'index.html';
    const file = path.join(build, name);
    if (name.includes('..') || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = {'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream',
                     'Cache-Control': 'no-cache'};
    if (gzip && /gzip/.test(request.headers['accept-encoding'] || '')) {
      body = zlib.gzipSync(body, {level: 9});
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((closed) => server.close(closed)),
  })));
}

const load = () => os.loadavg().map((v) => v.toFixed(2)).join(' ');
const median = (values) => [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)];

// One visit with a fresh profile: the bytes received before the first frame, and its time.
// The network's events are stamped on the browser's monotonic clock; the document's request
// gives its offset from the wall clock, on which the page's first frame is placed.
async function visit(url) {
  const browser = await b.launch();
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const received = [];
  let monotonicOffset = null;  // wall-clock seconds less monotonic seconds
  cdp.on('Network.requestWillBeSent', (e) => {
    if (monotonicOffset === null && e.wallTime) monotonicOffset = e.wallTime - e.timestamp;
  });
  cdp.on('Network.dataReceived', (e) => received.push([e.timestamp, e.encodedDataLength]));
  if (kThrottled) await page.emulateNetworkConditions(kLink);
  await page.goto(url, {waitUntil: 'domcontentloaded'});
  await page.waitForFunction(() => window.Module && Module.tessellon.firstFrameMs !== null,
                             {timeout: 600000, polling: 50});
  const [ms, wallMs, build] = await page.evaluate(() => [Module.tessellon.firstFrameMs,
      performance.timeOrigin + Module.tessellon.firstFrameMs, Module.tessellon.build]);
  const firstFrame = wallMs / 1000 - monotonicOffset;
  let total = 0;
  for (const [at, n] of received) if (at <= firstFrame) total += n;
  // The offline copies, once the service worker holds them.
  await page.emulateNetworkConditions(null);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
      navigator.serviceWorker.ready.then(() => true), {timeout: 600000});
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.setOfflineMode(true);
  await page.reload({waitUntil: 'domcontentloaded'});
  await page.waitForFunction(() => window.Module && Module.tessellon.firstFrameMs !== null,
                             {timeout: 60000, polling: 50});
  const offlineMs = await page.evaluate(() => Module.tessellon.firstFrameMs);
  await browser.close();
  return {total, ms, offlineMs, build};
}

async function main() {
  console.log(`load average at start: ${load()}; ${os.cpus().length} cores; ` +
              (kThrottled ? `link ${kLink.download * 8 / 1000} kbit/s, ${kLink.latency} ms`
                          : 'link as it is (loopback)') +
              (kCpu !== null ? `; the browser on CPU ${kCpu} alone` : ''));
  for (const gzip of [false, true]) {
    const servers = [];
    for (const build of builds) servers.push(await serve(build.dir, gzip));
    const runs = builds.map(() => []);
    // Load by load, each folder in turn, so that a change of the machine's load falls on all.
    for (let i = 0; i < kLoads; i++) {
      for (let k = 0; k < builds.length; k++) {
        runs[k].push(await visit(servers[k].url + builds[k].query));
      }
    }
    for (const server of servers) await server.close();
    for (let k = 0; k < builds.length; k++) {
      const r = runs[k];
      // A page from before the two builds does not say which it runs.
      const told = r[0].build ? ` (the ${r[0].build} build)` : '';
      console.log(`${builds[k].dir}${builds[k].query}${told}, ` +
                  `${gzip ? 'gzip' : 'as they are'}: ` +
                  `bytes to the first frame ${median(r.map((v) => v.total))}, ` +
                  `time to it median ${median(r.map((v) => v.ms)).toFixed(0)} ms ` +
                  `(${r.map((v) => v.ms.toFixed(0)).join(', ')}); offline, next visit: ` +
                  `median ${median(r.map((v) => v.offlineMs)).toFixed(0)} ms; load ${load()}`);
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
