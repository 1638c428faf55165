// Runs in every document and frame, in the page's main world, before the
// page's own scripts. Kept small: only once the document holds Flash
// content does it load the player and the script that makes each
// <object>/<embed> the page wrote the handle of the movie beside it
// (FlashMovies.js).
//
// The program fills in the values named MORVANE_... before it installs the script.
(function () {
  if (window.__morvaneFlashStub) return;
  window.__morvaneFlashStub = true;
  var base = MORVANE_BASE, bridge = MORVANE_BRIDGE, p = window.RufflePlayer = window.RufflePlayer || {};
  var c = MORVANE_CONFIG;
  p.config = Object.assign(c, p.config || {});
  p.config.publicPath = base;
  p.config.favorFlash = false;  // the plug-in below is ours: the player must still take the content
  p.config.polyfills = false;   // the movies are placed by the code below, not by the player

  // fetch() here knows no scheme of ours, XMLHttpRequest does: requests for
  // the player's files, and the movies' requests to other hosts, go through
  // that. The page's own fetches are left alone.
  var pageFetch = window.fetch;
  var viaXhr = function (method, url, body, type) {
    return new Promise(function (resolve, reject) {
      var x = new XMLHttpRequest();
      x.open(method, url);
      x.responseType = 'arraybuffer';
      if (type) x.setRequestHeader('Content-Type', type);
      x.onload = function () {
        if (x.status && (x.status < 200 || x.status > 299)) { reject(new TypeError('HTTP ' + x.status + ' ' + url)); return; }
        resolve(new Response(x.response, {status: 200, headers: {'Content-Type': x.getResponseHeader('Content-Type') || ''}}));
      };
      x.onerror = function () { reject(new TypeError('Failed to fetch ' + url)); };
      x.send(body);
    });
  };
  var fromPlayer = function () {
    return String(new Error().stack).indexOf(base + 'core.ruffle.') >= 0;
  };
  var crossHost = function (u) {
    try {
      var t = new URL(u, location.href);
      return (t.protocol === 'http:' || t.protocol === 'https:') && t.origin !== location.origin;
    } catch (e) { return false; }
  };
  var base64 = function (buffer) {
    var bytes = new Uint8Array(buffer), s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
  // A movie's load from another host: the program applies the Flash rules
  // (the target's policy file) instead of the browser's CORS check.
  var bridged = function (request) {
    var target = new URL(request.url, location.href).href;
    var withBody = request.method !== 'GET' && request.method !== 'HEAD';
    return (withBody ? request.arrayBuffer() : Promise.resolve(null)).then(function (body) {
      var q = '?u=' + encodeURIComponent(target) + '&m=' + encodeURIComponent(request.method);
      if (body) q += '&t=' + encodeURIComponent(request.headers.get('Content-Type') || '') + '&b=' + encodeURIComponent(base64(body));
      return viaXhr('GET', bridge + q, null, null).then(function (r) {
        Object.defineProperty(r, 'url', {value: target});
        return r;
      });
    });
  };
  if (pageFetch) window.fetch = function (input, init) {
    var u = typeof input === 'string' ? input : (input instanceof URL ? input.href : (input && input.url));
    if (typeof u === 'string' && u.lastIndexOf(base, 0) === 0) return viaXhr('GET', u, null, null);
    if (typeof u === 'string' && crossHost(u) && fromPlayer()) {
      try { return bridged(new Request(input, init)); } catch (e) { return Promise.reject(e); }
    }
    return pageFetch.apply(this, arguments);
  };

  try {
    var type = 'application/x-shockwave-flash';
    var mime = {type: type, suffixes: 'swf', description: 'Shockwave Flash'};
    var plugin = {name: 'Shockwave Flash', description: 'Shockwave Flash 32.0 r0', filename: 'pepflashplayer.dll',
                  version: '32.0.0.0', length: 1, 0: mime,
                  item: function (i) { return i === 0 ? mime : null; },
                  namedItem: function (n) { return n === type ? mime : null; }};
    mime.enabledPlugin = plugin;
    var withOne = function (real, name, extra) {
      return new Proxy(real, {get: function (t, k) {
        if (k === name || k === String(t.length)) return extra;
        if (k === 'length') return t.length + 1;
        if (k === 'item') return function (i) { return i === t.length ? extra : t.item(i); };
        if (k === 'namedItem') return function (n) { return n === name ? extra : t.namedItem(n); };
        var v = Reflect.get(t, k, t);
        return typeof v === 'function' ? v.bind(t) : v;
      }});
    };
    if (!navigator.plugins.namedItem('Shockwave Flash')) {
      var plugins = withOne(navigator.plugins, 'Shockwave Flash', plugin);
      var mimes = withOne(navigator.mimeTypes, type, mime);
      Object.defineProperty(navigator, 'plugins', {get: function () { return plugins; }, configurable: true});
      Object.defineProperty(navigator, 'mimeTypes', {get: function () { return mimes; }, configurable: true});
    }
  } catch (e) {}

  var selector = MORVANE_SELECTOR;
  var movies = null;  // set up when the first Flash content appears
  var watch = new MutationObserver(function (records) {
    if (movies) { movies.changed(records); return; }
    for (var i = 0; i < records.length; i++) {
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; j++) {
        var n = added[j];
        if (n.nodeType === 1 && (n.matches(selector) || n.querySelector(selector))) {
          movies = {changed: function () {}};
          start();
          return;
        }
      }
    }
  });
  watch.observe(document, {childList: true, subtree: true});

  // The first Flash content: hide the page's movie elements at once (the
  // player draws beside them), then load the player and the movie script,
  // which takes over through the hook below.
  function start() {
    try {
      var sheet = new CSSStyleSheet();
      // The player's element resets every inherited style; a movie hidden
      // with its parent must still hide.
      sheet.replaceSync(selector + '{display:none!important}ruffle-player{visibility:inherit}');
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
    } catch (e) {}
    Object.defineProperty(window, '__morvaneFlashBegin', {configurable: true, value: function (run) {
      delete window.__morvaneFlashBegin;
      movies = run(selector);
    }});
    var add = function (src, then) {
      var s = document.createElement('script');
      s.src = src;
      s.onload = then;
      (document.head || document.documentElement).appendChild(s);
    };
    add(base + 'ruffle.js', function () { add(MORVANE_MOVIES, null); });
  }
})();
