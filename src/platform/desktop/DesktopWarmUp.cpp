#include "platform/desktop/DesktopWarmUp.h"

#include <QDBusConnection>
#include <QFontDatabase>

DesktopWarmUp::DesktopWarmUp()
    : m_worker([] {
        // Both are shared by all threads and guarded by Qt; the GUI thread
        // that needs one before it is ready waits for it as it would have.
        QDBusConnection::sessionBus();
        QFontDatabase::families();
      }) {}

DesktopWarmUp::~DesktopWarmUp() { m_worker.join(); }
