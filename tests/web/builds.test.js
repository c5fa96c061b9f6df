// Which build of the program the page runs: the JSPI one where the browser has WebAssembly's
// JavaScript Promise Integration (Chromium does), the Asyncify one where it has not or where
// ?asyncify asks for it. Told by the page and seen in the files it fetched, so that a page
// that silently falls back to Asyncify in Chromium fails here; and a recording made on either
// build replays on the other to the same screen. (The tests of the page's keys, steps, endings
// and arriving library run on both builds.)
'use strict';

const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

const kFiles = {
  jspi: ['tessellon-jspi.js', 'tessellon-jspi.wasm'],
  asyncify: ['tessellon.js', 'tessellon.wasm'],
};

// A browser of today without JSPI (Firefox, Safari): the two functions are not there.
function withoutJspi() {
  delete WebAssembly.Suspending;
  delete WebAssembly.promising;
}

describe('the build the page runs', () => {
  const env = b.setUp();

  test('this Chromium has JSPI', async () => {
    const page = await b.open(env.browser, 'about:blank');
    assert.deepEqual(await page.evaluate(() => [typeof WebAssembly.Suspending,
                                               typeof WebAssembly.promising]),
                     ['function', 'function']);
    await page.close();
  });

  const cases = [
    {what: 'as the browser is', query: '', hide: false, build: 'jspi'},
    {what: 'with ?asyncify', query: 'asyncify&', hide: false, build: 'asyncify'},
    {what: 'in a browser without JSPI', query: '', hide: true, build: 'asyncify'},
  ];
  for (const c of cases) {
    test(`${c.what}: the ${c.build} build, its files alone fetched, the menu as natively`,
         async () => {
           const native = b.nativeRun('space');
           const page = await b.open(env.browser, `${env.server.url}?${c.query}keys=space`,
                                     c.hide ? withoutJspi : null);
           await b.untilWaiting(page);
           assert.equal(await page.evaluate(() => Module.tessellon.build), c.build);
           const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
               .map((entry) => new URL(entry.name).pathname.replace(/^\//, '')));
           const other = c.build === 'jspi' ? 'asyncify' : 'jspi';
           for (const file of kFiles[c.build]) assert.ok(fetched.includes(file), `${file} fetched`);
           for (const file of kFiles[other]) {
             assert.ok(!fetched.includes(file), `${file} not fetched`);
           }
           assertSameScreen(await b.screenOf(page), native.screens.at(-1), 'the menu');
           assert.deepEqual(page.errors, []);
           await page.close();
         });
  }

  // Zeno's race runs on the clock: with keys typed live, its screens are the recording's
  // (the moments the keys were taken in), not the keys' alone.
  for (const [from, to] of [['jspi', 'asyncify'], ['asyncify', 'jspi']]) {
    test(`a recording made on the ${from} build replays on the ${to} build to the same screen`,
         async () => {
           const query = (build) => b.kBuilds.find((k) => k.name === build).query + 'keys=';
           const made = await b.open(env.browser, env.server.url + query(from) +
                                     encodeURIComponent('space right enter'));
           await b.untilWaiting(made, 1);
           for (const waits of [2, 3]) {
             await made.keyboard.press(' ');
             await b.untilWaiting(made, waits);
           }
           const recording = await made.evaluate(() =>
             Module.UTF8ToString(Module._tess_web_recording()));
           assert.equal(recording.trim().split('\n').length, 6, 'a header and five keys');
           const screen = await b.screenOf(made);
           await made.close();
           const replayed = await b.open(env.browser, env.server.url + query(to) +
                                         encodeURIComponent(recording));
           await b.untilWaiting(replayed);
           assert.equal(await replayed.evaluate(() => Module.tessellon.build), to);
           assertSameScreen(await b.screenOf(replayed), screen, 'the replay');
           assert.deepEqual(replayed.errors, []);
           await replayed.close();
         });
  }
});
