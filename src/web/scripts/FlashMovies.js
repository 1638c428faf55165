// Loaded by the page script (FlashPageScript.js) into documents that hold
// Flash content, after the player: makes each <object>/<embed> the page
// wrote the handle of the movie that plays beside it.
//
// The program fills in the values named MORVANE_... before it serves the script.
(function () {
  var begin = window.__morvaneFlashBegin;
  if (!begin || !window.RufflePlayer || !window.RufflePlayer.newest || !window.RufflePlayer.newest()) return;
  begin(function (selector, answerPluginMethods, viaXhr) {
    var base = MORVANE_BASE, bridge = MORVANE_BRIDGE;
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
        return viaXhr(bridge + q).then(function (r) {
          Object.defineProperty(r, 'url', {value: target});
          return r;
        });
      });
    };
    // The player's requests to other hosts (its calls of fetch come from its core).
    var before = window.fetch;
    window.fetch = function (input, init) {
      var u = typeof input === 'string' ? input : (input instanceof URL ? input.href : (input && input.url));
      if (typeof u === 'string' && crossHost(u) && fromPlayer()) {
        try { return bridged(new Request(input, init)); } catch (e) { return Promise.reject(e); }
      }
      return before.apply(this, arguments);
    };

    // A movie's sockets go through the program's relay. The player reaches a
    // socket only through a proxy listed when its movie starts, so the
    // pairs this page's movies used are remembered for its origin, and the
    // movies start once more when one asks for a pair not listed yet.
    var relay = MORVANE_SOCKETS, socketKey = 'morvane.flash.sockets', socketPairs = [];
    try {
      var kept = JSON.parse(localStorage.getItem(socketKey) || '[]');
      if (Array.isArray(kept)) socketPairs = kept.filter(function (p) { return typeof p === 'string' && /^[^\s\/,]+:\d{1,5}$/.test(p); });
    } catch (e) {}
    var proxyUrl = function (host, port) { return relay + '/' + encodeURIComponent(host) + '/' + port; };
    var proxies = function () {
      if (!relay) return [];
      return socketPairs.slice(-64).map(function (pair) {
        var at = pair.lastIndexOf(':'), host = pair.slice(0, at), port = Number(pair.slice(at + 1));
        return {host: host, port: port, proxyUrl: proxyUrl(host, port)};
      });
    };
    // The player reports a refused proxy as a connection that opened and
    // closed; the relay is asked first, so only an allowed pair restarts
    // the movies, and a refused one leaves the movie with its socket error.
    var asked = {};
    var learn = function (host, port) {
      var pair = host + ':' + port;
      if (!relay || socketPairs.indexOf(pair) >= 0 || asked[pair]) return;  // one more start per new pair, never more
      asked[pair] = true;
      var opened = false, probe = new WebSocket(proxyUrl(host, port) + '/probe');
      probe.onopen = function () { opened = true; };
      probe.onclose = function () {
        if (!opened) return;
        socketPairs.push(pair);
        try { localStorage.setItem(socketKey, JSON.stringify(socketPairs.slice(-64))); } catch (e) {}
        all.forEach(load);
      };
    };
    // The player says which proxy it missed, in its log.
    var missed = /Missing WebSocket proxy for host ([^\s,]+), port (\d+)/;
    ['log', 'warn', 'error'].forEach(function (level) {
      var original = console[level];
      console[level] = function () {
        for (var i = 0; i < arguments.length; i++) {
          var found = typeof arguments[i] === 'string' && missed.exec(arguments[i]);
          if (found) { learn(found[1], Number(found[2])); break; }
        }
        return original.apply(this, arguments);
      };
    });

    // The page's elements stay where the page put them, hidden: the player
    // draws beside each, and follows what the page does to it.

    var byHandle = new WeakMap();   // each element of the page's movie markup -> its movie
    var all = [];                   // movies whose page element is alive

    var lower = function (s) { return String(s).toLowerCase(); };
    // A parameter of the movie: an <embed>'s attribute, an <object>'s <param> or attribute.
    var option = function (el, name) {
      var want = lower(name);
      if (el.tagName === 'OBJECT') {
        for (var i = 0; i < el.children.length; i++) {
          var c = el.children[i];
          if (c.tagName === 'PARAM' && lower(c.getAttribute('name') || '') === want && c.hasAttribute('value'))
            return c.getAttribute('value');
        }
        if (want !== 'flashvars' && want !== 'base' && want !== 'bgcolor' && want !== 'allownetworking') return null;
      }
      for (var k = 0; k < el.attributes.length; k++)
        if (lower(el.attributes[k].name) === want) return el.attributes[k].value;
      return null;
    };
    var movieUrl = function (el) {
      if (el.tagName === 'EMBED') return el.getAttribute('src') || null;
      return el.getAttribute('data') || option(el, 'movie') || option(el, 'src') || null;
    };
    var bool = function (v) {
      if (v === null) return null;
      v = lower(v);
      return v === 'true' || v === '1' ? true : v === 'false' || v === '0' ? false : null;
    };
    var optionsOf = function (el, url) {
      var o = {url: url, socketProxy: proxies()};
      var access = lower(option(el, 'allowScriptAccess') || 'samedomain');
      if (access === 'always') o.allowScriptAccess = true;
      else if (access === 'never') o.allowScriptAccess = false;
      else {
        try { o.allowScriptAccess = new URL(url, document.baseURI).origin === location.origin; } catch (e) { o.allowScriptAccess = false; }
      }
      var copy = {flashvars: 'parameters', bgcolor: 'backgroundColor', quality: 'quality', salign: 'salign',
                  scale: 'scale', wmode: 'wmode', allowNetworking: 'allowNetworking'};
      for (var k in copy) { var v = option(el, k); if (v !== null) o[copy[k]] = v; }
      var b = option(el, 'base');
      if (b !== null) o.base = b === '.' ? new URL('.', new URL(url, document.baseURI)).href : b;
      var menu = bool(option(el, 'menu'));
      if (menu !== null) o.menu = menu;
      var full = bool(option(el, 'allowFullScreen'));
      if (full !== null) o.allowFullscreen = full;
      return o;
    };
    // The page element that stands for a movie: the outermost element of
    // nested movie markup (<object> around <embed>).
    var isMovieMarkup = function (el) { return el.nodeType === 1 && el.matches(selector); };
    var outermost = function (el) {
      var top = el;
      for (var a = el.parentElement; a; a = a.parentElement) if (isMovieMarkup(a)) top = a;
      return top;
    };
    var sourceOf = function (anchor) {
      if (movieUrl(anchor)) return anchor;
      var inner = anchor.querySelectorAll(selector);
      for (var i = 0; i < inner.length; i++) if (movieUrl(inner[i])) return inner[i];
      return null;
    };

    // What the page sets on its element, the player's element shows.
    // Not the id: two elements of one id would turn window[id] into a list.
    var mirrored = ['style', 'class', 'width', 'height', 'align', 'hidden', 'title', 'tabindex'];
    var mirror = function (m) {
      var from = m.anchor, to = m.player;
      for (var i = 0; i < mirrored.length; i++) {
        var n = mirrored[i], v = from.getAttribute(n);
        if (v === null) to.removeAttribute(n); else if (to.getAttribute(n) !== v) to.setAttribute(n, v);
      }
      // The movie's ExternalInterface.objectID, as Flash gave it.
      var id = m.source.tagName === 'EMBED' ? (m.source.getAttribute('name') || m.source.id)
                                            : (m.source.id || m.source.getAttribute('name'));
      if (id) to.setAttribute('name', id); else to.removeAttribute('name');
    };

    var load = function (m) {
      m.url = movieUrl(m.source);
      if (!m.url) return;
      m.player.ruffle().load(optionsOf(m.source, m.url)).catch(function () {});
    };
    // Beside the page's element; the page may put its own nodes between them.
    var place = function (m) { m.anchor.after(m.player); };
    var misplaced = function (m) { return !m.player.isConnected || m.player.parentNode !== m.anchor.parentNode; };

    // A fresh player for the movie: at the start, and whenever the old one
    // left the document (a player taken out stops for good), as a plug-in
    // started anew when its element moved.
    var renew = function (m) {
      var old = m.player;
      m.player = window.RufflePlayer.newest().createPlayer();
      addPluginMethods(m.player);
      mirror(m);
      if (old && old.isConnected) old.remove();
      place(m);
      load(m);
    };

    var take = function (anchor) {
      var source = sourceOf(anchor);
      if (!source || byHandle.has(anchor)) return;
      var m = {anchor: anchor, source: source, player: null, stale: false};
      var handles = [anchor].concat(Array.prototype.slice.call(anchor.querySelectorAll(selector)));
      for (var i = 0; i < handles.length; i++) {
        byHandle.set(handles[i], m);
        becomeHandle(handles[i]);
      }
      // The page's element keeps its observer alive.
      new MutationObserver(function (recs) {
        mirror(m);
        for (var r = 0; r < recs.length; r++) {
          var t = recs[r].target;
          if (t === m.source || (t.parentNode === m.source && t.tagName === 'PARAM') || recs[r].type === 'childList') {
            if (movieUrl(m.source) !== m.url) { m.source = sourceOf(m.anchor) || m.source; load(m); }
            break;
          }
        }
      }).observe(anchor, {attributes: true, childList: true, subtree: true,
                          attributeFilter: mirrored.concat(['id', 'name', 'src', 'data', 'value'])});
      all.push(m);
      renew(m);
    };

    var scan = function () {
      var found = document.querySelectorAll(selector);
      for (var i = 0; i < found.length; i++) {
        var anchor = outermost(found[i]);
        if (anchor !== found[i]) continue;
        var m = byHandle.get(anchor);
        if (!m) {
          take(anchor);
        } else if (all.indexOf(m) < 0) {  // put back after the page removed it
          all.push(m);
          renew(m);
        }
      }
    };

    // The page moved or removed its element: the movie goes with it. A
    // player taken out of the document stops, so one put back starts again,
    // as a plug-in did when its element moved.
    var changed = function (records) {
      var added = false;
      for (var i = 0; i < records.length; i++) {
        var removed = records[i].removedNodes;
        for (var j = 0; j < removed.length; j++) {
          var n = removed[j];
          if (n.nodeType !== 1) continue;
          for (var k = 0; k < all.length; k++)
            if (n === all[k].player || n.contains(all[k].player)) all[k].stale = true;
        }
        if (records[i].addedNodes.length) added = true;
        // An element given its movie after it was put in the document.
        var t = records[i].target;
        if (records[i].type === 'attributes' && !byHandle.has(t) && t.matches(selector)) added = true;
      }
      for (var a = all.length - 1; a >= 0; a--) {
        var m = all[a];
        if (!m.anchor.isConnected) {
          if (m.player.isConnected) m.player.remove();
          m.stale = false;
          all.splice(a, 1);
          continue;
        }
        if (m.stale || misplaced(m)) {
          m.stale = false;
          renew(m);
        }
      }
      if (added) scan();
    };

    // Lookups on the page's element that its hidden box cannot answer, and
    // the movie's own methods, are answered by the player's element.
    var layout = {offsetWidth: 1, offsetHeight: 1, offsetLeft: 1, offsetTop: 1, offsetParent: 1, clientWidth: 1,
                  clientHeight: 1, clientLeft: 1, clientTop: 1, getBoundingClientRect: 1, getClientRects: 1,
                  focus: 1, blur: 1, scrollIntoView: 1};
    var handleProtos = new Map();
    var becomeHandle = function (el) {
      var proto = Object.getPrototypeOf(el);
      var viaMovie = handleProtos.get(proto);
      if (!viaMovie) {
        viaMovie = new Proxy(proto, {
          get: function (t, k, self) {
            var m = typeof k === 'string' ? byHandle.get(self) : undefined;
            if (m) {
              var pl = m.player;
              if (layout[k] === 1 || (!(k in t) && Object.prototype.hasOwnProperty.call(pl, k))) {
                var v = pl[k];
                return typeof v === 'function' ? v.bind(pl) : v;
              }
            }
            return Reflect.get(t, k, self);
          }
        });
        handleProtos.set(proto, viaMovie);
      }
      if (Object.getPrototypeOf(el) !== viaMovie) Object.setPrototypeOf(el, viaMovie);
    };

    // The Flash plug-in's scripting methods, on the player's element; the
    // page's movie elements ask them through the page script's hook.
    var pluginMethods = {
      PercentLoaded: function () { return this.readyState === 2 ? 100 : 0; },
      IsPlaying: function () { return !!this.isPlaying; },
      Play: function () { this.play(); },
      StopPlay: function () { this.pause(); },
      TotalFrames: function () { var d = this.metadata; return d && typeof d.numFrames === 'number' ? d.numFrames : 0; },
      GetVariable: function (name) { return name === '$version' ? MORVANE_VERSION : null; },
      // The player offers no way to reach a movie's timeline or variables
      // from outside: these keep the page's script running, as Flash did
      // for movies without a timeline to move.
      SetVariable: function () {},
      Rewind: function () {},
      GotoFrame: function () {},
      TCallLabel: function () {},
      Zoom: function () {}
    };
    var addPluginMethods = function (player) {
      for (var k in pluginMethods)
        Object.defineProperty(player, k, {value: pluginMethods[k], configurable: true, writable: true});
    };

    answerPluginMethods(function (el, name, args) {
      var m = byHandle.get(el);
      return m ? {value: pluginMethods[name].apply(m.player, args)} : null;
    });
    scan();
    return {changed: changed};
  });
})();
