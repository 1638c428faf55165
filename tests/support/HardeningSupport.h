#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace gui_test {
class MessageCapture;
}

namespace hardening {

bool runningAsRoot();

// A size-limited tmpfs mounted over a folder for one test (drive C: itself),
// unmounted when the object goes. Mounting needs CAP_SYS_ADMIN, which the
// tests get in a user namespace of their own (tests/support/in_own_namespaces.sh);
// without it mount() fails and `why` says so, so the test can skip with that reason.
class TmpfsMount {
 public:
  TmpfsMount() = default;
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mount(const QString& folder, const char* options, std::string* why);
  bool remountReadOnly(std::string* why);
  // Writes a filler file until the file system reports ENOSPC; false (with
  // the reason) if it stops for another reason or space is still left.
  bool fill(std::string* why);

 private:
  QString m_folder;
  bool m_mounted = false;
};

// Names of files in `folder` other than `keep` (temporary files left behind).
QStringList strayFiles(const QString& folder, const QStringList& keep);

// Waits until at least one message was captured, then handles what was
// queued behind it, so a second message would have arrived too.
QStringList settledMessages(const gui_test::MessageCapture& messages, int timeoutMs = 8000);

// The messages of a start that is expected to say nothing: what the start
// queued has been handled, so an empty list proves none was made.
QStringList messagesAfterTheStart(const gui_test::MessageCapture& messages);

// The text the C library gives for an errno value, as the messages quote it.
QString osError(int err);

// The program is up: its main window shows and the start-up window hid itself.
void expectRunning();

// Caption of the main window's login command for slot 1..3.
QString slotCaption(int slot);

}  // namespace hardening
