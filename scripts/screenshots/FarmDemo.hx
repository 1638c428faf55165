// A farm drawn for the program's screenshots: the kind of scene the game
// pages show, made here so that no outside site's content is pictured.
class FarmDemo {
  static function main() {
    var g = flash.Lib.current.graphics;
    g.beginFill(0x8FD3FF);
    g.drawRect(0, 0, 760, 440);
    g.endFill();
    g.beginFill(0xFFD84A);
    g.drawCircle(690, 64, 38);
    g.endFill();
    g.beginFill(0xFFFFFF, 0.9);
    g.drawEllipse(420, 40, 120, 36);
    g.drawEllipse(470, 26, 90, 40);
    g.endFill();
    g.beginFill(0x6CC24A);
    g.drawRect(0, 170, 760, 270);
    g.endFill();
    // The barn.
    g.beginFill(0xC0392B);
    g.drawRect(40, 96, 130, 94);
    g.endFill();
    g.beginFill(0x7B241C);
    g.moveTo(28, 96);
    g.lineTo(105, 44);
    g.lineTo(182, 96);
    g.lineTo(28, 96);
    g.endFill();
    g.beginFill(0xFFF3D6);
    g.drawRect(88, 132, 34, 58);
    g.endFill();
    // Three rows of plots, each with its crop.
    var crops = [0x2E8B32, 0xE67E22, 0xD63031, 0xF1C40F];
    for (row in 0...3) {
      for (col in 0...5) {
        var x = 230 + col * 100 - row * 24;
        var y = 214 + row * 70;
        g.beginFill(0x8B5A2B);
        g.drawRoundRect(x, y, 86, 48, 18, 18);
        g.endFill();
        g.beginFill(crops[(row + col) % crops.length]);
        g.drawCircle(x + 26, y + 22, 9);
        g.drawCircle(x + 43, y + 16, 9);
        g.drawCircle(x + 60, y + 22, 9);
        g.endFill();
      }
    }
  }
}
