#pragma once

#include <QByteArray>

namespace gui_test {

// Host resolver rules put before the one that maps every host onto the test
// server, for the browser and the program alike. A test binary that needs
// servers of its own behind names and ports defines it (and may start them
// there); by default there are none. Called once, after the application
// exists and before any browser starts.
QByteArray extraHostRules();

}  // namespace gui_test
