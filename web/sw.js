// The service worker: keeps the whole game in a cache named after the build, so it starts offline
// after its first visit. A new build changes build-id.js; the browser then installs this worker
// anew, which fetches the new files, and the old cache goes once the new one is active.
// The page registers it once the game runs, so it finds the page's own copies in the browser's
// HTTP cache: it asks the server only whether they are current (an answer of a few hundred bytes
// each, the server sends them no-cache with a validator) and a first visit downloads the game once.
'use strict';
importScripts('build-id.js', 'shipped.js');
const CACHE = 'zorvane-' + self.ZORVANE_BUILD;
const FILES = self.ZORVANE_FILES;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'no-cache'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('zorvane-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(req, {ignoreSearch: true}).then((hit) => hit || fetch(req))));
});
