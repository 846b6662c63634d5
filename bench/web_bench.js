// The page's figures, each beside its floor and the three.js page a user would write instead,
// measured in the same run, in fresh browser processes: navigation to the first frame with the
// texture on the sphere (floor: a page that makes a WebGL 2 context and clears it once), the
// longest gap between frames while an 8000 x 8000 photo becomes the texture, frame time at
// levels 3 and 6 on SwiftShader (floor: a frame that only clears; beside the desktop viewer's on
// llvmpipe at the same size), and the bytes on disk and over the wire. The first frame and the
// bytes over the wire each have a target: their lines end "met", or "TIME MISSED" / "SIZE MISSED".
// The three.js page: three's IcosahedronGeometry with as many triangles as level 3, a lit
// textured material with the same 2048 x 1024 net picture, OrbitControls with damping, the same
// 500 x 500 canvas, bundled and minified by esbuild from the npm packages (scripts/common.sh's
// install_web_bench_peers puts both, pinned, in BUILD_WEB/npm).
// Usage: [taskset -c CPUS] node bench/web_bench.js BUILD_WEB [DESKTOP_ICOSPHERE] [RUNS]
//   BUILD_WEB: the emcmake build folder (page/ and npm/ in it); DESKTOP_ICOSPHERE: build/main/app/icosphere
'use strict';

const childProcess = require('child_process');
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
// The page's targets: its first textured frame no later than the three.js page's (medians), and
// every byte it fetches, over the wire, under this and under the three.js page's without its
// texture.
const WIRE_TARGET_BYTES = 115000;

// The floor of the first frame: what any WebGL 2 page pays before its first picture.
const FLOOR_PAGE = `<!doctype html><canvas id="canvas" width="${SIZE}" height="${SIZE}"></canvas><script>
const gl = document.getElementById('canvas').getContext('webgl2');
requestAnimationFrame(() => { gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.finish();
  window.icosphere = {frames: 1, firstFrameAt: performance.now()}; });
</script>`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(values) {
  return `median ${median(values).toFixed(2)}, max ${Math.max(...values).toFixed(2)}`;
}

// The three.js page's script, before esbuild bundles it.
const THREE_ENTRY = `import * as THREE from 'three';
import {OrbitControls} from 'three/examples/jsm/controls/OrbitControls.js';
const canvas = document.getElementById('canvas');
const renderer = new THREE.WebGLRenderer({canvas});
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(${SIZE}, ${SIZE}, false);
const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(40, 1, 0.1, 100);
camera.position.set(0, 0, 4);
const controls = new OrbitControls(camera, canvas);
controls.enableDamping = true;
scene.add(new THREE.AmbientLight(0xffffff, 0.4));
const light = new THREE.DirectionalLight(0xffffff, 2);
light.position.set(0, 0, 1);
scene.add(light);
const material = new THREE.MeshPhongMaterial({flatShading: true});
scene.add(new THREE.Mesh(new THREE.IcosahedronGeometry(1, 7), material));
const outside = window.icosphere = {frames: 0, firstFrameAt: 0};
const loader = new THREE.TextureLoader();
let textured = false;
outside.load = (url) => new Promise((resolve, reject) => loader.load(url, (texture) => {
  texture.colorSpace = THREE.SRGBColorSpace;
  material.map = texture;
  material.needsUpdate = true;
  textured = true;
  resolve();
}, undefined, reject));
outside.load('template.png');
renderer.setAnimationLoop(() => {
  controls.update();
  renderer.render(scene, camera);
  if (textured && outside.frames++ === 0) outside.firstFrameAt = performance.now();
});
`;
const THREE_HTML = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>three.js</title>
<link rel="icon" href="data:,"></head><body style="margin:0;background:#000">
<canvas id="canvas" style="width:${SIZE}px;height:${SIZE}px"></canvas><script src="three.js"></script></body></html>`;

// The bench's own files in `folder`, served under bench/: the floor page, the three.js page and
// its texture (the desktop build's template as PNG), and the 8000 x 8000 photo.
function makeBenchFiles(folder) {
  fs.writeFileSync(path.join(folder, 'floor.html'), FLOOR_PAGE);
  const npm = process.env.ICOSPHERE_NPM_DIR;
  const entry = path.join(folder, 'three-entry.js');
  fs.writeFileSync(entry, THREE_ENTRY);
  childProcess.execFileSync(path.join(npm, 'node_modules', '.bin', 'esbuild'),
                            [entry, '--bundle', '--minify', '--format=iife', `--outfile=${path.join(folder, 'three.js')}`],
                            {env: {...process.env, NODE_PATH: path.join(npm, 'node_modules')}, stdio: ['ignore', 'ignore', 'inherit']});
  fs.unlinkSync(entry);
  fs.writeFileSync(path.join(folder, 'three.html'), THREE_HTML);
  const template = path.join(path.dirname(path.dirname(desktop)), 'run', 'icosahedron_template1.bmp');
  childProcess.execFileSync('convert-im6.q16', [template, path.join(folder, 'template.png')]);
  // A photo's worth of pixels, as a camera's JPEG: smooth colour with fine noise.
  childProcess.execFileSync('convert-im6.q16', ['-size', '8000x8000', 'gradient:#c04020-#2060c0',
                                                '-attenuate', '0.3', '+noise', 'Uniform', '-quality', '90',
                                                path.join(folder, 'photo.jpg')]);
}

// The longest gap between two frames of the page, in milliseconds, while `load()` (run in the
// page) puts the 8000 x 8000 photo on the sphere, until two frames after it is there.
async function longestGapWhileLoading(page, load) {
  await page.evaluate(() => {
    const gaps = window.benchGaps = {longest: 0, last: performance.now(), on: true};
    const step = () => {
      const now = performance.now();
      gaps.longest = Math.max(gaps.longest, now - gaps.last);
      gaps.last = now;
      if (gaps.on) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  await page.evaluate(load);
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
    window.benchGaps.on = false;
    resolve(window.benchGaps.longest);
  }))));
}

// Ours: the photo dropped on the canvas as a user drops a file, until the page says it is on.
async function loadPhotoInOurs() {
  const bytes = await (await fetch('bench/photo.jpg')).blob();
  const transfer = new DataTransfer();
  transfer.items.add(new File([bytes], 'photo.jpg', {type: 'image/jpeg'}));
  const canvas = document.getElementById('canvas');
  canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  await new Promise((resolve, reject) => {
    const check = () => {
      const line = document.querySelector('#messages [data-kind="picture"]');
      const text = line ? line.textContent : '';
      if (/on the sphere/.test(text)) resolve();
      else if (/keeps its texture/.test(text)) reject(new Error(text));
      else requestAnimationFrame(check);
    };
    check();
  });
}

// three.js: the photo as its texture, loaded as its TextureLoader loads any.
function loadPhotoInThree() {
  return window.icosphere.load('photo.jpg');
}

// Runs use(page) on `url` in a fresh browser, once the page has drawn its first frame.
async function withFreshPage(url, use) {
  const browser = await Browser.launch();
  try {
    const context = await browser.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: SIZE, height: SIZE + 160});
    await page.goto(browser.url + url);
    await page.waitForFunction(() => window.icosphere && window.icosphere.frames > 0, {timeout: 60000});
    return await use(page);
  } finally {
    await browser.stop();
  }
}

function photoGap(url, load) {
  return withFreshPage(url, (page) => longestGapWhileLoading(page, load));
}

// Milliseconds from the navigation's start to the first frame drawn, in a fresh browser.
function firstFrame(url) {
  return withFreshPage(url, (page) => page.evaluate(() => window.icosphere.firstFrameAt));
}

// Average milliseconds of a frame at `level` (each one finished by the GPU), and of the floor.
async function frameTimes(level) {
  const browser = await Browser.launch();
  try {
    const session = await browser.open(`?size=${SIZE}x${SIZE}&level=${level}`);
    const times = await session.page.evaluate((frames) => window.icosphere.timeFrames(frames), FRAMES);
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
  return fs.readdirSync(page).filter((name) => fs.statSync(path.join(page, name)).isFile()).map((name) => {
    const raw = fs.readFileSync(path.join(page, name));
    return {name, bytes: raw.length, gzip: compress(raw, 'gzip').length, brotli: compress(raw, 'br').length};
  });
}

// Bytes the browser received for a page (headers and bodies), served by app/web/serve.js: all of
// them, and without the files `apart` names (a texture the page downloads).
async function overTheWire(url = '', apart = /$^/) {
  const browser = await Browser.launch();
  try {
    const context = await browser.browser.createBrowserContext();
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
    let total = 0, without = 0;
    const encodings = new Set();
    const names = new Map();
    cdp.on('Network.responseReceived', (e) => {
      const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      const name = e.response.url.split('/').pop() || 'index.html';
      names.set(e.requestId, name);
      encodings.add(`${name}: ${headers['content-encoding'] || 'identity'}`);
    });
    cdp.on('Network.loadingFinished', (e) => {
      total += e.encodedDataLength;
      if (!apart.test(names.get(e.requestId) || '')) without += e.encodedDataLength;
    });
    await page.goto(browser.url + url);
    await page.waitForFunction(() => window.icosphere && window.icosphere.frames > 0, {timeout: 60000});
    return {total, without, encodings: [...encodings]};
  } finally {
    await browser.stop();
  }
}

(async () => {
  const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  // The cores taskset gave this process, and with it the browsers it starts.
  const allowed = /^Cpus_allowed_list:\s*(\S+)/m.exec(fs.readFileSync('/proc/self/status', 'utf8'));
  console.log(`load average: ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}; ${cores} of the machine's ` +
              `${os.cpus().length} cores (taskset: ${allowed ? allowed[1] : 'not known'}); ${RUNS} fresh browsers per figure`);
  if (!desktop) throw new Error('DESKTOP_ICOSPHERE is needed: its build folder has the template the three.js page loads');

  const pageDir = process.env.ICOSPHERE_PAGE_DIR;
  const benchDir = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-bench-'));
  fs.symlinkSync(benchDir, path.join(pageDir, 'bench'));
  try {
    makeBenchFiles(benchDir);
    const ours = [], three = [], floor = [];
    for (let i = 0; i < RUNS; ++i) {
      ours.push(await firstFrame(`?size=${SIZE}x${SIZE}`));
      three.push(await firstFrame('bench/three.html'));
      floor.push(await firstFrame('bench/floor.html'));
    }
    console.log(`first textured frame after navigation, ms: page ${summary(ours)}; three.js ${summary(three)}; ` +
                `floor (WebGL 2 clear) ${summary(floor)}`);
    console.log(`first frame, page no later than three.js (medians): ` +
                `${median(ours) <= median(three) ? 'met' : 'TIME MISSED'}`);

    const oursGap = [], threeGap = [];
    for (let i = 0; i < RUNS; ++i) {
      oursGap.push(await photoGap(`?size=${SIZE}x${SIZE}`, loadPhotoInOurs));
      threeGap.push(await photoGap('bench/three.html', loadPhotoInThree));
    }
    console.log(`longest frame gap while an 8000x8000 JPEG becomes the texture, ms: page ${summary(oursGap)}; ` +
                `three.js ${summary(threeGap)}`);

    const wire = await overTheWire(`?size=${SIZE}x${SIZE}`);
    const threeWire = await overTheWire('bench/three.html', /^template\.png$/);
    console.log(`over the wire (serve.js, ${wire.encodings.join(', ')}): page ${wire.total} bytes; ` +
                `three.js ${threeWire.without} bytes, ${threeWire.total} with its texture (${threeWire.encodings.join(', ')})`);
    console.log(`over the wire, page under ${WIRE_TARGET_BYTES} bytes and under three.js without its texture: ` +
                `${wire.total < WIRE_TARGET_BYTES && wire.total < threeWire.without ? 'met' : 'SIZE MISSED'}`);
  } finally {
    fs.unlinkSync(path.join(pageDir, 'bench'));
    fs.rmSync(benchDir, {recursive: true, force: true});
  }

  for (const level of [3, 6]) {
    const frame = [], clear = [], host = [];
    for (let i = 0; i < RUNS; ++i) {
      const t = await frameTimes(level);
      frame.push(t.frame);
      clear.push(t.clear);
      host.push(await desktopFrameTime(level));
    }
    console.log(`level ${level} frame at ${SIZE}x${SIZE}, ms: SwiftShader ${summary(frame)}; floor (clear only) ` +
                `${summary(clear)}; desktop on llvmpipe ${summary(host)}`);
  }

  const rows = sizes();
  for (const r of rows) console.log(`${r.name}: ${r.bytes} bytes, gzip ${r.gzip}, brotli ${r.brotli}`);
  const sum = (key) => rows.reduce((total, r) => total + r[key], 0);
  console.log(`all files: ${sum('bytes')} bytes, gzip ${sum('gzip')}, brotli ${sum('brotli')}`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
