#include "web/WebEngineStart.h"

#include "web/GraphicsStack.h"
#include "web/flash/PlayerSchemeHandler.h"

void WebEngineStart::beforeApplication() {
  graphics_stack::prepare(graphics_stack::choose());
  PlayerSchemeHandler::registerScheme();
}
