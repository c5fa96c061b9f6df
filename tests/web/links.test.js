// The README's links to each demonstration's first board, followed as a reader would: each
// opens the page at the screen the native headless run of its script shows at its last key
// wait, on the demonstration the link names (the menu's tile chosen), with the same words.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {after, before, describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

const readme = fs.readFileSync(path.join(b.repo, 'README.md'), 'utf8');
const links = [...readme.matchAll(/\[([^\]]+)\]\(build-web\/(index\.html\?keys=[^)\s]+)\)/g)]
    .map(([, name, address]) => ({name, address}));

// The native --text blocks of a script, by key wait.
function nativeWords(keys) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-links-'));
  const file = path.join(folder, 'words.txt');
  spawnSync(path.join(b.nativeBuild, 'tessellon'),
            ['--headless', '--dir', b.nativeBuild, '--text', file, '--keys', keys]);
  const blocks = fs.readFileSync(file, 'utf8').split('\n\n').filter((block) => block !== '');
  fs.rmSync(folder, {recursive: true, force: true});
  return blocks.map((block) => block.split('\n').slice(1));
}

// Four links at once, each in a browser of its own: a page that is not the browser's tab in
// front gets no animation frames.
describe('the README\'s links to a step', {concurrency: 4}, () => {
  const env = {server: null};
  before(async () => {
    env.server = await b.serve(b.webBuild);
  });
  after(() => env.server.close());

  test('the README links to each of the eight demonstrations', () => {
    assert.deepEqual(links.map((link) => link.name.toLowerCase()),
                     ['cantor set', 'zeno\'s race', 'superellipses', 'blocks', 'golden rectangle',
                      'sequence puzzle', 'midpoint polygons', 'hilbert curve']);
  });

  for (const link of links) {
    test(`[${link.name}] opens at the native screen of its script`, async () => {
      const keys = new URLSearchParams(link.address.split('?')[1]).get('keys');
      const native = b.nativeRun(keys);
      assert.equal(native.status, 3, `${keys}: the native run waits for a key after it`);
      const words = nativeWords(keys);
      const tile = words.at(-2).find((line) => line.startsWith('tile: '));
      assert.ok(tile && tile.slice(6).toLowerCase().startsWith(link.name.toLowerCase()),
                `${keys} chooses the tile "${link.name}" (${tile})`);
      const browser = await b.launch();
      const page = await b.open(browser, env.server.url + link.address);
      await b.untilWaiting(page);
      assertSameScreen(await b.screenOf(page), native.screens.at(-1), link.name);
      assert.equal(await page.evaluate(() => Module.tessellon.screenWords),
                   words.at(-1).join('\n') + '\n');
      assert.deepEqual(page.errors, []);
      await browser.close();
    });
  }
});
