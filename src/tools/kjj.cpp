#include "tools/kjj.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/desktop/CjkFont.h"

using tool_window::label;
using tool_window::twips;
using tool_window::twipsRect;

kjj::kjj(const QList<Row>& rows) : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("快捷键说明"));
  // The designed window holds seven rows; each further row makes it one row taller.
  const int extra = 360 * std::max(0, int(rows.size()) - 7);
  setFixedSize(twips(3240), twips(4455 + extra));
  const QColor cyan(192, 255, 255);
  tool_window::paintBackground(this, cyan);

  title = label(this, QStringLiteral("快 捷 键 说 明"), twipsRect(120, 240, 3015, 375), cjk_font::font(cjk_font::Face::Song, 15.75, true),
                QColor(0, 0, 255));
  title->setAlignment(Qt::AlignCenter);

  int top = 840;
  for (const Row& r : rows) {
    names.append(label(this, r.what, twipsRect(240, top, 1335, 255), cjk_font::font(cjk_font::Face::Song, 9), QColor(0, 128, 0)));
    keys.append(label(this, r.keys, twipsRect(1680, top, 1335, 255), cjk_font::font(cjk_font::Face::Song, 9, true),
                      QColor(255, 0, 0)));
    top += 360;
  }

  // A frame with its caption on the top line: the box is small, so the text
  // gets all the room below the caption (and a slightly smaller font).
  Frame1 = new QGroupBox(QStringLiteral("Alt键切换说明："), this);
  Frame1->setGeometry(twipsRect(120, 3480 + extra, 3015, 855));
  Frame1->setFont(cjk_font::font(cjk_font::Face::Song, 8));
  Frame1->setStyleSheet(QStringLiteral(
      "QGroupBox { background-color: rgb(192, 255, 255); color: rgb(0, 0, 255); border: 1px solid rgb(128, 160, 160);"
      " margin-top: 6px; padding: 0px; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0px 2px; }"));

  altText = label(Frame1,
                  QStringLiteral("    本软件的菜单采用是Alt键切换，使用时按住Alt键+字母键即可完成菜单操作。"
                                 "例如：运行QQ(Alt+G D)"),
                  QRect(), cjk_font::font(cjk_font::Face::Song, 8), QColor(255, 128, 0));
  altText->setWordWrap(true);
  altText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* frameLayout = new QVBoxLayout(Frame1);
  frameLayout->setContentsMargins(3, 5, 3, 0);
  frameLayout->addWidget(altText);
}

void kjj::Form_Load() { tool_window::makeTopmost(this); }
