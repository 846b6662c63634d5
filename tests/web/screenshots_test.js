// S in the page: every press is a download of its own under a name of its own.
'use strict';

const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const {Browser, Picture, png, waitFor} = require('./support');

const browser = Browser.forFile();

describe('screenshots', () => {
  test('five presses of S a few milliseconds apart give five downloads with five names', () =>
    browser.withPage('?size=500x500', async (session) => {
      const folder = await session.catchDownloads();
      for (let i = 0; i < 5; ++i) {
        await session.page.keyboard.press('KeyS');
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      const pattern = /^icosphere-\d{8}-\d{6}(-\d+)?\.png$/;
      const names = await waitFor('five downloads', () => {
        const done = fs.readdirSync(folder).filter((f) => pattern.test(f));
        return done.length >= 5 && done;
      });
      assert.equal(names.length, 5, names.join(' '));
      for (const name of names) {
        const saved = new Picture(png.decode(fs.readFileSync(path.join(folder, name))));
        assert.equal(saved.width, 500, name);
      }
      const message = await session.text('#message');
      for (const name of names) assert.ok(message.split('\n').includes(`Saved ${name}`), message);
    }));
});
