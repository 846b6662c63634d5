// What the page's tests share: the page served on 127.0.0.1, Debian's Chromium in headless mode
// (WebGL 2 in SwiftShader) driven through puppeteer-core, and waits on conditions, never sleeps.
// The build tells where things are: ICOSPHERE_PAGE_DIR (the page's folder), ICOSPHERE_NPM_DIR
// (where puppeteer-core is installed), ICOSPHERE_DESKTOP_VIEWER (the desktop program, optional).
'use strict';

const childProcess = require('child_process');
const {after, before} = require('node:test');
const fs = require('fs');
const os = require('os');
const path = require('path');

const png = require('./png');
const {serve} = require('../../app/web/serve');

const PAGE_DIR = process.env.ICOSPHERE_PAGE_DIR;
const NPM_DIR = process.env.ICOSPHERE_NPM_DIR;
const puppeteer = require(path.join(NPM_DIR, 'node_modules', 'puppeteer-core'));

// The lighter headless shell where it is installed, else Chromium itself in headless mode;
// ICOSPHERE_BROWSER names another program (a test gives one that does not exist).
const BROWSERS = process.env.ICOSPHERE_BROWSER
  ? [{executablePath: process.env.ICOSPHERE_BROWSER, headless: /headless-shell/.test(process.env.ICOSPHERE_BROWSER) ? 'shell' : true}]
  : [
    {executablePath: '/usr/lib/chromium/chromium-headless-shell', headless: 'shell'},
    {executablePath: '/usr/lib/chromium/chromium', headless: true},
  ];

const WAIT_MS = 60000;   // the longest any condition may take on a loaded machine
// A browser that has not started, or a page that has not drawn, by then never will: the file
// ends instead of waiting for every test's conditions in turn.
const START_MS = 20000;

// An error's reason in one line: the browser's own fatal line where it printed one (a missing
// sandbox, say), else the first line of the message.
function oneLine(error) {
  const lines = String(error && error.message || error).split('\n').map((l) => l.trim()).filter(Boolean);
  const fatal = lines.find((l) => /FATAL|No usable sandbox|error while loading/i.test(l));
  return (fatal || lines[0] || 'unknown error').replace(/^\[[^\]]*\]\s*/, '');
}

// Resolves once `condition()` gives a truthy value, polling; rejects with `what` after WAIT_MS.
async function waitFor(what, condition, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await condition();
    if (last) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// A screenshot's measures, as the desktop tests take them: rows top-down, RGBA.
class Picture {
  constructor({width, height, rgba}) {
    Object.assign(this, {width, height, rgba});
  }

  at(x, y) {
    const i = (y * this.width + x) * 4;
    return [this.rgba[i], this.rgba[i + 1], this.rgba[i + 2]];
  }

  isBlack(x, y, threshold = 8) {
    return this.at(x, y).every((c) => c <= threshold);
  }

  // The box {left, top, right, bottom} (inclusive) of the pixels of rows [from, to) for which
  // pick(x, y) holds; null when there are none.
  boxOf(pick, from = 0, to = this.height) {
    let box = null;
    for (let y = from; y < to; ++y) {
      for (let x = 0; x < this.width; ++x) {
        if (!pick(x, y)) continue;
        if (!box) box = {left: x, top: y, right: x, bottom: y};
        box.left = Math.min(box.left, x);
        box.right = Math.max(box.right, x);
        box.top = Math.min(box.top, y);
        box.bottom = Math.max(box.bottom, y);
      }
    }
    return box;
  }

  count(pick, from = 0, to = this.height) {
    let n = 0;
    for (let y = from; y < to; ++y) for (let x = 0; x < this.width; ++x) if (pick(x, y)) ++n;
    return n;
  }

  // Pixels that differ by more than `threshold` in some channel from the same place in `other`.
  differences(other, threshold = 8) {
    let n = 0;
    for (let i = 0; i < this.rgba.length; i += 4) {
      if ([0, 1, 2].some((c) => Math.abs(this.rgba[i + c] - other.rgba[i + c]) > threshold)) ++n;
    }
    return n;
  }
}

// The sphere: pixels that are not black, below the frame rate's line and above the instruction
// line (the text's rows are left out so that the box is the sphere's alone); `ratio` device
// pixels a CSS pixel.
const TEXT_ROWS = 24;
function sphereBox(picture, ratio = 1) {
  return picture.boxOf((x, y) => !picture.isBlack(x, y), TEXT_ROWS * ratio, picture.height - TEXT_ROWS * ratio);
}

// One browser for a test file; each test opens its own page in a fresh context.
class Browser {
  // The browser of a test file, started before its tests and stopped after them, whatever
  // happened: a start that fails closes what it opened and fails every test with its reason.
  static forFile() {
    const browser = new Browser();
    before(() => browser.start());
    after(() => browser.stop());
    return browser;
  }

  // A started browser outside the test runner (the benchmark).
  static async launch() {
    const browser = new Browser();
    await browser.start();
    return browser;
  }

  async start() {
    try {
      this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-web-'));
      try {
        this.server = await serve(PAGE_DIR);
      } catch (error) {
        throw new Error(`the page's server cannot listen on 127.0.0.1: ${oneLine(error)}`);
      }
      this.url = `http://127.0.0.1:${this.server.address().port}/`;
      const args = [
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
      ];
      if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
      const choice = process.env.ICOSPHERE_BROWSER ? BROWSERS[0] : BROWSERS.find((b) => fs.existsSync(b.executablePath));
      if (!choice) {
        throw new Error(`Chromium is not installed (${BROWSERS.map((b) => b.executablePath).join(' or ')}; ` +
                        'Debian: chromium-headless-shell or chromium)');
      }
      try {
        this.browser = await puppeteer.launch({...choice, userDataDir: this.profile, args, timeout: START_MS,
                                               protocolTimeout: WAIT_MS});
      } catch (error) {
        throw new Error(`${choice.executablePath} could not start: ${oneLine(error)}`);
      }
    } catch (error) {
      await this.stop();
      this.failure = error.message;
      console.error(`web tests: ${error.message}`);
      throw error;
    }
  }

  // Closes whatever start() opened, each part even when another fails.
  async stop() {
    const browser = this.browser, server = this.server;
    this.browser = this.server = null;
    try {
      if (browser) await browser.close().catch(() => browser.process() && browser.process().kill('SIGKILL'));
    } finally {
      if (server) {
        await new Promise((resolve) => {
          server.close(resolve);
          server.closeAllConnections();
        });
      }
      if (this.profile) fs.rmSync(this.profile, {recursive: true, force: true});
      this.profile = null;
    }
  }

  // A page of `width` x `height` CSS pixels showing the viewer with `query` ("?level=5"), once
  // its first frame is drawn. Its console lines collect in page.lines.
  async open(query = '', {width = 500, height = 560, deviceScaleFactor = 1} = {}) {
    if (!this.browser) throw new Error(this.failure || 'the browser is not running');
    // A page that once failed to draw fails the rest of the file at once, with the same reason.
    if (this.failure) throw new Error(this.failure);
    const context = await this.browser.createBrowserContext();
    const page = await context.newPage();
    const session = new Session(context, page);
    try {
      await page.setViewport({width, height, deviceScaleFactor});
      await page.goto(this.url + query, {timeout: START_MS});
      await session.waitForFirstFrame();
    } catch (error) {
      this.failure = `the page never drew: ${oneLine(error)}`;
      console.error(`web tests: ${this.failure}`);
      await session.close().catch(() => {});
      throw new Error(this.failure);
    }
    return session;
  }

  // A page whose requests for which hold(request) is true wait until session.release(): what the
  // page does before the viewer runs. Resolves once the page's own script runs.
  async openHeld(hold, {width = 500, height = 560} = {}) {
    if (!this.browser) throw new Error(this.failure || 'the browser is not running');
    const context = await this.browser.createBrowserContext();
    const page = await context.newPage();
    const session = new Session(context, page);
    const held = [];
    await page.setRequestInterception(true);
    page.on('request', (request) => (hold(request) && session.holding ? held.push(request) : request.continue()));
    session.holding = true;
    session.release = async () => {
      session.holding = false;
      for (const request of held.splice(0)) await request.continue();
    };
    await page.setViewport({width, height});
    await page.goto(this.url + '?size=500x500', {waitUntil: 'domcontentloaded'});
    await waitFor('the page\'s script', () => page.evaluate(() => !!window.icosphere));
    return session;
  }

  // Opens a page as open() does, waits for the sphere, runs run(session, picture) with that first
  // picture, and closes the page whatever happens.
  async withPage(query, run, viewport = {}) {
    const session = await this.open(query, viewport);
    try {
      const start = await session.waitForPicture('the sphere', (q) => sphereBox(q));
      await run(session, start);
    } finally {
      await session.close();
    }
  }

}

// One page of the viewer and what a user does with it.
class Session {
  constructor(context, page) {
    Object.assign(this, {context, page});
    this.lines = [];
    this.errors = [];
    page.on('console', (message) => this.lines.push(message.text()));
    page.on('pageerror', (error) => this.errors.push(error.message));
  }

  frames() {
    return this.page.evaluate(() => (window.icosphere ? window.icosphere.frames : 0));
  }

  async waitForFrames(count) {
    await waitFor(`${count} frames`, async () => (await this.frames()) >= count);
  }

  // The first frame, or the reason it will not come: an error in the page, the page's own line
  // saying the viewer cannot start, or nothing drawn within START_MS.
  async waitForFirstFrame() {
    await waitFor('the first frame', async () => {
      if (this.errors.length) throw new Error(this.errors[0]);
      const frames = await this.frames();
      if (frames > 0) return true;
      const stop = await this.text('#messages');
      if (/could not start/.test(stop)) throw new Error(stop);
      return false;
    }, START_MS);
  }

  // Resolves once two more frames than now are drawn: what came before is on the canvas.
  async settle() {
    await this.waitForFrames((await this.frames()) + 2);
  }

  async waitForLine(pattern) {
    return waitFor(`a console line matching ${pattern}`, () => this.lines.find((l) => pattern.test(l)));
  }

  // The element's text; '' while there is none (a kind of message not shown yet).
  text(selector) {
    return this.page.$eval(selector, (e) => e.textContent).catch(() => '');
  }

  // The page's line of one kind of message (options, picture, download or stop) once it matches.
  async waitForMessage(kind, pattern) {
    return this.waitForText(`#messages [data-kind="${kind}"]`, pattern);
  }

  async waitForText(selector, pattern) {
    return waitFor(`${selector} to match ${pattern}`, async () => {
      const t = await this.text(selector);
      return pattern.test(t) && t;
    });
  }

  // The canvas as the page shows it, in device pixels.
  async canvasPicture() {
    const canvas = await this.page.$('#canvas');
    return new Picture(png.decode(await canvas.screenshot({type: 'png'})));
  }

  // The first canvas picture, from frames drawn after this call, for which accept(picture) holds.
  async waitForPicture(what, accept) {
    await this.settle();
    let last;
    return waitFor(what, async () => {
      last = await this.canvasPicture();
      return accept(last) && last;
    });
  }

  async press(key) {
    await this.page.keyboard.press(key);
    await this.settle();
  }

  // A drag on the canvas from (x, y) by (dx, dy) CSS pixels in `steps` moves, with `button`.
  async drag(x, y, dx, dy, {button = 'left', steps = 10} = {}) {
    const box = await (await this.page.$('#canvas')).boundingBox();
    const mouse = this.page.mouse;
    await mouse.move(box.x + x, box.y + y);
    await mouse.down({button});
    await mouse.move(box.x + x + dx, box.y + y + dy, {steps});
    await mouse.up({button});
    await this.settle();
  }

  // Touch points as the screen sends them (CDP), in CSS pixels of the canvas: `steps` moves of
  // every finger from its `from` to its `to`, between touching and lifting.
  async touch(fingers, steps = 10) {
    const box = await (await this.page.$('#canvas')).boundingBox();
    const cdp = await this.page.createCDPSession();
    const at = (t) => fingers.map((f, id) => ({x: box.x + f.from[0] + (f.to[0] - f.from[0]) * t,
                                                y: box.y + f.from[1] + (f.to[1] - f.from[1]) * t, id}));
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: at(0)});
    for (let i = 1; i <= steps; ++i) await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: at(i / steps)});
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await cdp.detach();
    await this.settle();
  }

  // A tap of one finger at (x, y) of the canvas.
  async tap(x, y) {
    await this.touch([{from: [x, y], to: [x, y]}], 0);
  }

  // Chooses the file at `file` through the page's file chooser.
  async choose(file) {
    const input = await this.page.$('#picture');
    await input.uploadFile(file);
  }

  // Drops `bytes` as a file named `name` onto the canvas.
  async drop(name, bytes, type = '') {
    await this.page.evaluate((fileName, data, mime) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], fileName, {type: mime}));
      const canvas = document.getElementById('canvas');
      for (const kind of ['dragenter', 'dragover', 'drop']) {
        canvas.dispatchEvent(new DragEvent(kind, {dataTransfer: transfer, bubbles: true, cancelable: true}));
      }
    }, name, Array.from(bytes), type);
  }

  // Files the page downloads go to a fresh folder; returns it.
  async catchDownloads() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-download-'));
    this.downloads = folder;
    const cdp = await this.page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder, browserContextId: this.context.id});
    return folder;
  }

  async close() {
    await this.context.close();
    if (this.downloads) fs.rmSync(this.downloads, {recursive: true, force: true});
  }
}

// Runs a desktop program on a private Xvfb display (the X server picks a free one) in `cwd`;
// resolves to its standard output, rejects with its output when it fails or outlasts WAIT_MS.
function runUnderXvfb(program, args, cwd) {
  const xvfb = childProcess.spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '640x640x24', '-nolisten', 'tcp'],
                                  {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  return new Promise((resolve, reject) => {
    let display = '';
    const fail = (error) => {
      xvfb.kill('SIGTERM');
      reject(error);
    };
    xvfb.on('error', fail);
    xvfb.on('exit', (code) => {
      if (!display.includes('\n')) reject(new Error(`Xvfb ended (${code}) before it gave a display`));
    });
    xvfb.stdio[3].on('data', (chunk) => {
      display += chunk;
      if (!display.includes('\n')) return;
      const env = {...process.env, DISPLAY: `:${display.trim()}`};
      childProcess.execFile(program, args, {cwd, env, timeout: WAIT_MS}, (error, stdout, stderr) => {
        xvfb.kill('SIGTERM');
        if (error) reject(new Error(`${program}: ${error.message}\n${stdout}\n${stderr}`));
        else resolve(stdout);
      });
    });
  });
}

module.exports = {Browser, Picture, png, runUnderXvfb, sphereBox, waitFor, TEXT_ROWS};
