#pragma once

// What the browser engine needs before the application object exists: the
// way the windows draw (which decides whether OpenGL is loaded at all) and the
// Flash player's URL scheme, which the engine accepts only before it starts.
class WebEngineStart {
 public:
  // Once per process, before QApplication is made.
  static void beforeApplication();
};
