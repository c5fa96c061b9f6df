#!/usr/bin/env node
// The page's first frame on a slow link: the bytes that came over the network before the
// first frame was on the canvas, and the time from navigation to it, with the link throttled
// to 400 kbit/s each way and 400 ms of latency; from a server that sends the files as they
// are and from one that compresses them (gzip). Then the second visit, with the network
// cut: the service worker's copies. One line per figure, with the load average.
//
//   node bench/web_first_frame.js [WEB_BUILD] [LOADS]   (needs tests/web's puppeteer-core)
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const b = require('../tests/web/browser.js');

const build = path.resolve(process.argv[2] || b.webBuild);
const kLoads = Number(process.argv[3] || 3);
const kLink = {download: 400 * 1000 / 8, upload: 400 * 1000 / 8, latency: 400};
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

function serve(gzip) {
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
async function visit(url) {
  const browser = await b.launch();
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const bytes = new Map();
  cdp.on('Network.dataReceived', (e) => bytes.set(e.requestId,
      (bytes.get(e.requestId) || 0) + e.encodedDataLength));
  await page.emulateNetworkConditions(kLink);
  await page.goto(url, {waitUntil: 'domcontentloaded'});
  await page.waitForFunction(() => window.Module && Module.tessellon.firstFrameMs !== null,
                             {timeout: 600000, polling: 50});
  const ms = await page.evaluate(() => Module.tessellon.firstFrameMs);
  let total = 0;
  for (const n of bytes.values()) total += n;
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
  return {total, ms, offlineMs};
}

async function main() {
  console.log(`load average at start: ${load()}; ${os.cpus().length} cores; ` +
              `link ${kLink.download * 8 / 1000} kbit/s, ${kLink.latency} ms`);
  for (const gzip of [false, true]) {
    const server = await serve(gzip);
    const runs = [];
    for (let i = 0; i < kLoads; i++) runs.push(await visit(server.url));
    await server.close();
    console.log(`${gzip ? 'gzip' : 'as they are'}: ` +
                `bytes to the first frame ${median(runs.map((r) => r.total))}, ` +
                `time to it median ${median(runs.map((r) => r.ms)).toFixed(0)} ms ` +
                `(${runs.map((r) => r.ms.toFixed(0)).join(', ')}); offline, next visit: ` +
                `median ${median(runs.map((r) => r.offlineMs)).toFixed(0)} ms; load ${load()}`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
