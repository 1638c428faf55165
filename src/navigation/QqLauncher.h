#pragma once

#include <QString>
#include <QStringList>

// Finding and starting the QQ desktop client, which runs under Wine. The main
// window keeps the path in its hidden box Text1 and hands it back here when
// one of its two commands runs.
namespace qq_launcher {

// The two commands that start the client; they differ only in their warning.
enum class QqCommand { qq_Click, ayxqq_Click };

// What a command did: started the client, or the text to show in a message
// box (caption appTitle()).
struct LaunchOutcome {
  bool started = false;
  QString message;
};

inline QString qqRegistryKey() { return QStringLiteral("SOFTWARE\\Tencent\\QQ2009"); }
inline QString qqRegistryValue() { return QStringLiteral("Install"); }

// The client below an installation folder: folder + "\Bin\QQ.exe". An empty
// folder gives exactly "\Bin\QQ.exe", which means "not installed".
// What wine is given to start `text1` (a Windows path) minimized with the focus.
QStringList wineArguments(const QString& text1);

QString qqClientPath(const QString& installFolder);

// The registry lookup and path building the main window does at load.
QString lookUpQqClientPath();

// The warning of `command` when QQ is not installed.
QString notInstalledWarning(QqCommand command);

// Runs `text1` (a Windows path) through wine with WINEPREFIX set to the
// prefix, detached. Text1 exactly "\Bin\QQ.exe" gives the command's warning.
// A path on a drive letter is first looked up in the prefix (drive_c or
// dosdevices/<x>:, letter case ignored as Windows does): a missing file or an
// unmapped drive gives a message naming the path, and wine is not started. A
// missing or unstartable wine gives a message too.
LaunchOutcome startQqClient(const QString& text1, QqCommand command);

}  // namespace qq_launcher
