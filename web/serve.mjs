// A small static server for build-web/: the right types (.wasm as application/wasm), gzip when the
// browser accepts it (as a web server would send the game), no caching of its own beyond
// revalidation, so a new build is seen at once. `node web/serve.mjs DIR [PORT] [HOST]`; imported
// by the browser tests, which serve on 127.0.0.1 and a free port.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ttf': 'font/ttf', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};
const COMPRESS = new Set(['.html', '.js', '.wasm', '.data', '.ttf', '.json', '.webmanifest']);

export function serve(root, port = 8000, host = '0.0.0.0') {
  root = path.resolve(root);
  const gzipped = new Map();  // path -> {etag, body}
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(path.resolve(root))) {
      res.writeHead(403).end();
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
      const wantsGzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && COMPRESS.has(ext);
      if (!wantsGzip) {
        res.writeHead(200, {...headers, 'Content-Length': st.size});
        if (req.method === 'HEAD') return res.end();
        fs.createReadStream(file).pipe(res);
        return;
      }
      const cached = gzipped.get(file);
      const send = (body) => {
        res.writeHead(200, {...headers, 'Content-Encoding': 'gzip', 'Content-Length': body.length});
        res.end(req.method === 'HEAD' ? undefined : body);
      };
      if (cached && cached.etag === etag) return send(cached.body);
      fs.readFile(file, (readErr, data) => {
        if (readErr) return res.writeHead(500).end();
        const body = zlib.gzipSync(data, {level: 9});
        gzipped.set(file, {etag, body});
        send(body);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] || 'build-web');
  const port = Number(process.argv[3] || 8000);
  const host = process.argv[4] || '0.0.0.0';
  serve(root, port, host).then(() => {
    console.log(`Serving ${root} on port ${port}. Open one of these:`);
    console.log(`  on this computer:        http://localhost:${port}/`);
    for (const addrs of Object.values(os.networkInterfaces()))
      for (const a of addrs || [])
        if (a.family === 'IPv4' && !a.internal) console.log(`  on a phone on this network: http://${a.address}:${port}/`);
    console.log('Press Ctrl+C to stop.');
  }, (e) => {
    console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
