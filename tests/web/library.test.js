// A picture library that is missing or damaged: the page runs the book exactly as the native
// program does with the same file, and says in a line what is wrong with it.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');
const b = require('./browser.js');

const library = fs.readFileSync(path.join(b.webBuild, 'iter.gxl'));
const badMark = Buffer.from(library);
badMark[1] ^= 0xFF;

const cases = [
  {what: 'missing', bytes: null,
   note: /iter\.gxl \(at http:\/\/127\.0\.0\.1:\d+\/iter\.gxl\) does not exist.* it could not be loaded \(HTTP 404\)/},
  {what: 'cut short', bytes: library.subarray(0, 3000)},
  {what: 'without its mark', bytes: badMark},
];

describe('a missing or damaged picture library', () => {
  let browser;
  before(async () => {
    browser = await b.launch();
  });
  after(async () => {
    await browser.close();
  });

  for (const c of cases) {
    test(`${c.what}: the same screens as natively, and a line on the page`, async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-library-'));
      if (c.bytes !== null) fs.writeFileSync(path.join(folder, 'iter.gxl'), c.bytes);
      const keys = 'space enter';
      const native = b.nativeRun(keys, folder);
      fs.rmSync(folder, {recursive: true, force: true});
      const server = await b.serve(b.webBuild, {'iter.gxl': c.bytes});
      // The lines the kit said natively, naming the address the page loaded the file from
      // where the native one names its folder.
      const said = native.err.split('\n').filter((line) => line.includes('picture library'))
          .map((line) => line.split(`(in ${folder})`).join(`(at ${server.url}iter.gxl)`));
      assert.ok(said.length > 0, 'the native run said what is wrong: ' + native.err);

      const page = await b.open(browser, server.url + '?keys=' + encodeURIComponent(keys));
      await b.untilWaiting(page);
      const web = await b.screenOf(page);
      const last = native.screens.at(-1);
      assert.equal(web.mode, last.mode);
      assert.deepEqual(web.palette, last.palette.slice(0, 16));
      assert.ok(web.pixels.equals(last.pixels), 'colour numbers as natively');
      assert.ok(web.canvasMatches);
      const notes = await page.$eval('#notes', (element) => element.textContent);
      for (const line of said) assert.ok(notes.includes(line), `"${line}" is on the page: ${notes}`);
      if (c.note) assert.match(notes, c.note);
      // One cause, one note.
      const told = await page.evaluate(() => Module.tessellon.notes
          .filter((text) => text.includes('picture library')).length);
      assert.equal(told, 1);
      // The only console error is the browser's own report of the missing file.
      for (const error of page.errors) assert.match(error, /404/);
      await page.close();
      await server.close();
    });
  }
});
