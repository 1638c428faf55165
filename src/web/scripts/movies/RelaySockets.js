// The player's sockets to the program's relay. The relay answers a socket's
// handshake at once, then sends the text "open" once the target stands, or
// closes with a code. The player's socket is open only at that word (its
// first writes wait for the target), a close before it reads as a failed
// handshake, and the word never reaches the movie. Other sockets are left
// as the engine made them.
function relaySockets(page) {
  var relay = /^ws:\/\/127\.0\.0\.1:\d+\/\d+\.[0-9a-f]{64}\//;
  var call = function (listener, target, event) {
    if (typeof listener === 'function') listener.call(target, event); else listener.handleEvent(event);
  };
  // The engine's socket as the player got it: nothing here reads the page's
  // WebSocket, which the page may have replaced.
  var held = function (ws) {
    var state = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(ws), 'readyState').get;
    var add = ws.addEventListener.bind(ws), opened = false, failed = false, waiting = {open: [], error: [], close: []};
    var tell = function (type, event) { waiting[type].forEach(function (l) { call(l, ws, event); }); };
    add('message', function (e) {
      if (!opened && e.data === 'open') { opened = true; tell('open', new Event('open')); }
    });
    add('error', function (e) { if (!failed) { failed = true; tell('error', e); } });
    // Closed before the word: as a handshake that failed (an error, then a close that was not clean).
    add('close', function (e) {
      if (opened) { tell('close', e); return; }
      if (!failed) { failed = true; tell('error', new Event('error')); }
      tell('close', new CloseEvent('close', {code: 1006, reason: '', wasClean: false}));
    });
    Object.defineProperty(ws, 'readyState', {configurable: true, get: function () {
      var s = state.call(ws);
      return s === 1 && !opened ? 0 : s;
    }});
    ws.addEventListener = function (type, listener, options) {
      if (waiting[type]) { waiting[type].push(listener); return; }
      // The relay's word is for this script; a movie's bytes come as binary.
      if (type === 'message') {
        add(type, function (e) { if (typeof e.data !== 'string') call(listener, ws, e); }, options);
        return;
      }
      add(type, listener, options);
    };
    return ws;
  };
  page.makeSockets(function (ws, url) { return relay.test(String(url)) ? held(ws) : null; });
}
