#pragma once

// What the browser engine needs before the application object exists: its
// language (Chinese, whatever the desktop's locale), the
// way the windows draw (which decides whether OpenGL is loaded at all), the
// Flash player's URL scheme, which the engine accepts only before it starts,
// and the environment variable the engine sets as it starts (so that its
// start adds none while the start-up's workers read the environment).
class WebEngineStart {
 public:
  // Once per process, before QApplication is made.
  static void beforeApplication();
};
