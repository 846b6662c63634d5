// The user's own pictures on the sphere (chosen in the page or dropped on the canvas), pictures
// that fail, and S's PNG download.
'use strict';

const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {Browser, Picture, png, sphereBox, waitFor, TEXT_ROWS} = require('./support');

const BMPSUITE = path.join(__dirname, '..', 'data', 'bmpsuite', 'g');

const browser = Browser.forFile();

// A picture of one colour, w x h, as PNG bytes.
function plainPng(w, h, [r, g, b]) {
  const rgba = Buffer.alloc(w * h * 4);
  for (let i = 0; i < w * h; ++i) rgba.set([r, g, b, 255], i * 4);
  return png.encode(w, h, rgba);
}

// A 24-bit bottom-up BMP of one colour, w x h.
function plainBmp(w, h, [r, g, b]) {
  const row = Math.ceil((w * 3) / 4) * 4;
  const file = Buffer.alloc(54 + row * h);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(w, 18);
  file.writeInt32LE(h, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  file.writeUInt32LE(row * h, 34);
  for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) file.set([b, g, r], 54 + y * row + x * 3);
  return file;
}

// The share of the sphere's lit pixels for which accept([r, g, b]) holds; 0 when fewer than
// `fewest` are lit (a texture that samples black leaves only the highlight).
function litShare(p, accept, fewest = 1) {
  let lit = 0, accepted = 0;
  for (let y = TEXT_ROWS; y < p.height - TEXT_ROWS; ++y) {
    for (let x = 0; x < p.width; ++x) {
      const c = p.at(x, y);
      if (Math.max(...c) < 40) continue;
      ++lit;
      if (accept(c)) ++accepted;
    }
  }
  return lit >= fewest ? accepted / lit : 0;
}

// The share of lit pixels whose strongest channel is `channel` by a clear margin.
function share(p, channel) {
  return litShare(p, (c) => [0, 1, 2].every((i) => i === channel || c[channel] > c[i] + 30));
}

// The share of lit pixels whose channels lie within 12 of each other, of a sphere lit broadly.
function greyShare(p) {
  return litShare(p, (c) => Math.max(...c) - Math.min(...c) <= 12, 30000);
}

describe('pictures', () => {
  test('a PNG chosen in the page and a BMP dropped on the sphere become its texture', () =>
    browser.withPage('?size=500x500', async (session) => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-picture-'));
      try {
        const file = path.join(folder, 'red.png');
        fs.writeFileSync(file, plainPng(64, 32, [255, 0, 0]));
        await session.choose(file);
        await session.waitForText('#message', /^red\.png: on the sphere\.$/);
        await session.waitForPicture('a red sphere', (q) => share(q, 0) > 0.9);

        await session.drop('blue.bmp', plainBmp(30, 20, [0, 0, 255]));
        await session.waitForText('#message', /^blue\.bmp: on the sphere\.$/);
        await session.waitForPicture('a blue sphere', (q) => share(q, 2) > 0.9);

        // BMPs of the suite the desktop reads: 8-bit palettes, one run-length coded. A grey one
        // stays grey where textures have no swizzle: its one channel is widened to all three.
        await session.drop('pal8rle.bmp', fs.readFileSync(path.join(BMPSUITE, 'pal8rle.bmp')));
        await session.waitForText('#message', /^pal8rle\.bmp: on the sphere\.$/);
        await session.drop('pal8gs.bmp', fs.readFileSync(path.join(BMPSUITE, 'pal8gs.bmp')));
        await session.waitForText('#message', /^pal8gs\.bmp: on the sphere\.$/);
        await session.waitForPicture('a grey sphere', (q) => share(q, 2) < 0.01 && greyShare(q) > 0.95);
      } finally {
        fs.rmSync(folder, {recursive: true, force: true});
      }
    }));

  test('a picture that fails says why and the sphere keeps its texture', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const truncatedBmp = plainBmp(30, 20, [0, 0, 255]).subarray(0, 200);
      const pngHead = plainPng(8, 8, [0, 255, 0]);
      const cases = [
        {name: 'notes.txt', bytes: Buffer.from('not a picture\n'), reason: /^notes\.txt: not a PNG, JPEG or BMP file; the sphere keeps its texture\.$/},
        {name: 'broken.png', bytes: Buffer.concat([pngHead.subarray(0, 16), Buffer.alloc(64, 7)]), reason: /^broken\.png: the browser cannot decode this PNG file/},
        {name: 'broken.jpg', bytes: Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]), reason: /^broken\.jpg: the browser cannot decode this JPEG file/},
        {name: 'short.bmp', bytes: truncatedBmp, reason: /^short\.bmp: .*trunc/i},
        {name: 'empty.bmp', bytes: Buffer.from('BM'), reason: /^empty\.bmp: ./},
      ];
      for (const c of cases) {
        await session.drop(c.name, c.bytes);
        const message = await session.waitForText('#message', new RegExp(`^${c.name.replace('.', '\\.')}: (?!reading)`));
        assert.match(message, c.reason, c.name);
        const p = await session.waitForPicture(c.name, () => true);
        assert.ok(p.differences(start) < 200, `${c.name}: the sphere as it was`);
      }
      assert.deepEqual(session.errors, []);
    }));
});

describe('S', () => {
  test('downloads a PNG of the canvas', () =>
    browser.withPage('?size=500x500', async (session) => {
      const folder = await session.catchDownloads();
      await session.press('KeyS');
      const name = await waitFor('the download', () => fs.readdirSync(folder).find((f) => /^icosphere-\d{8}-\d{6}\.png$/.test(f)));
      await session.waitForText('#message', new RegExp(`^Saved ${name.replace('.', '\\.')}$`));
      const saved = new Picture(png.decode(fs.readFileSync(path.join(folder, name))));
      assert.equal(saved.width, 500);
      assert.equal(saved.height, 500);
      const shown = await session.canvasPicture();
      const a = sphereBox(saved), b = sphereBox(shown);
      assert.deepEqual(a, b, 'the sphere where the canvas shows it (not upside down)');
      assert.ok(saved.differences(shown, 8) < 3000, 'the same picture, but for the frame rate');
    }));
});
