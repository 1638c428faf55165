/*
 * Helpers for the hardening tests. TmpfsMount mounts a small tmpfs over a folder, which can be
 * filled to ENOSPC or remounted read-only, and detaches it on destruction. Other helpers list
 * leftover files and wait for captured message-box texts to settle by way of gui_test's event
 * pumping. The last ones check the program's windows through the shared session.
 */
#include "app/ProgramSession.h"
#include "support/HardeningSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "mainwindow/Form1.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"

namespace hardening {

bool runningAsRoot() { return ::geteuid() == 0; }

TmpfsMount::~TmpfsMount() {
  // MNT_DETACH unmounts lazily, so files still open in the folder do not block the unmount. This
  // only happens if mount() succeeded.
  if (m_mounted) ::umount2(m_folder.toLocal8Bit().constData(), MNT_DETACH);
}

bool TmpfsMount::mount(const QString& folder, const char* options, std::string* why) {
  m_folder = folder;
  // `options` is passed as tmpfs data (for example a size limit). `why` must be non-null, since it
  // is written on failure. m_folder is set even when mounting fails.
  if (::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
    *why = std::string("mount -t tmpfs -o ") + options + " " + folder.toStdString() + ": " + std::strerror(errno);
    return false;
  }
  m_mounted = true;
  return true;
}

bool TmpfsMount::remountReadOnly(std::string* why) {
  // MS_REMOUNT changes the flags of the mount made by mount(), which must have been called first.
  if (::mount("tmpfs", m_folder.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0) {
    *why = std::string("mount -o remount,ro ") + m_folder.toStdString() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool TmpfsMount::fill(std::string* why) {
  const QByteArray filler = (m_folder + QStringLiteral("/filler")).toLocal8Bit();
  const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::string("open filler: ") + std::strerror(errno);
    return false;
  }
  char block[4096];
  std::memset(block, 'f', sizeof block);
  int err = 0;
  for (;;) {
    // Whole blocks first, then single bytes, so not even a partial page is left.
    const ssize_t n = ::write(fd, block, sizeof block);
    // A partial write still counts as progress. The loop ends at the first failing write, whose
    // errno decides the result.
    if (n > 0) continue;
    err = errno;
    break;
  }
  // Single bytes then take up whatever room was left after the last partial block.
  while (::write(fd, block, 1) == 1) {
  }
  ::close(fd);
  struct statvfs st {};
  ::statvfs(m_folder.toLocal8Bit().constData(), &st);
  // Success needs both ENOSPC and zero blocks available to unprivileged users.
  if (err != ENOSPC || st.f_bavail != 0) {
    *why = std::string("filling stopped with ") + std::strerror(err) + ", blocks left " + std::to_string(st.f_bavail);
    return false;
  }
  return true;
}

QStringList strayFiles(const QString& folder, const QStringList& keep) {
  QStringList out;
  // Only files, hidden ones included; subfolders are not listed.
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names)
    if (!keep.contains(name)) out << name;
  return out;
}

QStringList settledMessages(const gui_test::MessageCapture& messages, int timeoutMs) {
  // On timeout the wait just ends, and the texts returned may be empty.
  gui_test::waitUntil([&] { return !messages.texts().isEmpty(); }, timeoutMs);
  // Anything queued behind the first message (posted events, X events) is handled now.
  gui_test::xRoundTrip();
  return messages.texts();
}

QStringList messagesAfterTheStart(const gui_test::MessageCapture& messages) {
  // The start's report goes out through the event queue right after the
  // start: once the queue (and the X server's events) is handled, a report
  // that is not there was never made.
  gui_test::xRoundTrip();
  return messages.texts();
}

QString osError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void expectRunning() {
  // An ASSERT failure here returns from this function only, not from the calling test.
  ASSERT_NE(gui_test::session().defaultWindow(), nullptr);
  EXPECT_TRUE(gui_test::session().defaultWindow()->isVisible());
  ASSERT_NE(gui_test::session().startupForm(), nullptr);
  EXPECT_TRUE(gui_test::session().startupForm()->isHidden());
}

// Slot 1 names item "dl01". The item is dereferenced unchecked.
QString slotCaption(int slot) { return gui_test::session().defaultWindow()->item(QStringLiteral("dl0%1").arg(slot))->text(); }

}  // namespace hardening
