// The page's elements stay where the page put them, hidden: a player draws
// beside each, and follows what the page does to it. `proxies()` gives the
// socket proxies a movie starts with; `handles` makes the page's elements
// answer for their movies.
function moviePlayers(selector, proxies, handles) {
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
    handles.addPluginMethods(m.player);
    mirror(m);
    if (old && old.isConnected) old.remove();
    place(m);
    load(m);
  };

  var take = function (anchor) {
    var source = sourceOf(anchor);
    if (!source || byHandle.has(anchor)) return;
    var m = {anchor: anchor, source: source, player: null, stale: false};
    var marks = [anchor].concat(Array.prototype.slice.call(anchor.querySelectorAll(selector)));
    for (var i = 0; i < marks.length; i++) {
      byHandle.set(marks[i], m);
      handles.becomeHandle(marks[i]);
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
  // Only nodes that are or hold movie markup send the document to be
  // searched again: a page that adds other nodes all the time costs no search.
  var holdsMovieMarkup = function (n) { return isMovieMarkup(n) || (n.nodeType === 1 && n.querySelector(selector) !== null); };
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
      var addedNodes = records[i].addedNodes;
      for (var d = 0; d < addedNodes.length && !added; d++) added = holdsMovieMarkup(addedNodes[d]);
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

  return {
    scan: scan,
    changed: changed,
    // Every movie loads again (with the socket proxies as they are now).
    reloadAll: function () { all.forEach(load); },
    // The movie an element of the page's markup stands for; none for another element.
    movieOf: function (el) { return byHandle.get(el); }
  };
}
