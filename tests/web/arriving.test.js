// The picture library as it arrives: the book opens once the opening's picture is in, while
// the rest of the library is still on its way; a picture not yet in is waited for (the
// loading progress shows again meanwhile) and then shows exactly as natively; a download cut
// off on the way reads as a library cut short, as the native program reads one.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');
const b = require('./browser.js');
const {library, kFirst, heldServer} = require('./held_library.js');
const {assertSameScreen} = require('./screens.js');

async function openPage(browser, url) {
  const page = await browser.newPage();
  page.thrown = [];
  page.on('pageerror', (error) => page.thrown.push(String(error)));
  await page.goto(url);
  return page;
}

const progressShown = (page) => page.$eval('#progress', (element) => !element.hidden);

describe('the picture library as it arrives', () => {
  let browser;
  before(async () => {
    assert.ok(kFirst < library.length, 'the library is longer than the opening needs');
    browser = await b.launch();
  });
  after(async () => {
    await browser.close();
  });

  test('the opening shows while the rest of the library is still to come', async () => {
    const native = b.nativeRun('');
    const server = await heldServer();
    const page = await openPage(browser, server.url);
    await b.untilWaiting(page, 1);
    assert.equal(server.held(), 1, 'the library is still held back at the first key wait');
    assertSameScreen(await b.screenOf(page), native.screens[0], 'the opening');
    assert.equal(await progressShown(page), false);
    assert.deepEqual(page.thrown, []);
    await page.close();
    await server.close();
  });

  for (const build of b.kBuilds) {
    test('a picture still on its way is waited for, the progress shown, then as natively, ' +
         `on the ${build.name} build`, async () => {
      // The Cantor set's first board lies past what was sent.
      const keys = 'space enter';
      const native = b.nativeRun(keys);
      const server = await heldServer();
      const page = await openPage(browser, server.url + build.query + 'keys=' +
                                  encodeURIComponent(keys));
      await page.waitForFunction(() => !document.getElementById('progress').hidden &&
          Module.tessellon.state === 'running', {timeout: b.kPlayTimeout});
      assert.equal(await page.evaluate(() => Module.tessellon.build), build.name);
      assert.equal(await page.evaluate(() => Module.tessellon.keyWaits), 0);
      server.release();
      await b.untilWaiting(page, 1);
      assertSameScreen(await b.screenOf(page), native.screens.at(-1), keys);
      assert.equal(await progressShown(page), false, 'the progress steps aside again');
      assert.deepEqual(await page.evaluate(() => Module.tessellon.notes), []);
      assert.deepEqual(page.thrown, []);
      await page.close();
      await server.close();
    });
  }

  test('a download cut off on the way reads as a library cut short, with one note',
       async () => {
         const keys = 'space enter';
         const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-arriving-'));
         fs.writeFileSync(path.join(folder, 'iter.gxl'), library.subarray(0, kFirst));
         const native = b.nativeRun(keys, folder);
         fs.rmSync(folder, {recursive: true, force: true});
         assert.match(native.err, /picture library/, 'natively the cut library is told of');
         const server = await heldServer();
         const page = await openPage(browser, server.url + '?keys=' + encodeURIComponent(keys));
         await page.waitForFunction(() => !document.getElementById('progress').hidden,
                                    {timeout: b.kPlayTimeout});
         server.cut();
         await b.untilWaiting(page, 1);
         const web = await b.screenOf(page);
         const last = native.screens.at(-1);
         assert.equal(web.mode, last.mode);
         assert.ok(web.pixels.equals(last.pixels), 'colour numbers as natively');
         const notes = await page.evaluate(() => Module.tessellon.notes
             .filter((text) => text.includes('picture library')));
         assert.equal(notes.length, 1, notes.join('\n'));
         assert.match(notes[0], /iter\.gxl \(at http:\/\/127\.0\.0\.1:\d+\/iter\.gxl\).*could not be loaded/);
         assert.deepEqual(page.thrown, []);
         await page.close();
         await server.close();
       });
});
