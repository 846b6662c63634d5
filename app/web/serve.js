// Serves the page's folder on 127.0.0.1, compressed as the browser accepts (brotli, else gzip),
// for `scripts/run --web`, the page's tests and its benchmark.
// Usage: node serve.js FOLDER [PORT]   (port 0 or none: a free one; prints "Serving http://...")
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.bmp': 'image/bmp',
  '.jpg': 'image/jpeg',
};

// Each file compressed once, when the server starts or on its first request after it changed on
// disk: brotli at its best takes seconds for the page's 600 KB of WebAssembly.
const cache = new Map();
const ENCODINGS = ['br', 'gzip'];

// The bytes as sent with the encoding ('br', 'gzip' or 'identity'), each at its best.
function compress(raw, encoding) {
  if (encoding === 'br') return zlib.brotliCompressSync(raw, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11}});
  return encoding === 'gzip' ? zlib.gzipSync(raw, {level: 9}) : raw;
}

function compressed(file, encoding) {
  const stat = fs.statSync(file);
  const key = `${file}\n${encoding}`;
  const hit = cache.get(key);
  if (hit && hit.mtimeMs === stat.mtimeMs && hit.size === stat.size) return hit.bytes;
  const bytes = compress(fs.readFileSync(file), encoding);
  cache.set(key, {mtimeMs: stat.mtimeMs, size: stat.size, bytes});
  return bytes;
}

// The file of the folder a request names, or null for anything outside it or not a file.
function fileFor(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  try {
    return fs.statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

// Starts serving `folder`; resolves to the server once it listens (server.address().port).
function serve(folder, port = 0) {
  const root = path.resolve(folder);
  for (const name of fs.readdirSync(root)) {
    const file = path.join(root, name);
    if (fs.statSync(file).isFile()) for (const encoding of ENCODINGS) compressed(file, encoding);
  }
  const server = http.createServer((request, response) => {
    const file = request.method === 'GET' || request.method === 'HEAD' ? fileFor(root, request.url) : null;
    if (!file) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('Not found\n');
      return;
    }
    const accepted = String(request.headers['accept-encoding'] || '');
    const encoding = /\bbr\b/.test(accepted) ? 'br' : /\bgzip\b/.test(accepted) ? 'gzip' : 'identity';
    const body = compressed(file, encoding);
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    if (encoding !== 'identity') headers['Content-Encoding'] = encoding;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {compress, serve};

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node serve.js FOLDER [PORT]   (FOLDER holds index.html)');
    process.exit(2);
  }
  serve(folder, Number(port || 0)).then((server) => {
    console.log(`Serving http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  }, (error) => {
    console.error(`serve.js: ${error.message}`);
    process.exit(1);
  });
}
