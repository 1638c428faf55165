#pragma once

#include <thread>

// Readies, on a worker thread, two things the first window would otherwise
// wait for on the GUI thread: the session bus connection (the accessibility
// bridge asks for it at the first control, the tray icon registers over it)
// and the system's font list. Made right before the browser engine starts,
// whose start keeps the GUI thread waiting for its helper process anyway.
// The worker reads the environment: nothing may add a variable while it
// runs (the engine's one variable is set before, see WebEngineStart).
class DesktopWarmUp {
 public:
  DesktopWarmUp();
  // Waits for the worker.
  ~DesktopWarmUp();
  DesktopWarmUp(const DesktopWarmUp&) = delete;
  DesktopWarmUp& operator=(const DesktopWarmUp&) = delete;

 private:
  std::thread m_worker;
};
