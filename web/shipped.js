// Every file the page ships, relative to the page: what the service worker caches for offline play and
// all that the development server hands out.
self.ZORVANE_FILES = ['./', 'index.html', 'page.js', 'zorvane.js', 'zorvane.wasm', 'zorvane.data',
                      'zorvane-rest.data', 'zorvane-rest.json',
                      'manifest.webmanifest', 'zorvane-192.png', 'zorvane-512.png', 'zorvane-maskable-512.png',
                      'screenshot-menu.jpg', 'screenshot-battle.jpg'];
