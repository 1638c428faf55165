#include "web/WebEngineStart.h"

#include "platform/desktop/QtChineseTexts.h"
#include "platform/process/ChildEnvironment.h"
#include "web/GraphicsStack.h"
#include "web/flash/PlayerSchemeHandler.h"

void WebEngineStart::beforeApplication() {
  graphics_stack::prepare(graphics_stack::choose());
  // The engine takes its language (error pages, its menus) from the default locale as it starts.
  qt_chinese_texts::setLocale();
  // The engine sets this one variable as it starts, while the start-up's
  // workers read the environment. Set now, before any thread, the engine's
  // setting only replaces its value in place instead of moving the whole
  // environment under a reader.
  child_environment::setForThisProcess("force_s3tc_enable", "true");
  PlayerSchemeHandler::registerScheme();
}
