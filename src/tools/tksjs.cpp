#include "tools/tksjs.h"

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>

#include "core/AppTitle.h"
#include "core/MorvanePaths.h"
#include "formats/WinPath.h"
#include "platform/RunState.h"
#include "platform/process/ProcessStarter.h"
#include "tools/CountdownList.h"

using tool_window::twips;
using tool_window::twipsRect;

namespace {
QDateTime now() { return RunState::current().clock().localNow(); }
}  // namespace

tksjs::tksjs() : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("批量倒计时工具V2.9 - Tovik工作室"));

  menu = new QMenuBar(this);
  add = menu->addAction(QStringLiteral("修改数据(&A)"));
  add->setObjectName(QStringLiteral("add"));
  shuaxin = menu->addAction(QStringLiteral("刷新(&F)"));
  shuaxin->setObjectName(QStringLiteral("shuaxin"));
  connect(add, &QAction::triggered, this, &tksjs::add_Click);
  connect(shuaxin, &QAction::triggered, this, &tksjs::shuaxin_Click);

  // The client area has the design size; the menu bar sits above it.
  auto* client = new QWidget(this);
  client->setFixedSize(twips(4695), twips(7335));
  List1 = new QListWidget(client);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(twipsRect(0, 0, 4695, 7080));
  List1->setUniformItemSizes(true);
  List1->setSelectionMode(QAbstractItemView::SingleSelection);
  Label1 = new QLabel(QStringLiteral("*数据文件在“C:\\Tovik工作室\\数据中心\\”文件夹中*"), client);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(twipsRect(0, 7080, 4695, 255));

  // Shown over the empty list when the data file cannot be read.
  m_note = new QLabel(client);
  m_note->setGeometry(List1->geometry().adjusted(12, 12, -12, -12));
  m_note->setAlignment(Qt::AlignCenter);
  m_note->setWordWrap(true);
  m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_note->setStyleSheet(QStringLiteral("color: #a00000;"));
  m_note->hide();

  tool_window::stackMenuAndClient(this, menu, client);
}

void tksjs::Form_Load() {
  List1->clear();
  const QDateTime loadedAt = now();
  const CountdownList::FileLines file = CountdownList::readFile(WinPath::toLocal(paths::countdownFile()));
  List1->addItems(CountdownList::render(file.lines, loadedAt.date()));
  m_note->setText(file.error);
  m_note->setVisible(!file.error.isEmpty());
  tool_window::makeTopmost(this);
  shuaxin->setText(QStringLiteral("刷新时间：") + loadedAt.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' '));
}

void tksjs::shuaxin_Click() {
  Form_Load();
  shuaxin->setText(QStringLiteral("刷新时间：") + now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void tksjs::add_Click() {
  QString error;
  if (!process::openWithDesktop(WinPath::toLocal(paths::countdownFile()), &error))
    QMessageBox::warning(this, appTitle(), QStringLiteral("无法打开数据文件进行编辑。\n%1").arg(error));
}

QString tksjs::note() const { return m_note->text(); }
