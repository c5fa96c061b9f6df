// The book by touch alone, on a phone's viewport: taps and swipes type what a person with a
// keyboard would type at each wait (the recording says which keys), and every wait shows the
// screen the native headless replay of that recording shows.
'use strict';

const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

// The menu's tiles in its 640x350 screen: the upper-left corners of their 155x80 boxes.
const kTiles = [[27, 14], [213, 14], [398, 14], [27, 114], [213, 114], [398, 114], [27, 221],
                [213, 221], [398, 221]];
const onTile = (t) => ({tap: [kTiles[t][0] + 78, kTiles[t][1] + 40]});
const onPicture = {tap: 'centre'};
const taps = (n, keys = ['space']) => Array.from({length: n}, () => ({...onPicture, keys}));

// Each gesture with the keys it must type. The highlight starts on the first tile.
const kWholeBook = [
  {...onPicture, keys: ['space']},
  {...onTile(0), keys: ['enter']}, ...taps(7),                        // the Cantor set
  {...onTile(1), keys: ['right', 'enter']}, ...taps(8),               // Zeno's race
  {...onTile(2), keys: ['right', 'enter']}, ...taps(2),               // the superellipses
  {...onTile(3), keys: ['right', 'enter']}, ...taps(1),               // the blocks
  {...onTile(4), keys: ['right', 'enter']}, ...taps(8),               // the golden rectangle
  {...onTile(5), keys: ['right', 'enter']}, ...taps(2, ['enter']),    // the puzzle asks for Enter
  {...onTile(6), keys: ['right', 'enter']}, ...taps(12),              // the midpoint polygons
  {...onTile(7), keys: ['right', 'enter']}, ...taps(7),               // the Hilbert curve
  {swipe: 1, keys: ['right']},
  // Away from the tiles a tap chooses the highlighted one: the farewell ends the book.
  {tap: [320, 5], keys: ['enter']},
];
// Across the menu's wrap with Left, and a swipe on a board.
const kShortWay = [
  {...onPicture, keys: ['space']},
  {...onTile(7), keys: ['left', 'left', 'enter']},
  {swipe: -1, keys: ['left']},
  {...onPicture, keys: ['space']},
];

const kPhone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const kViewports = {
  'a phone in portrait': kPhone,
  'a phone in landscape': {...kPhone, width: 844, height: 390, isLandscape: true},
  'a tablet': {width: 1024, height: 768, deviceScaleFactor: 1, isMobile: true, hasTouch: true},
};

// Where the card's pixel (x, y) is on the page, and the centre of the picture.
async function pointOf(page, at) {
  return page.evaluate((at) => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const card = Module.tessellon.canvas;
    const [x, y] = at === 'centre' ? [card.width / 2, card.height / 2] : at;
    return [box.left + (x + 0.5) / card.width * box.width,
            box.top + (y + 0.5) / card.height * box.height];
  }, at);
}

const tokensOf = (recording) => recording.trim().split('\n').slice(1)
    .map((line) => line.split(' ')[1]);

async function gesture(page, step) {
  if (step.swipe) {
    const [x, y] = await pointOf(page, 'centre');
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 4; i++) await page.touchscreen.touchMove(x + step.swipe * 30 * i, y + i);
    await page.touchscreen.touchEnd();
  } else {
    const [x, y] = await pointOf(page, step.tap);
    await page.touchscreen.tap(x, y);
  }
}

async function throughTheBook(env, viewport, plan) {
  const page = await env.browser.newPage();
  await page.setViewport(viewport);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(env.server.url);
  await b.untilWaiting(page, 1);
  // At four times the machine's speed, from the bar: the screens at the waits are the same.
  await page.tap('#bar-faster');
  await page.tap('#bar-faster');
  const screens = [await b.screenOf(page)];
  const at = [0];
  const ends = plan.at(-1).keys[0] === 'enter' && plan === kWholeBook;
  let waits = 1;
  let recording = '';
  for (let i = 0; i < plan.length; i++) {
    const last = i === plan.length - 1;
    if (last && ends) {
      recording = await page.evaluate(() => Module.UTF8ToString(Module._tess_web_recording()));
    }
    await gesture(page, plan[i]);
    waits += plan[i].keys.length;
    if (last && ends) break;
    await b.untilWaiting(page, waits).catch(async (error) => {
      const typed = await page.evaluate(() => Module.UTF8ToString(Module._tess_web_recording()));
      throw new Error(`gesture ${i} (${plan[i].keys}) came to no key wait ${waits}: ` +
                      `${error.message}; typed so far: ${tokensOf(typed).join(' ')}`);
    });
    at.push(waits - 1);
    screens.push(await b.screenOf(page));
  }
  if (ends) {
    await page.waitForFunction(() => Module.tessellon.state === 'ended', {timeout: b.kPlayTimeout});
    assert.equal(await page.evaluate(() => Module.tessellon.status), 0);
  } else {
    recording = await page.evaluate(() => Module.UTF8ToString(Module._tess_web_recording()));
  }
  const typed = plan.flatMap((step) => step.keys);
  assert.deepEqual(tokensOf(recording), ends ? typed.slice(0, -1) : typed, 'the keys typed');
  const native = b.nativeRun(recording);
  for (let i = 0; i < screens.length; i++) {
    assertSameScreen(screens[i], native.screens[at[i]], `key wait ${at[i]}`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
}

describe('the book by touch', () => {
  const env = b.setUp();

  test('a phone in portrait: the whole book by taps and a swipe, to its farewell',
       () => throughTheBook(env, kViewports['a phone in portrait'], kWholeBook));

  for (const name of ['a phone in landscape', 'a tablet']) {
    test(`${name}: a tile across the menu's wrap, a swipe on a board`,
         () => throughTheBook(env, kViewports[name], kShortWay));
  }
});
