// The frame rate the page shows: "0.0 FPS" at first, a measured figure within a few seconds.
'use strict';

const {describe, test} = require('node:test');
const assert = require('node:assert/strict');

const {Browser, waitFor, TEXT_ROWS} = require('./support');

const browser = Browser.forFile();

// The yellow figure's pixels in the top rows, as a string of 0 and 1.
function yellowMask(p) {
  let mask = '';
  for (let y = 0; y < TEXT_ROWS; ++y) {
    for (let x = 0; x < p.width; ++x) {
      const [r, g, b] = p.at(x, y);
      mask += r > 200 && g > 200 && b < 60 ? '1' : '0';
    }
  }
  return mask;
}

describe('frame rate', () => {
  test('the figure changes from "0.0 FPS" to a measured rate within a few seconds, on the canvas too', async () => {
    const session = await browser.open('?size=500x500');
    try {
      const figure = () => session.page.evaluate(() => Module.frameRate);
      const first = await session.waitForPicture('the first figure', (q) => yellowMask(q).includes('1'));
      assert.equal(await figure(), '0.0 FPS');
      const measured = await waitFor('a measured frame rate',
        async () => { const f = await figure(); return f !== '0.0 FPS' && f; }, 5000);
      assert.match(measured, /^[1-9]\d*\.\d FPS$|^0\.[1-9] FPS$/);
      const initial = yellowMask(first);
      await session.waitForPicture('the measured figure on the canvas', (q) => yellowMask(q) !== initial);
    } finally {
      await session.close();
    }
  });
});
