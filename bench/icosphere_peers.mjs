// Other icosphere generators from npm, timed as black boxes for icosphere_bench: meshes made one
// after another in this fresh process; on standard output the nanoseconds of the first (compiled
// on the way) and the median of the REPEATS after it (module loading not counted).
// Usage: node icosphere_peers.mjs NPM_DIR icomesh|three LEVEL REPEATS
//        node icosphere_peers.mjs NPM_DIR three-frequency FREQUENCY REPEATS [--positions]
// three-frequency makes IcosahedronGeometry(1, FREQUENCY - 1); with --positions it writes the
// last mesh's positions to standard output instead, as little-endian float32, 9 a triangle.
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [dir, peer, levelText, repeatsText, output] = process.argv.slice(2);
const level = Number(levelText);
const repeats = Number(repeatsText);
// Packages are found in NPM_DIR/node_modules, where scripts/common.sh installs them.
const require = createRequire(resolve(dir, 'package.json'));
const load = async (name) => import(pathToFileURL(require.resolve(name)).href);

let make;
if (peer === 'icomesh') {
    // With its texture coordinates (an equirectangular map, the seam's vertices doubled), as our
    // smooth mesh carries its net's.
    const icomesh = (await load('icomesh')).default;
    make = () => icomesh(level, true);
} else if (peer === 'three' || peer === 'three-frequency') {
    // Detail d cuts each edge of the icosahedron into d + 1: 20 (d + 1)^2 triangles, as level n has
    // for d = 2^n - 1 and frequency ν for d = ν - 1; with normals and texture coordinates.
    // Its module build, the entry an import of 'three' resolves to.
    const url = pathToFileURL(resolve(dir, 'node_modules/three/build/three.module.js')).href;
    const { IcosahedronGeometry } = await import(url);
    const detail = peer === 'three' ? (1 << level) - 1 : level - 1;
    make = () => new IcosahedronGeometry(1, detail);
} else {
    console.error(`unknown peer ${peer}`);
    process.exit(2);
}
if (output === '--positions') {
    const positions = make().getAttribute('position').array;
    process.stdout.write(Buffer.from(positions.buffer, positions.byteOffset, positions.byteLength));
    process.exit(0);
}
const times = [];
for (let i = 0; i <= repeats; ++i) {
    const start = process.hrtime.bigint();
    const mesh = make();
    const stop = process.hrtime.bigint();
    if (!mesh) process.exit(1);
    times.push(stop - start);
}
const later = times.slice(1).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
console.log(`${times[0]} ${later.length ? later[later.length >> 1] : times[0]}`);
