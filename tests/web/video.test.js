// The videos --video makes, in Chromium's own <video>: the MP4 (H.264 and AAC) and the WebM
// (VP9 and Opus) of a stretch of the book play to their end, report the clip's length, and a
// frame drawn to a canvas at a moment shows the native snapshot of that moment, within what
// a lossy codec loses, and far from the screen before it.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {describe, test, before, after} = require('node:test');
const {spawnSync} = require('node:child_process');
const b = require('./browser.js');
const {readIndexedPng} = require('./png.js');

const program = path.join(b.nativeBuild, 'tessellon');
const haveVideo = fs.existsSync(path.join(b.nativeBuild, 'tessellon-video.so'));

// The clip: from 12.5 s, while the title's attractor is drawn, to 14.5 s, on the menu that
// comes at 13.1 s. Snapshots every 100 ms give the screen at each moment.
const kFromMs = 12500;
const kToMs = 14500;
const kSize = [640, 480];
const kKeys = 'space';

function makeClips(folder) {
  const snaps = path.join(folder, 'snap');
  const clips = {};
  for (const name of ['clip.mp4', 'clip.webm']) {
    const args = ['--headless', '--keys', kKeys, '--video', path.join(folder, name),
                  '--video-size', kSize.join('x'), '--video-from', `${kFromMs / 1000}s`,
                  '--video-to', `${kToMs / 1000}s`];
    if (name === 'clip.mp4') args.push('--snap', snaps, '--snap-on', 'every=100');
    const run = spawnSync(program, args, {cwd: b.nativeBuild, encoding: 'utf8'});
    assert.equal(run.status, 0, run.stderr);
    clips[name] = path.join(folder, name);
  }
  const index = fs.readFileSync(path.join(snaps, 'index.tsv'), 'utf8').trim().split('\n').slice(1);
  const every = new Map();
  for (const line of index) {
    const [file, , ms, why] = line.split('\t');
    if (why === 'every') every.set(Number(ms), readIndexedPng(fs.readFileSync(path.join(snaps, file))));
  }
  return {clips, every};
}

// How far a frame (RGBA, the video's size) is from a snapshot, each video pixel against the
// card pixel under its centre: the mean difference of a channel, and the share of pixels
// some channel of which is more than 64 off.
function frameError(rgba, width, height, snap) {
  let sum = 0;
  let far = 0;
  for (let y = 0; y < height; y++) {
    const sy = Math.floor((2 * y + 1) * snap.height / (2 * height));
    for (let x = 0; x < width; x++) {
      const sx = Math.floor((2 * x + 1) * snap.width / (2 * width));
      const want = snap.palette[snap.pixels[sy * snap.width + sx]];
      let worst = 0;
      for (let c = 0; c < 3; c++) {
        const d = Math.abs(rgba[(y * width + x) * 4 + c] - want[c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 64) far++;
    }
  }
  return {mean: sum / (3 * width * height), far: far / (width * height)};
}

describe('videos in Chromium', {skip: !haveVideo && 'the native build has no video module'}, () => {
  let folder;
  let made;
  let server;
  let browser;
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-video-'));
    made = makeClips(folder);
    fs.writeFileSync(path.join(folder, 'index.html'),
                     '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>clips</title>');
    server = await b.serve(folder);
    browser = await b.launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    fs.rmSync(folder, {recursive: true, force: true});
  });

  for (const [name, type] of [['clip.mp4', 'video/mp4; codecs="avc1.640028, mp4a.40.2"'],
                               ['clip.webm', 'video/webm; codecs="vp9, opus"']]) {
    test(`${name} plays to its end, lasts the clip and shows the snapshot of its moment`,
         async () => {
      const page = await b.open(browser, server.url);
      const seen = await page.evaluate(async (name, type, times, width, height) => {
        const video = document.createElement('video');
        video.muted = true;
        document.body.append(video);
        const event = (what) => new Promise((done, fail) => {
          video.addEventListener(what, done, {once: true});
          video.addEventListener('error', () => fail(new Error(`${name}: ${video.error?.message}`)),
                                 {once: true});
        });
        // A blob is seekable whatever the server says of ranges.
        const blob = await (await fetch(name)).blob();
        video.src = URL.createObjectURL(blob);
        await event('loadedmetadata');
        const out = {canPlay: video.canPlayType(type), duration: video.duration,
                     size: [video.videoWidth, video.videoHeight], frames: []};
        const played = event('ended');
        await video.play();
        await played;
        out.endedAt = video.currentTime;
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext('2d', {willReadFrequently: true});
        for (const t of times) {
          const seeked = event('seeked');
          video.currentTime = t;
          await seeked;
          context.drawImage(video, 0, 0, width, height);
          const data = context.getImageData(0, 0, width, height).data;
          let binary = '';
          for (let i = 0; i < data.length; i += 8192) {
            binary += String.fromCharCode(...data.subarray(i, i + 8192));
          }
          out.frames.push(btoa(binary));
        }
        return out;
      }, name, type, [0.3 + 1 / 120, 1.6 + 1 / 120], kSize[0], kSize[1]);
      assert.equal(seen.canPlay, 'probably');
      assert.deepEqual(seen.size, kSize);
      // Two seconds of frames at 60 a second: 120 frames, 2.000 s.
      assert.ok(Math.abs(seen.duration - (kToMs - kFromMs) / 1000) < 0.02,
                `${name} lasts ${seen.duration} s`);
      assert.ok(Math.abs(seen.endedAt - seen.duration) < 0.05, `ended at ${seen.endedAt}`);

      // 0.3 s in: the title's attractor at 12.8 s; 1.6 s in: the menu at 14.1 s.
      const title = made.every.get(kFromMs + 300);
      const menu = made.every.get(kFromMs + 1600);
      assert.ok(title && menu, 'snapshots at both moments');
      const atTitle = Buffer.from(seen.frames[0], 'base64');
      const atMenu = Buffer.from(seen.frames[1], 'base64');
      const titleError = frameError(atTitle, kSize[0], kSize[1], title);
      const menuError = frameError(atMenu, kSize[0], kSize[1], menu);
      // The attractor's single dots and the small coloured text lose most (a mean of about 4
      // levels and 4 % of the pixels far off); each frame against the other moment's screen
      // is some 30 levels and a fifth of the pixels away.
      for (const [what, e] of [['title', titleError], ['menu', menuError]]) {
        assert.ok(e.mean < 8 && e.far < 0.08, `${name} at the ${what}: ${JSON.stringify(e)}`);
      }
      for (const [what, e] of [['menu frame against the title', frameError(atMenu, kSize[0], kSize[1], title)],
                               ['title frame against the menu', frameError(atTitle, kSize[0], kSize[1], menu)]]) {
        assert.ok(e.far > 0.15, `${name}: the ${what} is only ${JSON.stringify(e)} off`);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
