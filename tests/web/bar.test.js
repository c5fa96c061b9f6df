// The bar under the picture: each button does what its key does, as the native run shows
// it, and shows the state it leaves; a link to a step opens the book at that very screen.
'use strict';

const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

const press = (page, name) => page.click('#bar-' + name);
const api = (page, what) => page.evaluate((what) => Module.tessellon[what], what);
const pressed = (page, name) => page.$eval('#bar-' + name, (e) => e.getAttribute('aria-pressed'));

describe('the bar', () => {
  const env = b.setUp();

  test('back, forward, pause, sound, help, back to the menu; Esc there ends the book and ' +
       'restart opens it again', async () => {
    const keys = 'space enter space space';
    const native = b.nativeRun(keys);
    const last = native.screens.length - 1;
    const page = await b.open(env.browser, env.server.url + '?keys=' + encodeURIComponent(keys));
    await b.untilWaiting(page, 1);
    assert.equal(await page.$eval('#bar-restart', (e) => e.disabled), true);

    await press(page, 'back');
    await b.untilWaiting(page, 2);
    assertSameScreen(await b.screenOf(page), native.screens[last - 1], 'one step back');
    await press(page, 'forward');
    await b.untilWaiting(page, 3);
    assertSameScreen(await b.screenOf(page), native.screens[last], 'forward again');

    await press(page, 'pause');
    assert.equal(await api(page, 'line'), 'paused');
    assert.equal(await pressed(page, 'pause'), 'true');
    // The keyboard's Pause and the button are one state.
    await page.keyboard.press('Pause');
    assert.equal(await pressed(page, 'pause'), 'false');

    assert.equal(await pressed(page, 'sound'), 'true');
    await press(page, 'sound');
    assert.equal(await api(page, 'muted'), true);
    assert.equal(await pressed(page, 'sound'), 'false');
    await press(page, 'sound');
    assert.equal(await api(page, 'muted'), false);

    await press(page, 'help');
    const help = await page.$eval('#help', (e) => ({hidden: e.hidden, text: e.textContent}));
    assert.equal(help.hidden, false);
    for (const key of ['Ctrl+Left', 'Ctrl+Right', 'Ctrl+P', 'Esc', 'a tap on a menu tile']) {
      assert.ok(help.text.includes(key), `the help names ${key}`);
    }
    await page.click('#help-close');
    assert.equal(await page.$eval('#help', (e) => e.hidden), true);

    // Back to the menu the Cantor set was chosen at, and Esc from the bar ends the book there.
    await press(page, 'menu');
    await b.untilWaiting(page, 4);
    assertSameScreen(await b.screenOf(page), native.screens[1], 'back at the menu');
    await press(page, 'esc');
    await page.waitForFunction(() => Module.tessellon.state === 'ended', {timeout: b.kPlayTimeout});
    assert.equal(await api(page, 'status'), b.nativeRun('space esc').status);
    assert.equal(await page.$eval('#bar-back', (e) => e.disabled), true);

    await press(page, 'restart');
    await b.untilWaiting(page, 5);
    assert.equal(await api(page, 'state'), 'running');
    assertSameScreen(await b.screenOf(page), native.screens[0], 'the opening again');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('full screen where the browser has none fills the viewport with the picture and ' +
       'the bar', async () => {
    const page = await b.open(env.browser, 'about:blank');
    await page.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true});
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});
    });
    await page.goto(env.server.url);
    await b.untilWaiting(page, 1);
    const layout = () => page.evaluate(() => {
      const picture = document.getElementById('screen').getBoundingClientRect();
      const bar = document.getElementById('bar').getBoundingClientRect();
      return {top: picture.top, bottom: picture.bottom, barTop: bar.top, barBottom: bar.bottom,
              height: window.innerHeight};
    });
    const before = await layout();
    // Portrait: the bar below the picture, not over it.
    assert.equal(before.top, 0);
    assert.ok(before.barTop >= before.bottom, JSON.stringify(before));
    await page.tap('#bar-full');
    assert.equal(await api(page, 'fullscreen'), true);
    assert.equal(await pressed(page, 'full'), 'true');
    const full = await layout();
    // The picture centred in the whole viewport, the bar at its foot.
    assert.ok(Math.abs((full.top + full.bottom) / 2 - full.height / 2) < 1, JSON.stringify(full));
    assert.ok(Math.abs(full.barBottom - full.height) < 1, JSON.stringify(full));
    await page.tap('#bar-full');
    assert.equal(await api(page, 'fullscreen'), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a link to a step opens the book at that screen, and goes on live from it', async () => {
    const page = await b.open(env.browser, env.server.url + '?keys=space+right+enter');
    await b.untilWaiting(page, 1);
    for (const key of [' ', ' ']) {
      const waits = await api(page, 'keyWaits');
      await page.keyboard.press(key);
      await b.untilWaiting(page, waits + 1);
    }
    const here = await b.screenOf(page);
    await press(page, 'link');
    const link = await api(page, 'link');
    assert.match(link, /\?keys=tessellon-recording/);
    await page.close();

    const recording = new URL(link).searchParams.get('keys');
    assert.deepEqual(recording.trim().split('\n').slice(1).map((line) => line.split(' ')[1]),
                     ['space', 'right', 'enter', 'space', 'space']);
    const opened = await b.open(env.browser, link);
    await b.untilWaiting(opened, 1);
    const there = await b.screenOf(opened);
    assert.ok(there.pixels.equals(here.pixels), 'the same screen as where the link was taken');
    await opened.keyboard.press(' ');
    await b.untilWaiting(opened, 2);
    const on = await b.screenOf(opened);
    // The run opened from the link is the linked run and one key more.
    const native = b.nativeRun(await opened.evaluate(() =>
        Module.UTF8ToString(Module._tess_web_recording())));
    assertSameScreen(there, native.screens.at(-2), 'the link\'s step');
    assertSameScreen(on, native.screens.at(-1), 'live on from it');
    assert.deepEqual(opened.errors, []);
    await opened.close();
  });
});
