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
function plainPng(w, h, [r, g, b], alpha = 255) {
  const rgba = Buffer.alloc(w * h * 4);
  for (let i = 0; i < w * h; ++i) rgba.set([r, g, b, alpha], i * 4);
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

// Runs use(file) with `bytes` in a file named `name` of a fresh folder, removed afterwards.
async function withPictureFile(name, bytes, use) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-picture-'));
  try {
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    await use(file);
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

describe('pictures', () => {
  test('a PNG chosen in the page and a BMP dropped on the sphere become its texture', () =>
    browser.withPage('?size=500x500', (session) => withPictureFile('red.png', plainPng(64, 32, [255, 0, 0]), async (file) => {
        await session.choose(file);
        await session.waitForMessage('picture', /^red\.png: on the sphere\.$/);
        await session.waitForPicture('a red sphere', (q) => share(q, 0) > 0.9);

        await session.drop('blue.bmp', plainBmp(30, 20, [0, 0, 255]));
        await session.waitForMessage('picture', /^blue\.bmp: on the sphere\.$/);
        await session.waitForPicture('a blue sphere', (q) => share(q, 2) > 0.9);

        // BMPs of the suite the desktop reads: 8-bit palettes, one run-length coded. A grey one
        // stays grey where textures have no swizzle: its one channel is widened to all three.
        await session.drop('pal8rle.bmp', fs.readFileSync(path.join(BMPSUITE, 'pal8rle.bmp')));
        await session.waitForMessage('picture', /^pal8rle\.bmp: on the sphere\.$/);
        await session.drop('pal8gs.bmp', fs.readFileSync(path.join(BMPSUITE, 'pal8gs.bmp')));
        await session.waitForMessage('picture', /^pal8gs\.bmp: on the sphere\.$/);
        await session.waitForPicture('a grey sphere', (q) => share(q, 2) < 0.01 && greyShare(q) > 0.95);
    })));

  test('a picture that fails says why and the sphere keeps its texture', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const truncatedBmp = plainBmp(30, 20, [0, 0, 255]).subarray(0, 200);
      const pngHead = plainPng(8, 8, [0, 255, 0]);
      const cases = [
        {name: 'notes.txt', bytes: Buffer.from('not a picture\n'), reason: /^notes\.txt: not a PNG, JPEG or BMP file; the sphere keeps its texture\.$/},
        {name: 'broken.png', bytes: Buffer.concat([pngHead.subarray(0, 33), Buffer.alloc(64, 7)]), reason: /^broken\.png: the browser cannot decode this PNG file/},
        {name: 'broken.jpg', bytes: Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]), reason: /^broken\.jpg: the browser cannot decode this JPEG file/},
        {name: 'short.bmp', bytes: truncatedBmp, reason: /^short\.bmp: .*trunc/i},
        {name: 'empty.bmp', bytes: Buffer.from('BM'), reason: /^empty\.bmp: ./},
      ];
      for (const c of cases) {
        await session.drop(c.name, c.bytes);
        const message = await session.waitForMessage('picture', new RegExp(`^${c.name.replace('.', '\\.')}: (?!reading)`));
        assert.match(message, c.reason, c.name);
        const p = await session.waitForPicture(c.name, () => true);
        assert.ok(p.differences(start) < 200, `${c.name}: the sphere as it was`);
      }
      assert.deepEqual(session.errors, []);
    }));
});

describe('pictures as people give them', () => {
  test('a transparent red PNG makes the sphere red: its pixels keep their colour, as on the desktop', () =>
    browser.withPage('?size=500x500', async (session) => {
      await session.drop('clear-red.png', plainPng(64, 32, [255, 0, 0], 0));
      await session.waitForMessage('picture', /^clear-red\.png: on the sphere\.$/);
      await session.waitForPicture('a red sphere', (q) => share(q, 0) > 0.9);
    }));

  test('two pictures too large in a row are refused from their headers; the page goes on answering keys', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const small = plainPng(8, 8, [0, 255, 0]);
      for (const side of [22900, 23000]) {
        const name = `huge-${side}.png`;
        await session.drop(name, png.resized(small, side, side));
        await session.waitForMessage('picture', new RegExp(`^${name.replace('.', '\\.')}: ${side} x ${side} pixels is too large ` +
                                                           '\\(pictures up to 16384 x 8192 pixels\\); the sphere keeps its texture\\.$'));
      }
      await session.press('Space');
      await session.waitForText('#state', /^level 4,/);
      await session.press('Space');
      await session.press('Space');
      await session.press('Space');
      await session.press('Space');
      await session.press('Space');
      await session.press('Space');
      await session.waitForPicture('the sphere as it was', (q) => q.differences(start) < 200);
      assert.deepEqual(session.errors, []);
    }));

  test('the real file chooser gives the sphere its picture, and the keys go to the sphere after it', () =>
    browser.withPage('?size=500x500', (session) => withPictureFile('blue.png', plainPng(16, 8, [0, 0, 255]), async (file) => {
        const [chooser] = await Promise.all([session.page.waitForFileChooser(), session.page.click('#chooser')]);
        await chooser.accept([file]);
        await session.waitForMessage('picture', /^blue\.png: on the sphere\.$/);
        await session.press('Space');
        await session.waitForText('#state', /^level 4,/);
        await session.waitForPicture('a blue sphere', (q) => share(q, 2) > 0.9);
    })));

  test('a picture chosen while the viewer still loads goes on the sphere once it runs', () =>
    withPictureFile('red.png', plainPng(16, 8, [255, 0, 0]), async (file) => {
    const session = await browser.openHeld((request) => request.url().endsWith('.wasm'));
    try {
      await session.choose(file);
      await session.waitForMessage('picture', /^red\.png: waiting for the viewer to start\.$/);
      await session.release();
      await session.waitForFrames(1);
      await session.waitForMessage('picture', /^red\.png: on the sphere\.$/);
      await session.waitForPicture('a red sphere', (q) => share(q, 0) > 0.9);
    } finally {
      await session.close();
    }
  }));
});

describe('S', () => {
  test('downloads a PNG of the canvas', () =>
    browser.withPage('?size=500x500', async (session) => {
      const folder = await session.catchDownloads();
      await session.press('KeyS');
      const name = await waitFor('the download', () => fs.readdirSync(folder).find((f) => /^icosphere-\d{8}-\d{6}\.png$/.test(f)));
      await session.waitForMessage('download', new RegExp(`^Saved ${name.replace('.', '\\.')}$`));
      const saved = new Picture(png.decode(fs.readFileSync(path.join(folder, name))));
      assert.equal(saved.width, 500);
      assert.equal(saved.height, 500);
      const shown = await session.canvasPicture();
      const a = sphereBox(saved), b = sphereBox(shown);
      assert.deepEqual(a, b, 'the sphere where the canvas shows it (not upside down)');
      assert.ok(saved.differences(shown, 8) < 3000, 'the same picture, but for the frame rate');
    }));
});
