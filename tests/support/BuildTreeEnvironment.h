#pragma once

#include <QtGlobal>

namespace test_support {

// What ctest gives every test program, given here too, so that a test program
// run by hand finds the program's modules and the sources as under ctest:
// MORVANE_SOURCE_DIR, MORVANE_HTTP_MODULE and MORVANE_SOUND_MODULE, each
// only where it is not set already. Called first in the tests' mains.
inline void useBuildTree() {
#ifdef MORVANE_TEST_SOURCE_DIR
  if (!qEnvironmentVariableIsSet("MORVANE_SOURCE_DIR")) qputenv("MORVANE_SOURCE_DIR", MORVANE_TEST_SOURCE_DIR);
#endif
#ifdef MORVANE_TEST_HTTP_MODULE
  if (!qEnvironmentVariableIsSet("MORVANE_HTTP_MODULE")) qputenv("MORVANE_HTTP_MODULE", MORVANE_TEST_HTTP_MODULE);
#endif
#ifdef MORVANE_TEST_SOUND_MODULE
  if (!qEnvironmentVariableIsSet("MORVANE_SOUND_MODULE")) qputenv("MORVANE_SOUND_MODULE", MORVANE_TEST_SOUND_MODULE);
#endif
}

}  // namespace test_support
