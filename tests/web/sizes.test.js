// The picture at every size the page is shown at: the screen canvas holds as many pixels as
// the element covers on the device (its CSS size times the device pixel ratio), 4:3 and
// centred, and shows the card's frame scaled sharp to exactly that; a new size or pixel ratio
// while the book waits draws the frame shown again at once, without the program going on.
'use strict';

const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

// The screen canvas's size and the element's box, in device and CSS pixels.
async function geometry(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() =>
      requestAnimationFrame(done))));
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const box = screen.getBoundingClientRect();
    return {canvas: [screen.width, screen.height], ratio: window.devicePixelRatio,
            element: [screen.clientWidth, screen.clientHeight], box: [box.left, box.top],
            viewport: [window.innerWidth, window.innerHeight],
            frames: Module.tessellon.frames, keyWaits: Module.tessellon.keyWaits,
            waiting: Module.tessellon.waiting};
  });
}

function assertFits(shape, what) {
  const [w, h] = shape.element;
  assert.deepEqual(shape.canvas, [Math.round(w * shape.ratio), Math.round(h * shape.ratio)],
                   `${what}: the canvas is the element in device pixels`);
  assert.ok(Math.abs(w * 3 - h * 4) <= 4, `${what}: 4:3, ${w}x${h}`);
  // As large as the viewport allows, centred (in portrait the picture sits at the top).
  const [vw, vh] = shape.viewport;
  assert.ok(Math.abs(w - Math.min(vw, vh * 4 / 3)) <= 1, `${what}: ${w} wide in ${vw}x${vh}`);
  assert.ok(Math.abs(shape.box[0] - (vw - w) / 2) <= 1, `${what}: centred across`);
  if (vw > vh) assert.ok(Math.abs(shape.box[1] - (vh - h) / 2) <= 1, `${what}: centred down`);
}

describe('the picture at every size', () => {
  const env = b.setUp();
  const native = b.nativeRun('space');

  // Each case opens at one size and is then changed to another while the menu waits.
  const cases = [
    {open: {width: 800, height: 600, deviceScaleFactor: 1},
     then: {width: 1000, height: 500, deviceScaleFactor: 1}},
    {open: {width: 800, height: 600, deviceScaleFactor: 2},
     then: {width: 1024, height: 768, deviceScaleFactor: 1}},
    {open: {width: 700, height: 900, deviceScaleFactor: 1.5},
     then: {width: 640, height: 480, deviceScaleFactor: 1.25}},
  ];
  for (const {open, then} of cases) {
    const name = (v) => `${v.width}x${v.height} at ${v.deviceScaleFactor}`;
    test(`${name(open)}, then ${name(then)}`, async () => {
      const page = await env.browser.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(String(error)));
      await page.setViewport(open);
      await page.goto(env.server.url + '?keys=space');
      await b.untilWaiting(page);
      const first = await geometry(page);
      assertFits(first, name(open));
      assertSameScreen(await b.screenOf(page), native.screens[1], name(open));

      await page.setViewport(then);
      await page.waitForFunction((n) => Module.tessellon.frames > n, {}, first.frames);
      const second = await geometry(page);
      assertFits(second, name(then));
      assert.deepEqual([second.keyWaits, second.waiting], [first.keyWaits, true],
                       'the book still waits at the same key wait');
      assertSameScreen(await b.screenOf(page), native.screens[1], name(then));
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
