// The page's release archive as `make web-dist` makes it: its checksums hold, the zip and the
// tarball carry the same files, and the tarball unpacked and served as it is opens the book
// in headless Chromium on the native headless run's screen.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');
const b = require('./browser.js');

const version = fs.readFileSync(path.join(b.repo, 'VERSION'), 'utf8').split('\n')[0];
const name = `tessellon-web-${version}`;
const env = {out: null, server: null, browser: null};

before(async () => {
  env.out = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-dist-'));
  b.execFileSync('sh', [path.join(b.repo, 'tools/web-dist/make_web_dist.sh'), b.webBuild,
                        env.out], {stdio: 'ignore'});
  b.execFileSync('tar', ['-xzf', `${name}.tar.gz`], {cwd: env.out});
  env.server = await b.serve(path.join(env.out, name));
  env.browser = await b.launch();
});
after(async () => {
  await env.browser?.close();
  await env.server?.close();
  fs.rmSync(env.out, {recursive: true, force: true});
});

test('the checksums hold and both archives carry the page and its README', () => {
  b.execFileSync('sha256sum', ['--check', '--quiet', 'SHA256SUMS'], {cwd: env.out});
  const listed = (command, args) => b.execFileSync(command, args, {cwd: env.out, encoding: 'utf8'})
      .split('\n').filter((line) => line !== '' && !line.endsWith('/')).sort();
  // The page's files as built, whatever they are now, and the README.
  const page = fs.readdirSync(b.webBuild).filter((f) =>
    /\.(html|js|wasm|gxl|webmanifest|png)$/.test(f) &&
    fs.statSync(path.join(b.webBuild, f)).isFile());
  for (const f of ['index.html', 'page.js', 'tessellon.js', 'tessellon.wasm', 'iter.gxl']) {
    assert.ok(page.includes(f), `${f} is built`);
  }
  const files = ['README.txt', ...page].map((f) => `${name}/${f}`).sort();
  assert.deepEqual(listed('tar', ['-tzf', `${name}.tar.gz`]), files);
  assert.deepEqual(listed('zipinfo', ['-1', `${name}.zip`]), files);
  const readme = fs.readFileSync(path.join(env.out, name, 'README.txt'), 'utf8');
  assert.match(readme, new RegExp(`^Tessellon ${version.replace(/\./g, '\\.')} `));
  assert.match(readme, /<iframe src=/);
  for (const f of page) {
    assert.ok(fs.readFileSync(path.join(env.out, name, f))
                  .equals(fs.readFileSync(path.join(b.webBuild, f))), `${f} as built`);
  }
});

test('unpacked and served, the page opens the book on the native screen', async () => {
  const native = b.nativeRun('space');
  const page = await b.open(env.browser, env.server.url + '?keys=space');
  await b.untilWaiting(page);
  const web = await b.screenOf(page);
  const last = native.screens.at(-1);
  assert.equal(web.mode, last.mode);
  assert.ok(web.pixels.equals(last.pixels), 'the menu, colour number for colour number');
  assert.deepEqual(page.errors, []);
  await page.close();
});
