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
    var players = null;
    var sockets = movieSockets(function () { players.reloadAll(); });
    var handles = movieHandles(page, function (el) { return players.movieOf(el); });
    players = moviePlayers(page.selector, sockets.proxies, handles);
    routeMovieRequests(page);
    players.scan();
    return {changed: players.changed};
  });
}
