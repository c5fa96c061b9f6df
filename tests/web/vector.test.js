// The page's vector paths (WebAssembly SIMD) against the plain loops and the rules: the native
// unit tests that hold them so, built by the web build with the page's flags
// (tests/wasm/), run under Node.js. Each vector path must have run, not been skipped.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {test} = require('node:test');
const b = require('./browser.js');

test('the vector decode, scan-out, copies, lines, fill and scaler give the plain results', () => {
  const program = path.join(b.webBuild, 'tests', 'wasm', 'test_vector_paths.js');
  assert.ok(fs.existsSync(program), `${program} is built`);
  const run = spawnSync(process.execPath, [program], {encoding: 'utf8', timeout: 120000});
  assert.equal(run.status, 0, run.stdout.split('\n').filter((l) => /FAILED|Failure/.test(l))
      .join('\n'));
  for (const name of ['RunLength.VectorDecodersFollowTheRules',
    'RunLength.VectorDecodersGiveThePlainBytesOnLongStreams',
    'VideoCard.FastConversionsMatchAPixelAtATimeOnRandomPlanes',
    'Planar.VectorColoursMatchThePlainLoopAtEveryLength',
    'Scaler.TheVectorPathEqualsThePlainOne']) {
    assert.match(run.stdout, new RegExp(`\\[       OK \\] ${name.replace('.', '\\.')}`),
        `${name} ran and passed`);
  }
  assert.doesNotMatch(run.stdout, /\[  SKIPPED \]/, 'no test was skipped');
});
