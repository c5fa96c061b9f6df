// Offline after a first visit: the service worker keeps the page's files in a cache named
// after the build, the page opens from it with the network cut, and a new build replaces
// the cache whole.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {after, before, test} = require('node:test');
const b = require('./browser.js');
const {assertSameScreen} = require('./screens.js');

const worker = fs.readFileSync(path.join(b.webBuild, 'sw.js'), 'utf8');
const build = /const kBuild = '([0-9a-f]+)'/.exec(worker)[1];
// The files a change of build is seen in; the test changes them as a new build would.
const overrides = {};
let server;
let browser;
before(async () => {
  server = await b.serve(b.webBuild, overrides);
  browser = await b.launch();
});
after(async () => {
  await browser.close();
  await server.close();
});

const caches = (page) => page.evaluate(() => caches.keys());
const controlled = (page) => page.waitForFunction(
    () => navigator.serviceWorker.controller !== null, {timeout: b.kPlayTimeout});

test('the page opens with no network after one visit; a new build replaces the cache',
     async () => {
       const native = b.nativeRun('space');
       const page = await b.open(browser, server.url + '?keys=space');
       await b.untilWaiting(page);
       await controlled(page);
       assert.deepEqual(await caches(page), ['tessellon-' + build]);

       await page.setOfflineMode(true);
       await page.reload();
       await b.untilWaiting(page);
       assertSameScreen(await b.screenOf(page), native.screens.at(-1), 'offline');
       assert.deepEqual(await page.evaluate(() => Module.tessellon.notes), []);

       // The network back, and a new build on the server.
       await page.setOfflineMode(false);
       overrides['sw.js'] = Buffer.from(worker.replace(build, 'feedfacefeedface'));
       overrides['page.js'] = Buffer.concat([fs.readFileSync(path.join(b.webBuild, 'page.js')),
                                             Buffer.from('\nwindow.newBuild = true;\n')]);
       await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
       await page.waitForFunction(async () =>
         (await caches.keys()).join() === 'tessellon-feedfacefeedface', {timeout: b.kPlayTimeout});
       await page.setOfflineMode(true);
       await page.reload();
       await b.untilWaiting(page);
       assert.equal(await page.evaluate(() => window.newBuild), true, 'the new build offline');
       assert.deepEqual(page.errors.filter((e) => !/ERR_INTERNET_DISCONNECTED/.test(e)), []);
       await page.close();
     });
