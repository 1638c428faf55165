// Runs in every document and frame, in the page's main world, before the
// page's own scripts. Kept small: only once the document holds Flash
// content does it load the player and the movie script that makes each
// <object>/<embed> the page wrote the handle of the movie beside it
// (FlashMovies.js and movies/). What the two scripts share is the object
// `page` handed to the movie script below; nothing else passes between them.
//
// The program fills in the values named MORVANE_... before it installs the script.
(function () {
  if (window.__morvaneFlashStub) return;
  window.__morvaneFlashStub = true;
  var base = MORVANE_BASE, p = window.RufflePlayer = window.RufflePlayer || {};
  var c = MORVANE_CONFIG;
  p.config = Object.assign(c, p.config || {});
  p.config.publicPath = base;
  p.config.favorFlash = false;  // the plug-in below is ours: the player must still take the content
  p.config.polyfills = false;   // the movies are placed by the code below, not by the player

  // The engine's own network objects, kept before any page script runs.
  // The program's scripts use these, and the player gets them (fetch through
  // the wrapper below) whatever a page later puts in their place: a page
  // that replaces or wraps WebSocket, fetch or XMLHttpRequest changes
  // nothing for its movies, and its own code still sees what it set.
  var engine = {WebSocket: window.WebSocket, XMLHttpRequest: window.XMLHttpRequest, fetch: window.fetch};
  // Whether the code that read the name is the player's own (stack: this
  // function, the getter, the reader). Code the player compiles from a
  // movie's text (ExternalInterface.call("WebSocket.method")) is the page's
  // name in the page's code: its frame says "eval at" the player's file.
  var readByPlayer = function () {
    var reader = String(new Error().stack).split('\n')[3] || '';
    return reader.indexOf(base) >= 0 && reader.indexOf('(eval at ') < 0;
  };
  // `ours` goes to the player; the page gets `pages` (ours when not given) until it sets its own.
  var keepForPlayer = function (name, ours, pages) {
    pages = pages || ours;
    try {
      Object.defineProperty(window, name, {configurable: true, enumerable: false,
        get: function () { return pages === ours || readByPlayer() ? ours : pages; },
        set: function (v) { pages = v; }});
    } catch (e) { /* left as it is */ }
  };

  // fetch() here knows no scheme of ours, XMLHttpRequest does: the player's
  // requests for its files go through that. The movie script routes the
  // movies' requests to other hosts (through `routeFetch`); the page's own
  // fetches are left alone. The one wrapper of fetch in the page.
  var pageFetch = engine.fetch, fetchRoute = null;
  var viaXhr = function (url) {
    return new Promise(function (resolve, reject) {
      var x = new engine.XMLHttpRequest();
      x.open('GET', url);
      x.responseType = 'arraybuffer';
      x.onload = function () {
        if (x.status && (x.status < 200 || x.status > 299)) { reject(new TypeError('HTTP ' + x.status + ' ' + url)); return; }
        resolve(new Response(x.response, {status: 200, headers: {'Content-Type': x.getResponseHeader('Content-Type') || ''}}));
      };
      x.onerror = function () { reject(new TypeError('Failed to fetch ' + url)); };
      x.send();
    });
  };
  if (pageFetch) {
    keepForPlayer('fetch', function (input, init) {
      var u = typeof input === 'string' ? input : (input instanceof URL ? input.href : (input && input.url));
      if (typeof u === 'string' && u.lastIndexOf(base, 0) === 0) return viaXhr(u);
      var routed = fetchRoute && typeof u === 'string' ? fetchRoute(u, input, init) : null;
      if (routed) return routed;
      return pageFetch.apply(this, arguments);
    });
  }
  // The player's sockets: the engine's, or what the movie script makes of
  // one to the program's relay (`makeSockets`).
  var socketMaker = null;
  var PlayerSocket = function (url, protocols) {
    var ws = arguments.length > 1 ? new engine.WebSocket(url, protocols) : new engine.WebSocket(url);
    return (socketMaker && socketMaker(ws, url)) || ws;
  };
  PlayerSocket.prototype = engine.WebSocket.prototype;
  keepForPlayer('WebSocket', PlayerSocket, engine.WebSocket);
  keepForPlayer('XMLHttpRequest', engine.XMLHttpRequest);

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

  // The player asks for gamepads on every frame, which keeps the engine
  // polling the devices for as long as a movie plays; it maps a gamepad to
  // keys only where the page configured a mapping, and Flash never read
  // gamepads. So a page gets the real list only once its player
  // configuration names a mapping, and an empty one, without any device
  // access, until then.
  try {
    var engineGamepads = navigator.getGamepads;
    if (engineGamepads) {
      Object.defineProperty(navigator, 'getGamepads', {configurable: true, writable: true, value: function () {
        var player = window.RufflePlayer, mapping = player && player.config && player.config.gamepadButtonMapping;
        return mapping && typeof mapping === 'object' && Object.keys(mapping).length ? engineGamepads.call(navigator) : [];
      }});
    }
  } catch (e) { /* left as it is */ }

  // The plug-in's scripting methods, each with what it answers while no
  // movie plays. They are on movie elements from the start, as they were once
  // the plug-in was in the page: before the movie plays they say nothing is
  // loaded; then the movie script answers them. The one list of them.
  var pluginMethods = {PercentLoaded: 0, IsPlaying: false, Play: undefined, StopPlay: undefined, Rewind: undefined,
                       GotoFrame: undefined, TotalFrames: 0, GetVariable: null, SetVariable: undefined,
                       TCallLabel: undefined, Zoom: undefined};
  var idleAnswer = function (name, args) {
    return name === 'GetVariable' && args[0] === '$version' ? MORVANE_VERSION : pluginMethods[name];
  };
  var pluginHook = null;
  try {
    Object.keys(pluginMethods).forEach(function (name) {
      var method = function () {
        var answer = pluginHook && pluginHook(this, name, arguments);
        return answer ? answer.value : idleAnswer(name, arguments);
      };
      [HTMLObjectElement, HTMLEmbedElement].forEach(function (element) {
        Object.defineProperty(element.prototype, name, {value: method, configurable: true, writable: true});
      });
    });
  } catch (e) {}

  var selector = MORVANE_SELECTOR;
  var movies = null;  // set up when the first Flash content appears
  // Whether a change brought Flash content: an element added, or an element
  // (or the parameter of one) given its movie.
  var bringsFlash = function (r) {
    if (r.type === 'attributes') {
      var t = r.target;
      return t.matches(selector) || (t.parentElement !== null && t.parentElement.matches(selector));
    }
    for (var j = 0; j < r.addedNodes.length; j++) {
      var n = r.addedNodes[j];
      if (n.nodeType === 1 && (n.matches(selector) || n.querySelector(selector))) return true;
    }
    return false;
  };
  var watch = new MutationObserver(function (records) {
    if (movies) { movies.changed(records); return; }
    for (var i = 0; i < records.length; i++) {
      if (bringsFlash(records[i])) {
        start();
        return;
      }
    }
  });
  // A movie element also appears when a page gives an element its movie
  // after putting it in the document.
  watch.observe(document, {childList: true, subtree: true, attributes: true,
                           attributeFilter: ['src', 'data', 'type', 'classid', 'value']});

  // The first Flash content: hide the page's movie elements at once (the
  // player draws beside them), then load the player and the movie script,
  // which takes over through the hook below.
  function start() {
    movies = {changed: function () {}};  // until the movie script takes over
    try {
      var sheet = new CSSStyleSheet();
      // The player's element resets every inherited style; a movie hidden
      // with its parent must still hide.
      sheet.replaceSync(selector + '{display:none!important}ruffle-player{visibility:inherit}');
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
    } catch (e) {}
    // What the movie script gets of this one, once.
    var page = {
      selector: selector,
      viaXhr: viaXhr,
      pluginMethods: Object.keys(pluginMethods),
      idleAnswer: idleAnswer,
      // hook(element, name, args): {value} for a movie element it knows, else null.
      answerPluginMethods: function (hook) { pluginHook = hook; },
      // route(url, input, init): a promise for a request it takes, else null.
      routeFetch: function (route) { fetchRoute = route; },
      // make(ws, url): the player's socket for a new engine socket to url, or null to leave it.
      makeSockets: function (make) { socketMaker = make; }
    };
    Object.defineProperty(window, '__morvaneFlashBegin', {configurable: true, value: function (run) {
      delete window.__morvaneFlashBegin;
      movies = run(page);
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
