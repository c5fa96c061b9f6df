// Reduced motion: when the browser asks for it (prefers-reduced-motion: reduce) the page runs
// the book as --calm does natively, each effect's picture shown at once, and every key wait
// shows the native --calm snapshot; without the wish the effects play.
'use strict';

const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

// Every frame the page presents, as a hash of its pixels, whether it is of one colour alone,
// and the key waits the page had counted when it came.
function recordFrames() {
  window.presented = [];
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => {
      module = value;
      const present = value.tessellonPage.present;
      value.tessellonPage.present = (rgba, width, height) => {
        const words = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
        let hash = 2166136261;
        let blank = true;
        for (let i = 0; i < words.length; i++) {
          hash = Math.imul(hash ^ words[i], 16777619);
          blank = blank && words[i] === words[0];
        }
        window.presented.push({hash: hash >>> 0, blank, waits: value.tessellon.keyWaits});
        present(rgba, width, height);
      };
    },
  });
}

// The opening, then at four times the speed the menu, four steps Left to the sequence puzzle, its pieces (an effect each)
// and the last piece.
const kKeys = [null, ' ', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'Enter', 'Enter'];
const kScript = 'space left left left left enter enter';
const kPuzzleWaits = 6;  // the frames of the puzzle's pieces come after the sixth key wait

async function run(env, motion) {
  const page = await env.browser.newPage();
  page.thrown = [];
  page.on('pageerror', (error) => page.thrown.push(String(error)));
  await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: motion}]);
  await page.evaluateOnNewDocument(recordFrames);
  await page.goto(env.server.url);
  const screens = [];
  for (let i = 0; i < kKeys.length; i++) {
    if (kKeys[i] !== null) await page.keyboard.press(kKeys[i]);
    await b.untilWaiting(page, i + 1);
    screens.push(await b.screenOf(page));
    if (i === 0) {
      // Past the opening at four times the machine's speed: the same screens at the waits.
      for (let n = 0; n < 2; n++) {
        await page.keyboard.down('Control');
        await page.keyboard.press('=');
        await page.keyboard.up('Control');
      }
    }
  }
  const frames = await page.evaluate(() => window.presented);
  assert.deepEqual(page.thrown, []);
  await page.close();
  const of = (waits) => frames.filter((f) => f.waits === waits);
  return {screens, opening: of(0), puzzle: of(kPuzzleWaits)};
}

const distinct = (frames) => new Set(frames.map((f) => f.hash)).size;

describe('reduced motion', () => {
  const env = b.setUp();

  test('with prefers-reduced-motion: reduce each effect shows its picture at once and every ' +
       'key wait is the native --calm snapshot; without it the effects play', async () => {
    const native = b.nativeRun(kScript, b.nativeBuild, ['--calm']);
    assert.equal(native.screens.length, kKeys.length);
    const plain = await run(env, 'no-preference');
    const calm = await run(env, 'reduce');
    for (let i = 0; i < kKeys.length; i++) {
      assertSameScreen(calm.screens[i], native.screens[i], `calm, key wait ${i + 1}`);
      assertSameScreen(plain.screens[i], native.screens[i], `not calm, key wait ${i + 1}`);
    }
    // The opening's Weave: without the wish its frames grow the picture; with it nothing
    // comes between the blank card and the whole picture.
    const partial = (run) => run.opening.filter((f) => !f.blank && f.hash !== run.opening.at(-1).hash);
    assert.ok(partial(plain).length > 0, 'a frame of the opening shows only some of its picture');
    assert.deepEqual(partial(calm), [], 'every frame of the opening is blank or the whole picture');
    // The puzzle's pieces come one by one, each whole at once when calm: fewer pictures on
    // the way.
    assert.ok(distinct(calm.puzzle) < distinct(plain.puzzle),
              `the puzzle's frames: ${distinct(calm.puzzle)} calm, ${distinct(plain.puzzle)} not`);
  });
});
