// A small static server for build-web/: the right types (.wasm as application/wasm), brotli or gzip
// when the browser accepts it (as a web server would send the game), no caching of its own beyond
// revalidation, so a new build is seen at once. It hands out only the files the page ships (the list
// the service worker caches, shipped.js) and nothing else of the build tree; a malformed path gets
// 400, any other 404, and a connection that stays idle is closed. Each file is read and compressed
// once per version and answered from memory; a connection that pipelines more requests than it
// reads answers to is closed. `node web/serve.mjs DIR [PORT]
// [HOST]`; imported by the browser tests, which serve on 127.0.0.1 and a free port.
import http from 'node:http';
import vm from 'node:vm';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ttf': 'font/ttf', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};
const COMPRESS = new Set(['.html', '.js', '.wasm', '.data', '.ttf', '.json', '.webmanifest']);

// How long a connection may wait for a request's headers, for the whole request, and idle between
// requests, in ms.
const HEADERS_MS = 10000, REQUEST_MS = 30000, IDLE_MS = 20000;
// Requests one connection may have waiting for their answers (a browser sends one at a time).
const QUEUED_PER_CONNECTION = 8;

// The page's files, as URL paths, from shipped.js in the served directory (with the service worker
// and the two scripts it imports).
export function shippedPaths(root) {
  const sandbox = {self: {}};
  vm.runInNewContext(fs.readFileSync(path.join(root, 'shipped.js'), 'utf8'), sandbox, {timeout: 1000});
  const files = [...(sandbox.self.ZORVANE_FILES || []), 'sw.js', 'build-id.js', 'shipped.js'];
  return new Map(files.map((f) => {
    const p = '/' + f.replace(/^\.\//, '');
    return [p, path.join(root, p.endsWith('/') ? p + 'index.html' : p)];
  }));
}

// The request's path, decoded; null when it is malformed (bad escapes, control characters,
// backslashes, dot segments).
export function requestPath(url) {
  if (typeof url !== 'string' || !url.startsWith('/')) return null;
  const raw = url.split(/[?#]/, 1)[0];
  let p;
  try {
    p = decodeURIComponent(raw);
  } catch {
    return null;
  }
  if (/[\u0000-\u001f\u007f\\]/.test(p)) return null;
  if (p.split('/').some((seg) => seg === '..' || seg === '.')) return null;
  return p;
}

// What the server sends a browser that accepts it, best first. `make web` writes each shipped file's
// copies beside it (precompress(), FILE.br and FILE.gz); a copy missing or older than its file is made
// at first use instead.
const ENCODINGS = [
  {name: 'br', ext: '.br', make: promisify(zlib.brotliCompress),
   options: (data) => ({params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length}})},
  {name: 'gzip', ext: '.gz', make: promisify(zlib.gzip), options: () => ({level: 9})},
];

// The encoding of the answer to `acceptEncoding` for a file of extension `ext`; null: as it is.
export function encodingFor(acceptEncoding, ext) {
  if (!COMPRESS.has(ext)) return null;
  return ENCODINGS.find((e) => new RegExp(`\\b${e.name}\\b`).test(acceptEncoding || '')) || null;
}

// The file's copy in `encoding`: the one written beside it when it is as new as the file, else made now.
async function encodedCopy(file, encoding, data) {
  try {
    const [copy, original] = await Promise.all([fs.promises.stat(file + encoding.ext), fs.promises.stat(file)]);
    if (copy.mtimeMs >= original.mtimeMs) return await fs.promises.readFile(file + encoding.ext);
  } catch {
    // none beside it
  }
  return encoding.make(data, encoding.options(data));
}

// What the server sends of `file` to a browser that accepts `acceptEncoding`.
export async function sentCopy(file, acceptEncoding) {
  const data = await fs.promises.readFile(file);
  const encoding = encodingFor(acceptEncoding, path.extname(file));
  return encoding ? encodedCopy(file, encoding, data) : data;
}

// Writes the copies of every shipped file of the build in each encoding (at build time).
export async function precompress(root) {
  for (const file of new Set(shippedPaths(path.resolve(root)).values())) {
    if (!COMPRESS.has(path.extname(file)) || !fs.existsSync(file)) continue;
    const data = fs.readFileSync(file);
    for (const e of ENCODINGS) {
      const tmp = `${file}${e.ext}.tmp`;
      fs.writeFileSync(tmp, await e.make(data, e.options(data)));
      fs.renameSync(tmp, file + e.ext);
    }
  }
}

// The shipped files as they are sent, each read (and compressed) once per version, not per request:
// no request holds a file open, and a burst of first requests shares one copy being made.
function filesInMemory() {
  const copies = new Map();  // file -> {etag, raw: Promise<Buffer>, encoded: {name: Promise<Buffer>}}
  return {
    get(file, etag, encoding) {
      let c = copies.get(file);
      if (!c || c.etag !== etag) {
        c = {etag, raw: fs.promises.readFile(file), encoded: {}};
        // A failed read is tried again by the next request.
        c.raw.catch(() => { if (copies.get(file) === c) copies.delete(file); });
        copies.set(file, c);
      }
      if (!encoding) return c.raw;
      if (!c.encoded[encoding.name]) c.encoded[encoding.name] = c.raw.then((data) => encodedCopy(file, encoding, data));
      return c.encoded[encoding.name];
    },
  };
}

// `idleMs` shortens the idle bounds (tests).
export function serve(root, port = 8000, host = '0.0.0.0', {idleMs = IDLE_MS} = {}) {
  root = path.resolve(root);
  let shipped;
  try {
    shipped = shippedPaths(root);
  } catch (e) {
    return Promise.reject(new Error(`no page to serve in ${root} (shipped.js: ${e.message}); run make web`));
  }
  const copies = filesInMemory();
  const server = http.createServer((req, res) => {
    // A client that pipelines requests faster than it reads the answers is cut off, not queued for.
    const socket = req.socket;
    socket.zorvaneQueued = (socket.zorvaneQueued || 0) + 1;
    res.once('close', () => { socket.zorvaneQueued--; });
    if (socket.zorvaneQueued > QUEUED_PER_CONNECTION) {
      socket.destroy();
      return;
    }
    const rel = requestPath(req.url);
    if (rel === null) {
      res.writeHead(400, {'Content-Type': 'text/plain'}).end('bad request\n');
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {'Allow': 'GET, HEAD', 'Content-Type': 'text/plain'}).end('method not allowed\n');
      return;
    }
    const file = shipped.get(rel);
    if (!file) {
      res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      const ext = path.extname(file);
      // A validator finer than Last-Modified's whole seconds: a build replaced within the second it
      // was served must not be answered "not modified", or the service worker never sees it.
      const etag = `W/"${st.size}-${Math.round(st.mtimeMs * 1000)}"`;
      const headers = {'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache',
                       'ETag': etag, 'Vary': 'Accept-Encoding'};
      if (req.headers['if-none-match'] === etag) {
        res.writeHead(304, headers).end();
        return;
      }
      const encoding = encodingFor(req.headers['accept-encoding'], ext);
      copies.get(file, etag, encoding).then((body) => {
        if (res.destroyed) return;
        res.writeHead(200, {...headers, ...(encoding ? {'Content-Encoding': encoding.name} : {}), 'Content-Length': body.length});
        res.end(req.method === 'HEAD' ? undefined : body);
      }, () => { if (!res.destroyed) res.writeHead(500).end(); });
    });
  });
  server.headersTimeout = Math.min(HEADERS_MS, idleMs);
  server.requestTimeout = Math.max(REQUEST_MS, idleMs);
  server.keepAliveTimeout = idleMs;
  server.timeout = idleMs;  // a socket with no traffic for this long is closed
  server.on('clientError', (e, socket) => { if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\n\r\n'); else socket.destroy(); });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.argv[2] === '--precompress') {
  precompress(process.argv[3] || 'build-web').catch((e) => {
    console.error(`serve: cannot write the compressed copies: ${e.message}`);
    process.exit(1);
  });
} else if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] || 'build-web');
  const port = Number(process.argv[3] || 8000);
  const host = process.argv[4] || '0.0.0.0';
  serve(root, port, host).then(() => {
    const everywhere = host === '0.0.0.0' || host === '::';
    console.log(`Serving the game in ${root} on port ${port}${everywhere ? ' to every computer on this network' : ` on ${host} only`}. Open one of these:`);
    console.log(`  on this computer:        http://localhost:${port}/`);
    for (const addrs of everywhere ? Object.values(os.networkInterfaces()) : [])
      for (const a of addrs || [])
        if (a.family === 'IPv4' && !a.internal) console.log(`  on a phone on this network: http://${a.address}:${port}/`);
    if (everywhere)
      console.log(`To serve only this computer: node web/serve.mjs ${process.argv[2] || 'build-web'} ${port} 127.0.0.1 (or make serve WEB_HOST=127.0.0.1)`);
    console.log('Press Ctrl+C to stop.');
  }, (e) => {
    console.error(`serve: cannot serve on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
