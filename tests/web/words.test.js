// The screen in words: at each key wait the page's live region says what the native run's
// --text block for that wait says, and the canvas keeps its label.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {test} = require('node:test');
const b = require('./browser.js');

const env = b.setUp();

// The blocks of a native headless run's --text, by key wait: the lines after the number.
function nativeWords(keys) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-words-'));
  const file = path.join(folder, 'words.txt');
  spawnSync(path.join(b.nativeBuild, 'tessellon'),
            ['--headless', '--dir', b.nativeBuild, '--text', file, '--keys', keys]);
  const text = fs.readFileSync(file, 'utf8');
  fs.rmSync(folder, {recursive: true, force: true});
  return text.split('\n\n').filter((block) => block !== '').map((block) => {
    const [number, ...lines] = block.split('\n');
    return {number, lines};
  });
}

test('the live region reads out each key wait\'s screen as --text writes it', async () => {
  const native = nativeWords('space right left enter enter enter');
  assert.equal(native.length, 7);
  const page = await b.open(env.browser, env.server.url);
  const keys = [null, ' ', 'ArrowRight', 'ArrowLeft', 'Enter', 'Enter', 'Enter'];
  for (let i = 0; i < keys.length; i++) {
    if (keys[i] !== null) await page.keyboard.press(keys[i]);
    await b.untilWaiting(page, i + 1);
    const region = await page.$eval('#words', (element) =>
      ({role: element.getAttribute('role'), live: element.getAttribute('aria-live'),
        lines: [...element.children].map((line) => line.textContent),
        width: element.getBoundingClientRect().width}));
    assert.equal(region.role, 'status');
    assert.equal(region.live, 'polite');
    assert.ok(region.width <= 1, 'the region is not seen');
    // The texts' places are for --text's readers; the region says the words alone.
    assert.deepEqual(region.lines,
                     native[i].lines.map((line) => line.replace(/^at -?\d+,-?\d+: /, '')),
                     `key wait ${native[i].number}`);
    assert.equal(await page.evaluate(() => Module.tessellon.screenWords),
                 native[i].lines.join('\n') + '\n');
  }
  assert.equal(await page.$eval('#screen', (element) => element.getAttribute('aria-label')),
               'Tessellon');
  assert.deepEqual(page.errors, []);
  await page.close();
});
