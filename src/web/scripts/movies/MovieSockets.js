// A movie's sockets go through the program's relay. The player reaches a
// socket only through a proxy listed when its movie starts, so the pairs
// this page's movies used are remembered for its origin, and the movies
// start once more (`restartMovies`) when one asks for a pair not listed yet.
function movieSockets(restartMovies) {
  var relay = MORVANE_SOCKETS, socketKey = 'morvane.flash.sockets', socketPairs = [];
  try {
    var kept = JSON.parse(localStorage.getItem(socketKey) || '[]');
    if (Array.isArray(kept)) socketPairs = kept.filter(function (p) { return typeof p === 'string' && /^[^\s/,]+:\d{1,5}$/.test(p); });
  } catch (e) { /* no storage here: nothing remembered */ }
  var proxyUrl = function (host, port) { return relay + '/' + encodeURIComponent(host) + '/' + port; };
  // The proxies a movie starts with.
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
      try { localStorage.setItem(socketKey, JSON.stringify(socketPairs.slice(-64))); } catch (e) { /* kept for this page only */ }
      restartMovies();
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
  return {proxies: proxies};
}
