// The manifest that makes the page installable: every icon it lists is there at the size it
// says, the sizes launchers ask for (192 and 512) are among them, the maskable one keeps its
// picture inside the circle a launcher's mask always leaves, and Chromium finds the page
// installable.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const b = require('./browser.js');
const {readIndexedPng} = require('./png.js');

const env = b.setUp();
const manifest = JSON.parse(fs.readFileSync(path.join(b.webBuild, 'manifest.webmanifest'), 'utf8'));

test('each icon is drawn at the size the manifest says; the maskable one within its circle',
     () => {
       const sizes = {any: [], maskable: []};
       for (const icon of manifest.icons) {
         const png = readIndexedPng(fs.readFileSync(path.join(b.webBuild, icon.src)));
         const size = png.width;
         assert.equal(icon.sizes, `${png.width}x${png.height}`, icon.src);
         for (const purpose of (icon.purpose || 'any').split(' ')) sizes[purpose].push(size);
         if ((icon.purpose || 'any') !== 'maskable') continue;
         // Paper to the edges, and no ink outside the centred circle of 40% of the size.
         const paper = png.pixels[0];
         let ink = 0;
         for (let y = 0; y < size; y++) {
           for (let x = 0; x < size; x++) {
             if (png.pixels[y * size + x] === paper) continue;
             ink++;
             const r = Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2);
             assert.ok(r <= 0.4 * size, `${icon.src}: ink at ${x},${y}, ${r.toFixed(1)} from the centre`);
           }
         }
         assert.ok(ink > size, `${icon.src} has a picture on its paper`);
       }
       for (const size of [192, 512]) assert.ok(sizes.any.includes(size), `an icon of ${size} px`);
       assert.equal(sizes.maskable.length, 1);
     });

test('Chromium reads the manifest without a complaint and finds the page installable',
     async () => {
       const page = await b.open(env.browser, env.server.url + '?keys=space');
       await b.untilWaiting(page);
       await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                  {timeout: b.kPlayTimeout});
       const cdp = await page.createCDPSession();
       const read = await cdp.send('Page.getAppManifest');
       assert.deepEqual(read.errors, []);
       assert.deepEqual(JSON.parse(read.data).icons, manifest.icons);
       const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
       assert.deepEqual(installabilityErrors, []);
       assert.deepEqual(page.errors, []);
       await page.close();
     });
