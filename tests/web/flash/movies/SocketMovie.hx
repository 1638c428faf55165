// The test movie of the socket tests: opens a Socket or an XMLSocket when
// the page asks, and tells the page's socketEvent(kind, detail) what
// happened. Built by the tests' CMake file with haxe.
import flash.events.DataEvent;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.net.XMLSocket;
import flash.utils.ByteArray;

class SocketMovie {
  static var socket:Socket;
  static var xml:XMLSocket;
  static var received = 0;
  static var sum = 0;        // a running checksum of what came
  static var firstBytes = "";  // the first bytes that came, in hex

  static function tell(kind:String, detail:String):Void {
    ExternalInterface.call("socketEvent", kind, detail);
  }

  static function main() {
    if (!ExternalInterface.available) return;
    ExternalInterface.addCallback("openSocket", openSocket);
    ExternalInterface.addCallback("openXml", openXml);
    ExternalInterface.addCallback("sendHex", sendHex);
    ExternalInterface.addCallback("sendPattern", sendPattern);
    ExternalInterface.addCallback("sendXml", function(text:String):Void { xml.send(text); });
    ExternalInterface.addCallback("received", function():String { return received + " " + sum + " " + firstBytes; });
    ExternalInterface.addCallback("closeSocket", function():Void {
      if (socket != null) socket.close();
      if (xml != null) xml.close();
    });
    ExternalInterface.call("movieReady", ExternalInterface.objectID);
  }

  static function watch(target:flash.events.EventDispatcher):Void {
    target.addEventListener(Event.CONNECT, function(_) { tell("connect", ""); });
    target.addEventListener(Event.CLOSE, function(_) { tell("close", ""); });
    target.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) { tell("ioError", e.text); });
    target.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e:SecurityErrorEvent) { tell("securityError", e.text); });
  }

  static function openSocket(host:String, port:Int):Void {
    received = 0;
    sum = 0;
    firstBytes = "";
    socket = new Socket();
    watch(socket);
    socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
      var bytes = new ByteArray();
      socket.readBytes(bytes);
      for (i in 0...bytes.length) {
        var b = bytes[i];
        if (firstBytes.length < 64) firstBytes += StringTools.hex(b, 2);
        sum = (sum * 31 + b) % 65521;
      }
      received += bytes.length;
      tell("data", Std.string(received));
    });
    socket.connect(host, port);
  }

  static function openXml(host:String, port:Int):Void {
    xml = new XMLSocket();
    watch(xml);
    xml.addEventListener(DataEvent.DATA, function(e:DataEvent) { tell("xml", e.data); });
    xml.connect(host, port);
  }

  static function sendHex(hex:String):Void {
    var bytes = new ByteArray();
    var i = 0;
    while (i + 1 < hex.length) {
      bytes.writeByte(Std.parseInt("0x" + hex.substr(i, 2)));
      i += 2;
    }
    socket.writeBytes(bytes);
    socket.flush();
  }

  // `total` bytes of the pattern i % 251, written in pieces of `piece`.
  static function sendPattern(total:Int, piece:Int):Void {
    var sent = 0;
    while (sent < total) {
      var bytes = new ByteArray();
      var n = total - sent < piece ? total - sent : piece;
      for (k in 0...n) bytes.writeByte((sent + k) % 251);
      socket.writeBytes(bytes);
      socket.flush();
      sent += n;
    }
  }
}
