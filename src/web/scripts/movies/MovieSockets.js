// A movie's sockets go through the program's relay. The player reaches a
// socket only through a proxy listed when its movie starts, so the program
// keeps the pairs this page's origin was allowed, and the movies start once
// more (`restartMovies`) when one asks for a pair the program then allows.
// Everything is asked of the program's scheme (`page.viaXhr`); the relay
// judges, this script only lists. `ready` settles once the movies may start.
function movieSockets(page, restartMovies) {
  var relay = '', socketPairs = [], asked = {};
  var ask = function (url) {
    return page.viaXhr(url).then(function (r) { return r.json(); });
  };
  var isPair = function (p) { return typeof p === 'string' && /^[^\s/,]+:\d{1,5}$/.test(p); };
  var ready = ask(MORVANE_RELAY).then(function (answer) {
    relay = answer && typeof answer.relay === 'string' ? answer.relay : '';
    socketPairs = answer && Array.isArray(answer.pairs) ? answer.pairs.filter(isPair).slice(-64) : [];
  }, function () { /* no relay: movies start without sockets */ });
  var proxyUrl = function (host, port) { return relay + '/' + encodeURIComponent(host) + '/' + port; };
  // The proxies a movie starts with.
  var proxies = function () {
    if (!relay) return [];
    return socketPairs.map(function (pair) {
      var at = pair.lastIndexOf(':'), host = pair.slice(0, at), port = Number(pair.slice(at + 1));
      return {host: host, port: port, proxyUrl: proxyUrl(host, port)};
    });
  };
  // The player reports a missing proxy only in its log. A pair is asked of
  // the program once; only an allowed one restarts the movies, and a
  // refused one leaves the movie with its socket error.
  var learn = function (host, port) {
    var pair = host + ':' + port;
    if (!relay || socketPairs.indexOf(pair) >= 0 || asked[pair]) return;  // one more start per new pair, never more
    asked[pair] = true;
    ask(MORVANE_MAY_CONNECT + '?h=' + encodeURIComponent(host) + '&p=' + port).then(function (answer) {
      if (!answer || answer.allowed !== true) return;
      socketPairs.push(pair);
      restartMovies();
    }, function () { /* not allowed */ });
  };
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
  return {proxies: proxies, ready: ready};
}
