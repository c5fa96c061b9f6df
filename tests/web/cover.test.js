// Where the browser lets sound start only after a key or a click, the book waits behind a
// cover until then; the key that lifts the cover is not typed into the program.
//
// Chromium's own rule is used, so the test must not give the page a gesture before it means
// to: puppeteer's evaluations count as one, and the cover is awaited from the page's log.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const b = require('./browser.js');

const env = b.setUp({autoplay: false});

for (const start of ['click', 'key']) {
  test(`the opening waits behind the cover until a ${start}`, async () => {
    const native = b.nativeRun('');
    const page = await env.browser.newPage();
    const covered = new Promise((resolve) => page.on('console', (message) => {
      if (message.text() === 'tessellon: press a key or click to start') resolve();
    }));
    const errors = [];
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });
    await page.goto(env.server.url);
    await covered;
    assert.equal(await page.$eval('#cover', (element) => element.hidden), false);
    assert.match(await page.$eval('#cover', (element) => element.textContent),
                 /press a key or click to start/);
    assert.equal(await page.evaluate(() => Module.tessellon.state), 'cover');
    assert.equal(await page.evaluate(() => Module.tessellon.frames), 0);
    if (start === 'click') {
      await page.click('#cover');
    } else {
      await page.keyboard.press('Enter');
    }
    await b.untilWaiting(page);
    assert.equal(await page.$eval('#cover', (element) => element.hidden), true);
    // Still the opening: the key that started sound reached no key read.
    const web = await b.screenOf(page);
    assert.ok(web.pixels.equals(native.screens[0].pixels));
    assert.equal(await page.evaluate(() => Module.tessellon.keyWaits), 1);
    assert.equal(await page.evaluate(() => Module.tessellon.sound), 'on');
    assert.deepEqual(errors, []);
    await page.close();
  });
}
