// The session bench's busy movie, as busy as a game's farm scene: 150 sprites
// that move every frame, each with a glow and a drop shadow, and a line of
// text rewritten every frame, at the 30 frames a second of its header. It
// counts the frames it has run; the page reads the count once a second
// (frames(), through ExternalInterface) for the frames per second. Every
// position follows from the frame number alone, so frame N looks the same
// in every player and every run.
import flash.display.Sprite;
import flash.events.Event;
import flash.external.ExternalInterface;
import flash.filters.DropShadowFilter;
import flash.filters.GlowFilter;
import flash.text.TextField;
import flash.text.TextFormat;

class BusyMovie {
  static inline var WIDTH = 800;
  static inline var HEIGHT = 600;
  static inline var COUNT = 150;
  static var frames = 0;
  // Stops the movie at a frame (for screenshots of one exact frame); -1 runs on.
  static var holdAt = -1;

  static function main() {
    var root = flash.Lib.current;
    var sprites = new Array<Sprite>();
    for (i in 0...COUNT) {
      var s = new Sprite();
      var g = s.graphics;
      g.beginFill(0x203040 + ((i * 0x3A5F17) & 0xCFCFCF));
      if (i % 3 == 0) g.drawCircle(0, 0, 14) else if (i % 3 == 1) g.drawRect(-12, -12, 24, 24) else g.drawEllipse(-16, -9, 32, 18);
      g.endFill();
      s.filters = [new GlowFilter(0xFFEE44, 0.8, 8, 8, 2, 1), new DropShadowFilter(4, 45, 0x000000, 0.6, 6, 6, 1, 1)];
      root.addChild(s);
      sprites.push(s);
    }
    var text = new TextField();
    text.defaultTextFormat = new TextFormat("_sans", 18, 0x102030, true);
    text.width = 700;
    text.height = 28;
    text.x = 10;
    text.y = 8;
    root.addChild(text);

    var place = function() {
      for (i in 0...COUNT) {
        // A bounce inside the stage: a triangle wave of the frame number per axis.
        var s = sprites[i];
        s.x = wave(37 * i + frames * (2 + i % 5), WIDTH - 40) + 20;
        s.y = wave(53 * i + frames * (1 + i % 4), HEIGHT - 80) + 60;
        s.rotation = (frames * (i % 7 + 1)) % 360;
      }
      text.text = "frame " + frames + " · score " + (frames * 37 % 100000) + " · coins " + (frames * 13 % 9999);
    };
    place();
    root.addEventListener(Event.ENTER_FRAME, function(_) {
      if (holdAt >= 0 && frames >= holdAt) return;
      frames++;
      place();
    });
    if (ExternalInterface.available) {
      ExternalInterface.addCallback("frames", function():Int {
        return frames;
      });
      ExternalInterface.addCallback("holdAt", function(frame:Int):Void {
        holdAt = frame;
      });
      ExternalInterface.call("movieReady");
    }
  }

  static function wave(v:Int, span:Int):Int {
    var m = v % (2 * span);
    return m < span ? m : 2 * span - m;
  }
}
