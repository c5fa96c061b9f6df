// The page in a real headless Chromium: it loads cleanly, runs the book from the keyboard and
// from ?keys=, shows exactly what the native headless run shows, and ends as natively.
'use strict';

const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

describe('the page', () => {
  const env = b.setUp();

  for (const build of b.kBuilds) {
    test('opens with no console error, and the keyboard goes from the opening to the menu, ' +
         `Right and Enter into a demonstration, on the ${build.name} build`, async () => {
      const native = b.nativeRun('space right enter');
      const page = await b.open(env.browser, env.server.url + build.query);
      assert.equal(await page.evaluate(() => Module.tessellon.build), build.name);
      const steps = [null, ' ', 'ArrowRight', 'Enter'];
      for (let i = 0; i < steps.length; i++) {
        if (steps[i] !== null) await page.keyboard.press(steps[i]);
        await b.untilWaiting(page, i + 1);
        assertSameScreen(await b.screenOf(page), native.screens[i], `key wait ${i}`);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // Scripts whose screens depend on nothing but the keys (no seed taken from the clock).
  const scripts = [
    'space enter enter enter enter',
    'space right right right right right right right enter enter enter',
    'space left left enter enter enter enter',
    'space right right right right right right enter enter enter enter enter',
  ];
  for (const keys of scripts) {
    test(`?keys=${keys} ends on the native headless run's last screen`, async () => {
      const native = b.nativeRun(keys);
      assert.equal(native.status, 3, 'the native run waits for a key after its script');
      const page = await b.open(env.browser, env.server.url + '?keys=' + encodeURIComponent(keys));
      await b.untilWaiting(page);
      assertSameScreen(await b.screenOf(page), native.screens.at(-1), keys);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  for (const build of b.kBuilds) {
    test('Ctrl+Left goes back to the wait before and Ctrl+Right forward again, as natively, ' +
         `on the ${build.name} build`, async () => {
      const keys = 'space enter space space';
      const native = b.nativeRun(keys);
      const last = native.screens.length - 1;
      const page = await b.open(env.browser, env.server.url + build.query + 'keys=' +
                                encodeURIComponent(keys));
      await b.untilWaiting(page, 1);
      assert.equal(await page.evaluate(() => Module.tessellon.build), build.name);
      assertSameScreen(await b.screenOf(page), native.screens[last], 'the last wait');
      const transport = async (key) => {
        await page.keyboard.down('Control');
        await page.keyboard.press(key);
        await page.keyboard.up('Control');
      };
      await transport('ArrowLeft');
      await b.untilWaiting(page, 2);
      assertSameScreen(await b.screenOf(page), native.screens[last - 1], 'one step back');
      assert.match(await page.evaluate(() => Module.tessellon.line), /back/);
      await transport('ArrowRight');
      await b.untilWaiting(page, 3);
      assertSameScreen(await b.screenOf(page), native.screens[last], 'forward again');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    // The end of the book with the native status, and a key script refused with its line.
    const endings = [
      {what: 'Esc at the menu ends the book, and the page says so', keys: 'space esc',
       status: () => b.nativeRun('space esc').status, note: /The book has ended/},
      {what: 'a bad key script is refused with a line on the page, as natively',
       keys: 'space nosuchkey', status: () => 2,
       note: /bad key script: unknown key 'nosuchkey'/},
    ];
    for (const c of endings) {
      test(`${c.what}, on the ${build.name} build`, async () => {
        const page = await b.open(env.browser, env.server.url + build.query + 'keys=' +
                                  encodeURIComponent(c.keys));
        await page.waitForFunction(() => Module.tessellon.state === 'ended',
                                   {timeout: b.kPlayTimeout});
        assert.equal(await page.evaluate(() => Module.tessellon.build), build.name);
        assert.equal(await page.evaluate(() => Module.tessellon.status), c.status());
        assert.match(await page.$eval('#notes', (element) => element.textContent), c.note);
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  }
});
