// The page's figures, each beside its floor measured in the same run, in fresh browser processes:
// page load to first frame (floor: a page that makes a WebGL 2 context and clears it once), frame
// time at levels 3 and 6 on SwiftShader (floor: a frame that only clears; beside the desktop
// viewer's on llvmpipe at the same size), and the page's size on disk and over the wire.
// Usage: node bench/web_bench.js BUILD_WEB [DESKTOP_ICOSPHERE] [RUNS]
//   BUILD_WEB: the emcmake build folder (page/ and npm/ in it); DESKTOP_ICOSPHERE: build/main/app/icosphere
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const [buildWeb, desktopArgument, runsText] = process.argv.slice(2);
const desktop = desktopArgument && path.resolve(desktopArgument);
if (!buildWeb) {
  console.error('usage: node bench/web_bench.js BUILD_WEB [DESKTOP_ICOSPHERE] [RUNS]');
  process.exit(2);
}
process.env.ICOSPHERE_PAGE_DIR = path.resolve(buildWeb, 'page');
process.env.ICOSPHERE_NPM_DIR = path.resolve(buildWeb, 'npm');
const {Browser, runUnderXvfb} = require('../tests/web/support');
const {compress} = require('../app/web/serve');

const RUNS = Number(runsText || 5);
const SIZE = 500;
const FRAMES = 60;

// The floor of the first frame: what any WebGL 2 page pays before its first picture.
const FLOOR_PAGE = `<!doctype html><canvas id="canvas" width="${SIZE}" height="${SIZE}"></canvas><script>
const gl = document.getElementById('canvas').getContext('webgl2');
requestAnimationFrame(() => { gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.finish();
  window.Module = {page: {frames: 1, firstFrameAt: performance.now()}}; });
</script>`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(values) {
  return `median ${median(values).toFixed(2)}, max ${Math.max(...values).toFixed(2)}`;
}

// Milliseconds from the navigation's start to the first frame drawn, in a fresh browser.
async function firstFrame(url) {
  const browser = await Browser.launch();
  try {
    const context = await browser.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: SIZE, height: SIZE + 60});
    await page.goto(browser.url + url);
    await page.waitForFunction(() => window.Module && Module.page && Module.page.frames > 0, {timeout: 60000});
    return await page.evaluate(() => Module.page.firstFrameAt);
  } finally {
    await browser.stop();
  }
}

// Average milliseconds of a frame at `level` (each one finished by the GPU), and of the floor.
async function frameTimes(level) {
  const browser = await Browser.launch();
  try {
    const session = await browser.open(`?size=${SIZE}x${SIZE}&level=${level}`);
    const times = await session.page.evaluate((frames) => Module.page.timeFrames(frames), FRAMES);
    await session.close();
    return times;
  } finally {
    await browser.stop();
  }
}

// The desktop viewer's average frame on llvmpipe: --screenshot keeps its window hidden, and a
// hidden window's frames are not paced to a monitor.
async function desktopFrameTime(level) {
  const runDir = path.join(path.dirname(path.dirname(desktop)), 'run');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-bench-'));
  try {
    const stdout = await runUnderXvfb(desktop, ['--size', `${SIZE}x${SIZE}`, '--level', String(level),
                                                '--frames', String(FRAMES * 5), '--screenshot', path.join(folder, 'last.png')], runDir);
    const match = /Average frame time: ([\d.]+) ms/.exec(stdout);
    if (!match) throw new Error(stdout);
    return Number(match[1]);
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// Each file of the page as it lies on disk and as serve.js sends it with either encoding.
function sizes() {
  const page = process.env.ICOSPHERE_PAGE_DIR;
  return fs.readdirSync(page).map((name) => {
    const raw = fs.readFileSync(path.join(page, name));
    return {name, bytes: raw.length, gzip: compress(raw, 'gzip').length, brotli: compress(raw, 'br').length};
  });
}

// Bytes the browser received for the page (headers and bodies), served by app/web/serve.js.
async function overTheWire() {
  const browser = await Browser.launch();
  try {
    const context = await browser.browser.createBrowserContext();
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
    let total = 0;
    const encodings = new Set();
    cdp.on('Network.responseReceived', (e) => {
      const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      encodings.add(`${e.response.url.split('/').pop() || 'index.html'}: ${headers['content-encoding'] || 'identity'}`);
    });
    cdp.on('Network.loadingFinished', (e) => { total += e.encodedDataLength; });
    await page.goto(browser.url);
    await page.waitForFunction(() => window.Module && Module.page && Module.page.frames > 0, {timeout: 60000});
    return {total, encodings: [...encodings]};
  } finally {
    await browser.stop();
  }
}

(async () => {
  console.log(`load average: ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}; ${RUNS} fresh browsers per figure`);

  const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-floor-'));
  fs.writeFileSync(path.join(floorDir, 'floor.html'), FLOOR_PAGE);
  fs.symlinkSync(path.join(floorDir, 'floor.html'), path.join(process.env.ICOSPHERE_PAGE_DIR, 'bench-floor.html'));
  try {
    const page = [], floor = [];
    for (let i = 0; i < RUNS; ++i) {
      page.push(await firstFrame(''));
      floor.push(await firstFrame('bench-floor.html'));
    }
    console.log(`first frame after navigation, ms: page ${summary(page)}; floor (WebGL 2 clear) ${summary(floor)}`);
  } finally {
    fs.unlinkSync(path.join(process.env.ICOSPHERE_PAGE_DIR, 'bench-floor.html'));
    fs.rmSync(floorDir, {recursive: true, force: true});
  }

  for (const level of [3, 6]) {
    const frame = [], clear = [], host = [];
    for (let i = 0; i < RUNS; ++i) {
      const t = await frameTimes(level);
      frame.push(t.frame);
      clear.push(t.clear);
      if (desktop) host.push(await desktopFrameTime(level));
    }
    let line = `level ${level} frame at ${SIZE}x${SIZE}, ms: SwiftShader ${summary(frame)}; floor (clear only) ${summary(clear)}`;
    if (desktop) line += `; desktop on llvmpipe ${summary(host)}`;
    console.log(line);
  }

  const rows = sizes();
  for (const r of rows) console.log(`${r.name}: ${r.bytes} bytes, gzip ${r.gzip}, brotli ${r.brotli}`);
  const sum = (key) => rows.reduce((s, r) => s + r[key], 0);
  console.log(`all files: ${sum('bytes')} bytes, gzip ${sum('gzip')}, brotli ${sum('brotli')}`);
  const wire = await overTheWire();
  console.log(`over the wire (serve.js, ${wire.encodings.join(', ')}): ${wire.total} bytes`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
