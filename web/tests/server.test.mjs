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
