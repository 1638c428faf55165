// The test movie of the scripting and network tests: a red square on its
// stage, methods for the page (ExternalInterface.addCallback), and loads
// that report back to the page. Built by the tests' CMake file with haxe.
import flash.display.Loader;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.net.URLRequestMethod;

class ScriptMovie {
  static function main() {
    var g = flash.Lib.current.graphics;
    g.beginFill(0xFF0000);
    g.drawRect(50, 50, 100, 100);
    g.endFill();
    if (!ExternalInterface.available) return;
    ExternalInterface.addCallback("echo", function(v:Dynamic):Dynamic {
      return v;
    });
    // Calls a page function by the name it is given (a dotted name or a
    // function expression) and returns what it returned.
    ExternalInterface.addCallback("callPage", function(name:String, arg:Dynamic):Dynamic {
      return ExternalInterface.call(name, arg);
    });
    ExternalInterface.addCallback("loadText", loadText);
    ExternalInterface.addCallback("loadMovie", loadMovie);
    ExternalInterface.call("movieReady", ExternalInterface.objectID);
  }

  // Reports "<tag> ok <text>", "<tag> io" or "<tag> security" to the page's movieLoaded.
  static function loadText(tag:String, url:String, method:String, body:String, contentType:String):Void {
    var request = new URLRequest(url);
    if (method == "POST") {
      request.method = URLRequestMethod.POST;
      request.data = body;
      request.contentType = contentType;
    }
    var loader = new URLLoader();
    loader.addEventListener(Event.COMPLETE, function(_) {
      ExternalInterface.call("movieLoaded", tag + " ok " + Std.string(loader.data));
    });
    loader.addEventListener(IOErrorEvent.IO_ERROR, function(_) {
      ExternalInterface.call("movieLoaded", tag + " io");
    });
    loader.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) {
      ExternalInterface.call("movieLoaded", tag + " security");
    });
    loader.load(request);
  }

  // Loads another movie or an image for display; reports "<tag> ok <bytes>" or "<tag> io".
  static function loadMovie(tag:String, url:String):Void {
    var loader = new Loader();
    loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(_) {
      ExternalInterface.call("movieLoaded", tag + " ok " + loader.contentLoaderInfo.bytesTotal);
    });
    loader.contentLoaderInfo.addEventListener(IOErrorEvent.IO_ERROR, function(_) {
      ExternalInterface.call("movieLoaded", tag + " io");
    });
    loader.contentLoaderInfo.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) {
      ExternalInterface.call("movieLoaded", tag + " security");
    });
    loader.load(new URLRequest(url));
  }
}
