// A server of the page's files that holds the picture library back after what the opening
// needs, as a slow link would, until the test lets the rest come or cuts the download.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const b = require('./browser.js');

const library = fs.readFileSync(path.join(b.webBuild, 'iter.gxl'));
// The opening's picture is the library's first entry; the kit reads up to its picture buffer
// (the book's is 24 KiB) past a picture's end in one go. What the server sends before it
// holds the rest back: the opening must need no more.
const kFirst = Math.min(library.length,
                        library.readUInt32LE(128 + 14) + library.readUInt32LE(128 + 18) + 24576);

// The page's files, with iter.gxl sent up to kFirst and then held until `release()` (the rest)
// or `cut()` (the connection dropped).
function heldServer() {
  const held = [];
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
    const file = path.join(b.webBuild, name);
    if (name.includes('..') || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const type = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
    response.writeHead(200, {'Content-Type': type[path.extname(name)] || 'application/octet-stream',
                             'Cache-Control': 'no-store', 'Content-Length': fs.statSync(file).size});
    if (name !== 'iter.gxl') {
      response.end(fs.readFileSync(file));
      return;
    }
    response.write(library.subarray(0, kFirst));
    held.push(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    held: () => held.length,
    release: () => held.splice(0).forEach((r) => r.end(library.subarray(kFirst))),
    cut: () => held.splice(0).forEach((r) => r.socket.destroy()),
    close: () => new Promise((done) => {
      held.splice(0).forEach((r) => r.socket.destroy());
      server.close(done);
    }),
  })));
}

module.exports = {library, kFirst, heldServer};
