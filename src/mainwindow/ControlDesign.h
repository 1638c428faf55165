#pragma once

#include <vector>

// The main window's controls as designed: name, kind, caption, rectangle in
// twips at the designed client size, font and colour. The window builds its
// controls from this table and its layout test checks against it, so the
// design is written once.
namespace control_design {

enum class Kind { Button, TextBox, CheckBox, Label, Browser };

struct Control {
  const char* name;
  Kind kind;
  const char* caption;  // UTF-8; empty for none
  int left, top, width, height;
  double fontPoints;  // the Song face in bold; 0 keeps the default font
  int colour;         // text colour as 0xRRGGBB; -1 keeps the default
  bool centred;
  bool hiddenAtStart;
};

// In the order the controls are made, which is also their stacking order
// before the window raises the row above the browser.
const std::vector<Control>& controls();

}  // namespace control_design
