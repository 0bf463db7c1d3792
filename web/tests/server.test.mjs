// The development server: only the page's files, 400 for malformed paths (and it goes on serving),
// 404 for the rest of the build tree, and the game itself.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {serve} from '../serve.mjs';
import {BUILD, tempDir} from './lib.mjs';

// A build tree in small: the page's list, the page, and what a build directory also holds.
let root, server, port;
before(async () => {
  root = tempDir('serve');
  fs.copyFileSync(fileURLToPath(new URL('../shipped.js', import.meta.url)), path.join(root, 'shipped.js'));
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>Zorvane</title>');
  fs.writeFileSync(path.join(root, 'page.js'), '// page');
  fs.writeFileSync(path.join(root, 'CMakeCache.txt'), 'CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/zorvane\n');
  fs.writeFileSync(path.join(root, 'compile_commands.json'), '[]');
  fs.mkdirSync(path.join(root, 'CMakeFiles'));
  fs.writeFileSync(path.join(root, 'CMakeFiles', 'x.txt'), 'x');
  server = await serve(root, 0, '127.0.0.1');
  port = server.address().port;
});
after(() => { server.close(); fs.rmSync(root, {recursive: true, force: true}); });

// A raw request line, sent as written (no client-side normalising).
function get(rawPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port, path: rawPath, method}, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({status: res.statusCode, body}));
    });
    req.on('error', reject);
    req.end();
  });
}

test('malformed paths get 400, the build tree 404, the page 200, and the server goes on', async () => {
  const cases = [
    ['/index.html%00', 400], ['/%E0%A4%A', 400], ['/..%2f..%2fetc%2fpasswd', 400], ['/a%5cb', 400],
    ['/index.html/..%2f..%2f', 400], ['/%0d%0aSet-Cookie:x', 400],
    ['/CMakeCache.txt', 404], ['/compile_commands.json', 404], ['/CMakeFiles/x.txt', 404], ['/Makefile', 404],
    ['/index.html/', 404], ['/zorvane.wasm', 404],  // listed, but not in this tree
    ['/', 200], ['/index.html', 200], ['/page.js', 200], ['/shipped.js', 200], ['/index.html?seed=3', 200],
  ];
  for (const [p, status] of cases) {
    const r = await get(p);
    assert.equal(r.status, status, p);
    if (status !== 200) assert.ok(!r.body.includes('someone'), `${p} leaks nothing`);
  }
  assert.equal((await get('/index.html', 'POST')).status, 405);
  assert.match((await get('/')).body, /Zorvane/, 'still serving after them all');
});

test('a connection that sends nothing, or half a request, is closed', {timeout: 30000}, async () => {
  const net = await import('node:net');
  const s = await serve(root, 0, '127.0.0.1', {idleMs: 300});
  try {
    for (const sent of ['', 'GET / HTTP/1.1\r\nHost: x\r\n']) {
      const socket = net.connect(s.address().port, '127.0.0.1');
      await new Promise((r) => socket.once('connect', r));
      if (sent) socket.write(sent);
      socket.resume();
      await new Promise((r) => socket.once('close', r));
    }
  } finally {
    s.close();
  }
});

test('the game is served from a real build', {skip: !fs.existsSync(path.join(BUILD, 'zorvane.wasm'))}, async () => {
  const s = await serve(BUILD, 0, '127.0.0.1');
  try {
    const at = (p) => new Promise((resolve) => http.get({host: '127.0.0.1', port: s.address().port, path: p},
      (res) => { res.resume(); resolve({status: res.statusCode, type: res.headers['content-type']}); }));
    assert.equal((await at('/zorvane.wasm')).type, 'application/wasm');
    for (const p of ['/', '/zorvane.js', '/zorvane.data', '/sw.js', '/build-id.js']) assert.equal((await at(p)).status, 200, p);
    for (const p of ['/CMakeCache.txt', '/Makefile', '/compile_commands.json']) assert.equal((await at(p)).status, 404, p);
  } finally {
    s.close();
  }
});

// The descriptors this process holds (Linux).
const descriptors = () => fs.readdirSync('/proc/self/fd').length;

test('pipelined and cold bursts leave the server answering, its descriptors back to their idle count', {timeout: 60000}, async () => {
  const net = await import('node:net');
  const zlib = await import('node:zlib');
  const big = tempDir('serve-big');
  fs.copyFileSync(path.join(root, 'shipped.js'), path.join(big, 'shipped.js'));
  fs.writeFileSync(path.join(big, 'index.html'), '<!doctype html><title>Zorvane</title>');
  // Incompressible, so that every copy of it in flight is a megabyte.
  const data = Buffer.alloc(1 << 20);
  for (let i = 0; i < data.length; i++) data[i] = (i * 2654435761) >>> 24 ^ i;
  fs.writeFileSync(path.join(big, 'zorvane.data'), data);
  const s = await serve(big, 0, '127.0.0.1');
  const p = s.address().port;
  const fetchOne = (file) => new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port: p, path: file, agent: false, headers: {'Accept-Encoding': 'gzip'}}, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({status: res.statusCode, body: Buffer.concat(parts), gzip: res.headers['content-encoding'] === 'gzip'}));
      res.on('error', reject);
    }).on('error', reject);
  });
  try {
    const idle = descriptors();
    // A cold burst: the first visitors all at once.
    const answers = await Promise.all(Array.from({length: 400}, (_, i) => fetchOne(i % 2 ? '/zorvane.data' : '/')));
    answers.forEach((a, i) => {
      assert.equal(a.status, 200);
      assert.equal((a.gzip ? zlib.gunzipSync(a.body) : a.body).length, i % 2 ? data.length : 37, 'each arrives whole');
    });
    // Pipelined requests nobody reads, from a few connections that then go.
    for (let n = 0; n < 5; n++) {
      const socket = net.connect(p, '127.0.0.1');
      await new Promise((r) => socket.once('connect', r));
      socket.pause();
      socket.write('GET /zorvane.data HTTP/1.1\r\nHost: x\r\n\r\n'.repeat(300));
      await new Promise((r) => setTimeout(r, 200));
      socket.destroy();
    }
    // One that reads the answers is cut off once it has too many waiting, not answered 300 times.
    const reader = net.connect(p, '127.0.0.1');
    let got = '';
    reader.on('data', (c) => { got += c.toString('latin1'); });
    reader.write('GET / HTTP/1.1\r\nHost: x\r\n\r\n'.repeat(300));
    await new Promise((r) => reader.once('close', r));
    assert.ok((got.match(/HTTP\/1\.1 200/g) || []).length < 300, 'the server closed the connection');
    assert.equal((await fetchOne('/')).status, 200, 'still answering');
    let now = descriptors();
    for (let i = 0; i < 100 && now > idle; i++) {
      await new Promise((r) => setTimeout(r, 50));
      now = descriptors();
    }
    assert.ok(now <= idle, `${now} descriptors held, ${idle} when idle`);
  } finally {
    s.close();
    fs.rmSync(big, {recursive: true, force: true});
  }
});
