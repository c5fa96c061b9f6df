// The page's service worker: on the first visit it keeps the page's files in a cache named
// after the build, and from then on the book opens from that cache, with or without a
// network. A new build has a new name here, so the browser installs it as an update and its
// cache replaces the old one whole: never a page of one build with a program of another.
'use strict';

const kBuild = '@TESS_WEB_BUILD_ID@';
const kCache = 'tessellon-' + kBuild;
// Both builds of the program: the browser may be updated to one that runs the other.
const kFiles = [
  'index.html', 'page.js', 'tessellon.js', 'tessellon.wasm', 'tessellon-jspi.js',
  'tessellon-jspi.wasm', 'iter.gxl',
  'manifest.webmanifest', 'icon-128.png', 'icon-192.png', 'icon-256.png', 'icon-512.png',
  'icon-maskable-512.png',
];

self.addEventListener('install', (event) => {
  // Checked with the server rather than taken from the HTTP cache, so that the files kept
  // are this build's; a file the page has just loaded costs a revalidation, not its bytes.
  event.waitUntil(caches.open(kCache)
      .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, {cache: 'no-cache'}))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names
          .filter((name) => name.startsWith('tessellon-') && name !== kCache)
          .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Every address of the page (its folder, index.html, with ?keys= or ?embed) is index.html.
  const scope = new URL(self.registration.scope);
  const file = request.mode === 'navigate' && url.pathname.startsWith(scope.pathname) &&
      !url.pathname.slice(scope.pathname.length).includes('/')
      ? 'index.html' : null;
  event.respondWith(caches.open(kCache).then((cache) =>
      (file !== null ? cache.match(file) : cache.match(request, {ignoreSearch: true}))
          .then((kept) => kept || fetch(request))));
});
