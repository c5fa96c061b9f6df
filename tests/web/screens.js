// What the web tests compare: a page's screen with a native headless snapshot.
'use strict';

const assert = require('node:assert/strict');

// Compares a page screen with a native snapshot: the colour numbers byte for byte, the
// palette entry for entry, the card's frame showing exactly those colours and the screen
// canvas that frame scaled to its size.
function assertSameScreen(web, native, what) {
  assert.equal(web.mode, native.mode, `${what}: BIOS mode`);
  assert.deepEqual([web.width, web.height], [native.width, native.height], `${what}: size`);
  assert.deepEqual(web.palette, native.palette.slice(0, 16), `${what}: palette`);
  if (!web.pixels.equals(native.pixels)) {
    const first = web.pixels.findIndex((v, i) => v !== native.pixels[i]);
    assert.fail(`${what}: colour numbers differ first at x ${first % web.width}, ` +
                `y ${Math.floor(first / web.width)}: page ${web.pixels[first]}, ` +
                `native ${native.pixels[first]}`);
  }
  assert.equal(web.screenFault, '', `${what}: the screen canvas shows the picture scaled`);
  assert.ok(web.canvasMatches, `${what}: the canvas shows the colours of the colour numbers`);
}

module.exports = {assertSameScreen};
