// The page at start: the console's summary, the sphere and the text on the canvas, the size it
// follows, the options of its address, and the desktop viewer's picture of the same options.
'use strict';

const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {Browser, Picture, png, runUnderXvfb, sphereBox, TEXT_ROWS} = require('./support');

// The sphere's share of the height seen from `distance` radii with the 40-degree field of view.
function silhouetteFraction(distance) {
  return Math.tan(Math.asin(1 / distance)) / Math.tan((20 * Math.PI) / 180);
}

const browser = Browser.forFile();

describe('start-up', () => {
  test('the console shows the desktop viewer\'s summary, window and versions, in that order', async () => {
    const session = await browser.open('?size=500x500');
    try {
      await session.waitForLine(/^GLSL Version: /);
      const lines = session.lines;
      const expected = [
        '===== Icosphere =====', '        Radius: 1', '   Subdivision: 3', '    Smoothness: false',
        'Triangle Count: 1280', '   Index Count: 3840', '  Vertex Count: 3840',
        '  Normal Count: 3840', 'TexCoord Count: 3840',
        'GLFW window is created: 500x500 (Framebuffer: 500x500)',
      ];
      const at = lines.indexOf(expected[0]);
      assert.notEqual(at, -1, lines.join('\n'));
      assert.deepEqual(lines.slice(at, at + expected.length), expected);
      assert.match(lines[at + expected.length], /^OpenGL Version: OpenGL ES 3\.0 \(WebGL 2\.0/);
      assert.match(lines[at + expected.length + 1], /^GLSL Version: .*GLSL ES 3\.00/);
      assert.deepEqual(lines.filter((l) => /Log =====|ERROR|WebGL:/.test(l)), [], 'no shader log, no GL error');
      assert.deepEqual(session.errors, []);
      assert.equal(await session.text('#state'), 'level 3, 1280 triangles, flat, filled');
    } finally {
      await session.close();
    }
  });

  test('the textured sphere spans 71 % of the canvas, centred, under the frame rate and above the instruction line', async () => {
    const session = await browser.open('?size=500x500');
    try {
      const p = await session.waitForPicture('the sphere', (q) => sphereBox(q));
      assert.equal(p.width, 500);
      assert.equal(p.height, 500);
      const b = sphereBox(p);
      const fraction = silhouetteFraction(4);
      assert.ok(Math.abs((b.bottom - b.top + 1) / 500 - fraction) < 0.02, JSON.stringify(b));
      assert.ok(Math.abs((b.right - b.left + 1) / 500 - fraction) < 0.02, JSON.stringify(b));
      assert.ok(Math.abs((b.left + b.right + 1) / 2 - 250) <= 2 && Math.abs((b.top + b.bottom + 1) / 2 - 250) <= 2);
      // Coloured faces, not grey: the template is on the sphere.
      const coloured = p.count((x, y) => {
        const [r, g, bl] = p.at(x, y);
        return Math.max(r, g, bl) - Math.min(r, g, bl) > 40;
      }, TEXT_ROWS, 500 - TEXT_ROWS);
      assert.ok(coloured > 30000, `${coloured} coloured pixels`);

      // The page's own instruction line, white from the left edge along the bottom, 32 glyphs of 10
      // pixels (it fits a 360-pixel phone); yellow at the top right.
      const white = p.boxOf((x, y) => p.at(x, y).every((c) => c > 200), 500 - TEXT_ROWS, 500);
      assert.ok(white && white.left <= 3 && white.right > 300 && white.right < 322, JSON.stringify(white));
      const yellow = p.boxOf((x, y) => {
        const [r, g, bl] = p.at(x, y);
        return r > 200 && g > 200 && bl < 60;
      }, 0, TEXT_ROWS);
      assert.ok(yellow && yellow.right >= 490 && yellow.left > 380, JSON.stringify(yellow));
    } finally {
      await session.close();
    }
  });

  test('the canvas follows the page\'s size and device pixel ratio, and the projection follows it', async () => {
    const cases = [
      {name: 'wide page', width: 800, height: 460, ratio: 1},
      {name: 'device pixel ratio 2', width: 400, height: 400, ratio: 2},
    ];
    for (const c of cases) {
      const session = await browser.open('', {width: c.width, height: c.height, deviceScaleFactor: c.ratio});
      try {
        const [cssWidth, cssHeight, pixelWidth, pixelHeight] = await session.page.$eval('#canvas',
          (canvas) => [canvas.clientWidth, canvas.clientHeight, canvas.width, canvas.height]);
        assert.equal(cssWidth, c.width, c.name);
        assert.equal(pixelWidth, c.width * c.ratio, c.name);
        assert.equal(pixelHeight, cssHeight * c.ratio, c.name);
        if (c.ratio !== 1) {
          await session.waitForLine(new RegExp(`^Framebuffer resized: ${pixelWidth}x${pixelHeight} \\(Window: ${cssWidth}x${cssHeight}\\)$`));
        }
        const p = await session.waitForPicture(c.name, (q) => q.width === pixelWidth && sphereBox(q, c.ratio));
        const b = sphereBox(p, c.ratio);
        const height = b.bottom - b.top + 1, width = b.right - b.left + 1;
        assert.ok(Math.abs(height / pixelHeight - silhouetteFraction(4)) < 0.02, `${c.name}: ${JSON.stringify(b)}`);
        assert.ok(Math.abs(width - height) <= 3 * c.ratio, `${c.name}: round, ${JSON.stringify(b)}`);
        assert.ok(Math.abs((b.left + b.right + 1) / 2 - pixelWidth / 2) <= 2 * c.ratio, c.name);
        // The text keeps its size in CSS pixels: the instruction line is 32 glyphs of 10 of them.
        const white = p.boxOf((x, y) => p.at(x, y).every((v) => v > 200), pixelHeight - TEXT_ROWS * c.ratio, pixelHeight);
        assert.ok(white.right > 300 * c.ratio && white.right < 322 * c.ratio, `${c.name}: ${JSON.stringify(white)}`);
      } finally {
        await session.close();
      }
    }
  });
});

describe('portrait', () => {
  test('on a tall phone-sized page the whole sphere is inside the canvas: the field of view is the width\'s', async () => {
    const session = await browser.open('', {width: 390, height: 760, deviceScaleFactor: 2});
    try {
      const [cssWidth, cssHeight] = await session.page.$eval('#canvas', (c) => [c.clientWidth, c.clientHeight]);
      assert.ok(cssHeight > cssWidth, `${cssWidth} x ${cssHeight}`);
      const p = await session.waitForPicture('the sphere', (q) => q.width === cssWidth * 2 && sphereBox(q, 2));
      const b = sphereBox(p, 2);
      assert.ok(b.left > 10 && b.right < p.width - 10, `inside the canvas: ${JSON.stringify(b)}`);
      assert.ok(Math.abs((b.right - b.left + 1) / p.width - silhouetteFraction(4)) < 0.02, JSON.stringify(b));
      assert.ok(Math.abs((b.right - b.left) - (b.bottom - b.top)) <= 6, `round: ${JSON.stringify(b)}`);
      assert.ok(Math.abs((b.top + b.bottom + 1) / 2 - p.height / 2) <= 4, `centred: ${JSON.stringify(b)}`);
    } finally {
      await session.close();
    }
  });
});

describe('options in the address', () => {
  test('the desktop\'s names and rules set the start', async () => {
    const session = await browser.open('?level=5&smooth&mapping=equirect&radius=1e0');
    try {
      await session.waitForLine(/^    Smoothness: true$/);
      assert.ok(session.lines.includes('   Subdivision: 5'));
      assert.equal(await session.text('#state'), 'level 5, 20480 triangles, smooth, filled');
      assert.equal(await session.text('#messages'), '');
    } finally {
      await session.close();
    }
  });

  // The page makes its context before the viewer runs, with the viewer's attributes unless msaa asks
  // for others: the viewer's must hold either way.
  test('msaa=N gives an antialiased context, and none without it; each with a stencil', async () => {
    for (const [query, antialias] of [['?size=200x200', false], ['?size=200x200&msaa=4', true]]) {
      const session = await browser.open(query);
      try {
        const attributes = await session.page.evaluate(() => document.getElementById('canvas').getContext('webgl2').getContextAttributes());
        assert.equal(attributes.antialias, antialias, query);
        assert.equal(attributes.stencil, true, query);
        assert.equal(await session.text('#messages'), '', query);
      } finally {
        await session.close();
      }
    }
  });

  test('frequency=N starts the sphere of that frequency, and the summaries say so', async () => {
    const session = await browser.open('?frequency=9');
    try {
      await session.waitForLine(/^     Frequency: 9$/);
      assert.ok(session.lines.includes('Triangle Count: 1620'));
      assert.equal(await session.text('#state'), 'frequency 9, 1620 triangles, flat, filled');
      assert.equal(await session.text('#messages'), '');
    } finally {
      await session.close();
    }
  });

  test('a bad or repeated option is said in plain words with the address\'s names; the others still count', async () => {
    const flat = 'level 3, 1280 triangles, flat, filled';
    const cases = [
      {query: '?level=9&smooth', line: /^level=9 is not 0 to 8; level 3 is used\.$/, state: 'level 3, 1280 triangles, smooth, filled'},
      {query: '?level=%2B3', line: /^level=\+3 is not 0 to 8; level 3 is used\.$/, state: flat},
      {query: '?radius=0x1p1&level=2', line: /^radius=0x1p1 is not a number from 1e-15 to 1e\+15; radius 1 is used\.$/, state: 'level 2, 320 triangles, flat, filled'},
      {query: '?mapping=mercator', line: /^mapping=mercator is not net or equirect; mapping net is used\.$/, state: flat},
      {query: '?smooth=yes', line: /^smooth=yes is not given alone \(smooth, without a value\); flat shading is used\.$/, state: flat},
      {query: '?colour=red', line: /^colour is not an option of the page, which takes level, frequency, smooth, radius, mapping, size, msaa; it is ignored\.$/, state: flat},
      {query: '?texture=world.jpg', line: /^texture is not an option of the page: choose a picture or drop it on the sphere\.$/, state: flat},
      {query: '?version', line: /^version is not an option of the page: this is icosphere \d+\.\d+\.\d+\.$/, state: flat},
      // Once the parser's: an empty name dropped every option, and a repeated one all of them.
      {query: '?=&level=5', line: /^an option without a name \(=\) is ignored\.$/, state: 'level 5, 20480 triangles, flat, filled'},
      {query: '?level=5&smooth&level=2', line: /^level is given 2 times; the last, level=2, counts\.$/, state: 'level 2, 320 triangles, smooth, filled'},
      {query: '?level=9&colour=red&smooth', line: /^colour is not .*; it is ignored\. level=9 is not 0 to 8; level 3 is used\.$/, state: 'level 3, 1280 triangles, smooth, filled'},
    ];
    for (const c of cases) {
      const session = await browser.open(c.query);
      try {
        const lines = await session.page.$$eval('#messages p', (ps) => ps.map((p) => p.textContent));
        assert.equal(lines.length, 1, `${c.query}: ${lines.join('\n')}`);
        assert.match(lines[0], c.line, c.query);
        assert.equal(await session.text('#state'), c.state, c.query);
        assert.ok(sphereBox(await session.canvasPicture()), `${c.query}: the sphere is drawn all the same`);
      } finally {
        await session.close();
      }
    }
  });
});

// The desktop viewer's --screenshot of the same options, run from its build's run folder.
async function desktopScreenshot(viewer, args, file) {
  const runDir = path.join(path.dirname(path.dirname(viewer)), 'run');
  await runUnderXvfb(viewer, [...args, '--screenshot', file], runDir);
  return new Picture(png.decode(fs.readFileSync(file)));
}

describe('the same picture as the desktop viewer', () => {
  const viewer = process.env.ICOSPHERE_DESKTOP_VIEWER;
  const cases = [
    {name: 'the start', query: '?size=500x500', args: []},
    {name: 'smooth, level 5, equirect', query: '?size=500x500&smooth&level=5&mapping=equirect',
     args: ['--smooth', '--level', '5', '--mapping', 'equirect']},
  ];
  for (const c of cases) {
    test(c.name, {skip: !viewer && 'ICOSPHERE_DESKTOP_VIEWER is not set'}, async () => {
      const session = await browser.open(c.query);
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-desktop-'));
      try {
        const desktop = await desktopScreenshot(viewer, c.args, path.join(folder, 'desktop.png'));
        const page = await session.waitForPicture('the sphere', (q) => sphereBox(q));
        assert.equal(page.width, desktop.width);
        assert.equal(page.height, desktop.height);
        // The same box to a pixel; SwiftShader and llvmpipe may round an edge pixel apart.
        const a = sphereBox(page), b = sphereBox(desktop);
        for (const side of ['left', 'top', 'right', 'bottom']) {
          assert.ok(Math.abs(a[side] - b[side]) <= 1, `${side}: page ${JSON.stringify(a)}, desktop ${JSON.stringify(b)}`);
        }
        // Colours inside the sphere: each channel within 24 of the desktop's at 99 % of the pixels
        // (texture filtering and the highlight's rounding differ slightly between the two).
        let inside = 0, close = 0, total = 0;
        for (let y = b.top + 3; y <= b.bottom - 3; ++y) {
          for (let x = b.left + 3; x <= b.right - 3; ++x) {
            const dx = (x + 0.5 - (b.left + b.right + 1) / 2) / ((b.right - b.left + 1) / 2);
            const dy = (y + 0.5 - (b.top + b.bottom + 1) / 2) / ((b.bottom - b.top + 1) / 2);
            if (dx * dx + dy * dy > 0.9) continue;
            ++inside;
            const p = page.at(x, y), q = desktop.at(x, y);
            const worst = Math.max(...[0, 1, 2].map((i) => Math.abs(p[i] - q[i])));
            total += worst;
            if (worst <= 24) ++close;
          }
        }
        assert.ok(close / inside >= 0.99, `${close} of ${inside} pixels within 24`);
        assert.ok(total / inside <= 3, `mean largest difference ${total / inside}`);
      } finally {
        await session.close();
        fs.rmSync(folder, {recursive: true, force: true});
      }
    });
  }
});
