// Loaded by the page script (FlashPageScript.js) into documents that hold
// Flash content, after the player: makes each <object>/<embed> the page
// wrote the handle of the movie that plays beside it. The program serves it
// as one script, the parts in movies/ first and this last, inside one
// function, so that nothing of them reaches the page's globals.
//
// The program fills in the values named MORVANE_... before it serves the script.
var begin = window.__morvaneFlashBegin;
if (begin && window.RufflePlayer && window.RufflePlayer.newest && window.RufflePlayer.newest()) {
  begin(function (page) {
    var players = null, started = false;
    var sockets = movieSockets(page, function () { players.reloadAll(); });
    var handles = movieHandles(page, function (el) { return players.movieOf(el); });
    players = moviePlayers(page.selector, sockets.proxies, handles);
    routeMovieRequests(page);
    relaySockets(page);
    // The movies start once their socket proxies are known; the first scan
    // finds whatever the page did meanwhile.
    sockets.ready.then(function () {
      started = true;
      players.scan();
    });
    return {changed: function (records) { if (started) players.changed(records); }};
  });
}
