// The book in an iframe of a page of another origin: a click gives it the keys and shows
// that it has them, the arrows move the menu's highlight and never scroll the outer page,
// and Esc comes from the bar.
'use strict';

const assert = require('node:assert/strict');
const http = require('node:http');
const {after, before, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

let book;
let outer;
let browser;
before(async () => {
  book = await b.serve(b.webBuild);
  // The outer page: taller than the window, so that a key that scrolls would scroll it.
  const html = `<!DOCTYPE html><body style="margin:0"><p>a lesson</p>
    <iframe src="${book.url}?embed" width="640" height="520" allow="autoplay; fullscreen"></iframe>
    <div style="height:3000px"></div></body>`;
  const server = http.createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    response.end(html);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  // Another origin: localhost and 127.0.0.1 are two sites to the browser.
  outer = {url: `http://localhost:${server.address().port}/`,
           close: () => new Promise((done) => server.close(done))};
  browser = await b.launch();
});
after(async () => {
  await browser.close();
  await outer.close();
  await book.close();
});

test('focus from a click, arrows that scroll nothing outside, Esc from the bar', async () => {
  const native = b.nativeRun('space right right');
  const page = await b.open(browser, outer.url);
  const frame = await (await page.waitForSelector('iframe')).contentFrame();
  await b.untilWaiting(frame, 1);
  assert.equal(await frame.evaluate(() => document.documentElement.classList.contains('embed')),
               true);
  assert.equal(await frame.evaluate(() => document.hasFocus()), false);
  assert.equal(await frame.$eval('#focus-hint', (e) => getComputedStyle(e).display !== 'none'),
               true, 'the hint to click is shown');

  // The opening's tap gives the frame the focus, and shows it.
  await frame.click('#screen');
  await b.untilWaiting(frame, 2);
  assert.equal(await frame.evaluate(() => document.hasFocus()), true);
  assert.equal(await frame.evaluate(() =>
    document.documentElement.classList.contains('focused')), true);
  assert.equal(await frame.$eval('#focus-hint', (e) => getComputedStyle(e).display), 'none');

  for (const waits of [3, 4]) {
    await page.keyboard.press('ArrowRight');
    await b.untilWaiting(frame, waits);
  }
  assertSameScreen(await b.screenOf(frame), native.screens.at(-1), 'the highlight moved');
  for (const key of ['ArrowDown', 'PageDown', ' ', 'End']) await page.keyboard.press(key);
  assert.equal(await page.evaluate(() => window.scrollY), 0, 'the outer page did not scroll');

  await frame.click('#bar-esc');
  await frame.waitForFunction(() => Module.tessellon.state === 'ended', {timeout: b.kPlayTimeout});
  assert.equal(await frame.evaluate(() => Module.tessellon.status),
               b.nativeRun('space right right esc').status);
  assert.deepEqual(page.errors, []);
  await page.close();
});
