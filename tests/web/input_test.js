// The page driven as a user drives it: the keys of the desktop viewer, drags, and Escape.
'use strict';

const {describe, test} = require('node:test');
const assert = require('node:assert/strict');

const {Browser, sphereBox, TEXT_ROWS} = require('./support');

const browser = Browser.forFile();

// Lit pixels between the text rows.
function lit(p) {
  return p.count((x, y) => !p.isBlack(x, y), TEXT_ROWS, p.height - TEXT_ROWS);
}

// Lit pixels inside a disc of `share` of the sphere box's radius.
function litInside(p, box, share) {
  let inside = 0, on = 0;
  const cx = (box.left + box.right + 1) / 2, cy = (box.top + box.bottom + 1) / 2;
  const rx = (box.right - box.left + 1) / 2, ry = (box.bottom - box.top + 1) / 2;
  for (let y = box.top; y <= box.bottom; ++y) {
    for (let x = box.left; x <= box.right; ++x) {
      const dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy > share * share) continue;
      ++inside;
      if (!p.isBlack(x, y)) ++on;
    }
  }
  return on / inside;
}


describe('keys', () => {
  test('SPACE steps the levels 4, 5, 6, 0, 1, 2, 3; the page reports the triangles and the picture changes', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const counts = [[4, 5120], [5, 20480], [6, 81920], [0, 20], [1, 80], [2, 320], [3, 1280]];
      let previous = start;
      for (const [level, triangles] of counts) {
        await session.press('Space');
        await session.waitForText('#state', new RegExp(`^level ${level}, ${triangles} triangles,`));
        // Finer levels change the flat shading only a little: a few pixels, but some.
        const p = await session.waitForPicture(`level ${level}`, (q) => q.differences(previous, 2) > 20);
        previous = p;
      }
      assert.ok(previous.differences(start) < 200, 'level 3 again: the start picture');
      await session.page.keyboard.down('Space');   // held: one step, the repeats are ignored
      await session.page.keyboard.down('Space');
      await session.page.keyboard.up('Space');
      await session.settle();
      assert.match(await session.text('#state'), /^level 4, 5120 triangles,/);
    }));

  test('] and [ step the frequency by one from the level\'s, SPACE goes on with the levels', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const steps = [['BracketRight', 'frequency 9, 1620'], ['BracketLeft', 'frequency 8, 1280'],
                     ['BracketLeft', 'frequency 7, 980'], ['Space', 'level 3, 1280']];
      for (const [key, state] of steps) {
        await session.press(key);
        await session.waitForText('#state', new RegExp(`^${state} triangles,`));
      }
      await session.waitForPicture('level 3 again', (q) => q.differences(start) < 200);
    }));

  test('D cycles wireframe, points and fill; the back shows in wireframe and points', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const box = sphereBox(start);
      await session.press('KeyD');
      await session.waitForText('#state', /wireframe$/);
      const wire = await session.waitForPicture('the wireframe', (q) => lit(q) < lit(start) * 0.7);
      // Lines everywhere, also where the filled sphere's back would be hidden: no gap is wide.
      assert.ok(litInside(wire, box, 0.9) > 0.2 && litInside(wire, box, 0.9) < 0.8, 'lines and gaps');
      await session.press('KeyD');
      await session.waitForText('#state', /points$/);
      const points = await session.waitForPicture('the points', (q) => lit(q) < lit(wire) / 3);
      assert.ok(lit(points) > 500, 'the vertices are drawn');
      await session.press('KeyD');
      await session.waitForText('#state', /filled$/);
      await session.waitForPicture('the filled sphere again', (q) => q.differences(start) < 200);
    }));

  test('F turns smooth shading on and off, T the texture, R resets the camera, H shows and hides the keys', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      await session.press('KeyF');
      await session.waitForText('#state', /^level 3, 1280 triangles, smooth, filled$/);
      const smooth = await session.waitForPicture('smooth shading', (q) => q.differences(start) > 2000);
      assert.ok(Math.abs(sphereBox(smooth).bottom - sphereBox(start).bottom) <= 1, 'the same sphere');
      await session.press('KeyF');
      await session.waitForText('#state', /flat, filled$/);
      await session.waitForPicture('flat again', (q) => q.differences(start) < 200);

      await session.press('KeyT');
      await session.waitForText('#state', /no texture$/);
      const grey = await session.waitForPicture('no texture', (q) => q.differences(start) > 2000);
      const coloured = grey.count((x, y) => {
        const [r, g, b] = grey.at(x, y);
        return Math.max(r, g, b) - Math.min(r, g, b) > 40;
      }, TEXT_ROWS, grey.height - TEXT_ROWS);
      assert.ok(coloured < 50, `${coloured} coloured pixels without the texture`);
      await session.press('KeyT');
      await session.waitForPicture('the texture again', (q) => q.differences(start) < 200);

      await session.drag(200, 250, 60, 0);
      await session.drag(250, 250, 0, -10, {button: 'right'});
      await session.waitForPicture('turned and farther', (q) => q.differences(start) > 20000);
      await session.press('KeyR');
      await session.waitForPicture('the start view again', (q) => q.differences(start) < 200);

      await session.press('KeyH');
      const cyan = (q) => q.count((x, y) => {
        const [r, g, b] = q.at(x, y);
        return r > 100 && r < 160 && g > 200 && b > 200;
      });
      const help = await session.waitForPicture('the list of keys', (q) => cyan(q) > 300);
      await session.press('KeyH');
      await session.waitForPicture('no list', (q) => cyan(q) === 0 && q.differences(start) < 200);
      assert.ok(cyan(help) > 300);
    }));

  test('Escape stops the loop and says so on the page; nothing is drawn after it', () =>
    browser.withPage('?size=500x500', async (session) => {
      await session.page.keyboard.press('Escape');
      await session.waitForText('#message', /stopped \(Escape\)/);
      await session.waitForLine(/^Terminate program$/);
      const frames = await session.frames();
      // Two of the browser's own frames later the viewer has drawn none.
      await session.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.equal(await session.frames(), frames);
      await session.page.keyboard.press('Space');
      assert.match(await session.text('#state'), /^level 3,/, 'keys do nothing any more');
      assert.deepEqual(session.errors, []);
      assert.ok(await session.page.$eval('#picture', (input) => input.disabled));
    }));
});

describe('mouse', () => {
  test('a right drag up moves the camera away, down back; a left drag turns the sphere', () =>
    browser.withPage('?size=500x500', async (session, start) => {
      const fraction = (d) => Math.tan(Math.asin(1 / d)) / Math.tan((20 * Math.PI) / 180);
      // Ten pixels up: the distance grows by 10 x 0.2, from 4 to 6.
      await session.drag(250, 250, 0, -10, {button: 'right'});
      const far = await session.waitForPicture('farther', (q) => q.differences(start) > 5000);
      const b = sphereBox(far);
      assert.ok(Math.abs((b.bottom - b.top + 1) / 500 - fraction(6)) < 0.01, JSON.stringify(b));
      // Back to 4; horizontal motion does not zoom.
      await session.drag(240, 300, 10, 10, {button: 'right'});
      await session.waitForPicture('the start again', (q) => q.differences(start) < 500);

      // 60 pixels to the right turn the view by 60 degrees: the same silhouette, other faces.
      await session.drag(200, 250, 60, 0);
      const turned = await session.waitForPicture('turned', (q) => q.differences(start) > 20000);
      const t = sphereBox(turned), s = sphereBox(start);
      assert.ok(Math.abs((t.bottom - t.top) - (s.bottom - s.top)) <= 2);
      // A drag that leaves the canvas goes on until the button is released.
      const box = await (await session.page.$('#canvas')).boundingBox();
      await session.page.mouse.move(box.x + 400, box.y + 250);
      await session.page.mouse.down();
      await session.page.mouse.move(box.x + 700, box.y + 250, {steps: 5});
      await session.page.mouse.up();
      await session.page.mouse.move(box.x + 100, box.y + 250, {steps: 5});
      await session.waitForPicture('turned on', (q) => q.differences(turned) > 20000);
    }, {width: 800}));
});
