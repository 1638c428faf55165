#pragma once

#include <QString>

// The program is Chinese by design, whatever the desktop's locale: Qt's own
// texts (message box buttons, file dialogs, the browser's page menu) come
// from Qt's Simplified Chinese translations, and the default locale, which
// the browser engine starts with (its error pages and menus), is zh_CN.
namespace qt_chinese_texts {

// Before the application object: the locale every later part starts with.
void setLocale();
// After it: installs the translations. Empty on success, else what is
// missing (the program then goes on with Qt's English texts).
QString install();

}  // namespace qt_chinese_texts
