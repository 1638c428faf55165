// The page's movie elements as handles of their movies: lookups that their
// hidden box cannot answer, and the movie's own methods, are answered by the
// player's element; the plug-in's scripting methods (the page script's list)
// by the movie that plays. `movieOf(el)` gives an element's movie, if any.
function movieHandles(page, movieOf) {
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
          var m = typeof k === 'string' ? movieOf(self) : undefined;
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

  // What a playing movie answers. The player offers no way to reach a
  // movie's timeline or variables from outside: the other methods keep their
  // idle answers, which keeps the page's script running, as Flash did for
  // movies without a timeline to move.
  var playing = {
    PercentLoaded: function () { return this.readyState === 2 ? 100 : 0; },
    IsPlaying: function () { return !!this.isPlaying; },
    Play: function () { this.play(); },
    StopPlay: function () { this.pause(); },
    TotalFrames: function () { var d = this.metadata; return d && typeof d.numFrames === 'number' ? d.numFrames : 0; }
  };
  var answer = function (player, name, args) {
    var f = playing[name];
    return f ? f.apply(player, args) : page.idleAnswer(name, args);
  };
  // On the player's element too, for a page that reaches it by its name.
  var addPluginMethods = function (player) {
    page.pluginMethods.forEach(function (name) {
      Object.defineProperty(player, name, {value: function () { return answer(this, name, arguments); },
                                           configurable: true, writable: true});
    });
  };
  page.answerPluginMethods(function (el, name, args) {
    var m = movieOf(el);
    return m ? {value: answer(m.player, name, args)} : null;
  });
  return {becomeHandle: becomeHandle, addPluginMethods: addPluginMethods};
}
