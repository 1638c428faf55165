/*
 * Builds the fixed About window. A version badge, a title and a heading are placed at twip
 * positions, and then seven coloured paragraphs are stacked in a word-wrapping column below them.
 * The labels are kept in public members. Form_Load only keeps the window on top.
 */
#include "tools/guanyu.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/desktop/CjkFont.h"

using tool_window::label;
using tool_window::twips;
using tool_window::twipsRect;

guanyu::guanyu() : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("关于"));
  setFixedSize(twips(7410), twips(6390));
  tool_window::paintBackground(this, QColor(255, 255, 192));

  // Only the badge fills its own yellow background; the title and the heading pass no background,
  // so they show the window's light yellow.
  badge = label(this, QStringLiteral("版本V6.0"), twipsRect(120, 150, 1215, 375), cjk_font::font(cjk_font::Face::Yahei, 12), QColor(0, 192, 0),
                QColor(255, 255, 0));
  badge->setAlignment(Qt::AlignCenter);
  title = label(this, QStringLiteral("Tovik工作室 开发程序"), twipsRect(1455, 90, 5835, 495), cjk_font::font(cjk_font::Face::Yahei, 15.75),
                QColor(0, 0, 255));
  heading = label(this, QStringLiteral("Morvane V6.0 程序说明："), twipsRect(120, 720, 7170, 375), cjk_font::font(cjk_font::Face::Yahei, 12),
                  QColor(255, 0, 0));

  struct Paragraph {
    QString text;
    // An invalid colour in this table stands for the window's normal text colour.
    QColor colour;  // invalid: the default text colour
  };
  const Paragraph texts[] = {
      {QStringLiteral("    1. 本版本是一次大升级，先后经历了11个测试版和1个查错版。新增自定义帐号密码自动输入、"
                      "多个一键登录页面、设置程序、定时提醒和托盘功能，并保留了自动回车、自动黄手、"
                      "农牧场数据包、装扮倒计时工具和Alt键菜单。"),
       QColor()},
      {QStringLiteral("    2. 帐号密码自动输入：帐号在设置程序中设定，按F1、F2、F3即可输入对应的帐号和密码。"),
       QColor(0, 128, 0)},
      {QStringLiteral("    3. 自动回车：周期在设置程序中设定，用于开垦土地。此功能有风险，打开农场仓库时请勿开启，"
                      "用完请及时关闭。"),
       QColor(255, 0, 0)},
      {QStringLiteral("    4. 自动黄手：周期在设置程序中设定，用于收获。开启期间鼠标的开垦、除草、除虫工具无法使用，"
                      "仅适用于农场。"),
       QColor(255, 128, 0)},
      {QStringLiteral("    5. 设置程序：专为本程序制作，现为1.3公测版，可以按自己的需要调整本程序。"), QColor(0, 0, 255)},
      {QStringLiteral("    6. 定时提醒：主页面上的定时器到点后会播放一段音乐，提醒您及时操作，减少游戏中的损失。"),
       QColor(0, 0, 0)},
      {QStringLiteral("    7. 更多新功能等您去发现，发现程序错误欢迎向我们反馈。"), QColor(0, 0, 0)},
  };

  // The paragraphs wrap inside one column under the heading.
  auto* column = new QWidget(this);
  // The column starts just under the heading: 720 + 375 = 1095 twips, so the column begins at
  // 1140.
  column->setGeometry(twipsRect(120, 1140, 7170, 5130));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(twips(90));
  for (const Paragraph& p : texts) {
    // The geometry is left empty because the layout places the label. The fallback colour is read
    // from the window palette, where paintBackground changed only the Window role.
    QLabel* l = label(column, p.text, QRect(), cjk_font::font(cjk_font::Face::Yahei, 9),
                      p.colour.isValid() ? p.colour : palette().color(QPalette::WindowText));
    l->setWordWrap(true);
    // The number is taken before the append, so the names run paragraph1 to paragraph7.
    l->setObjectName(QStringLiteral("paragraph%1").arg(paragraphs.size() + 1));
    layout->addWidget(l);
    paragraphs.append(l);
  }
  // The stretch keeps the paragraphs packed at the top and leaves any spare height below the last
  // one.
  layout->addStretch(1);
}

void guanyu::Form_Load() { tool_window::makeTopmost(this); }
