// A movie's loads from other hosts: the program applies the Flash rules (the
// target's policy file) instead of the browser's CORS check, through its
// bridge. Only the player's own requests go there; the page's stay the browser's.
function routeMovieRequests(page) {
  var base = MORVANE_BASE, bridge = MORVANE_BRIDGE;
  // The player's calls of fetch come from its core.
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
  var bridged = function (request) {
    var target = new URL(request.url, location.href).href;
    var withBody = request.method !== 'GET' && request.method !== 'HEAD';
    return (withBody ? request.arrayBuffer() : Promise.resolve(null)).then(function (body) {
      var q = '?u=' + encodeURIComponent(target) + '&m=' + encodeURIComponent(request.method);
      if (body) q += '&t=' + encodeURIComponent(request.headers.get('Content-Type') || '') + '&b=' + encodeURIComponent(base64(body));
      return page.viaXhr(bridge + q).then(function (r) {
        Object.defineProperty(r, 'url', {value: target});
        return r;
      });
    });
  };
  page.routeFetch(function (u, input, init) {
    if (!crossHost(u) || !fromPlayer()) return null;
    try { return bridged(new Request(input, init)); } catch (e) { return Promise.reject(e); }
  });
}
