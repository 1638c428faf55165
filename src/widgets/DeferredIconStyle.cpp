/*
 * Hands out the two toolbar extension icons as deferred icons, and every other standard icon
 * straight from the proxied style.
 */
#include "widgets/DeferredIconStyle.h"

#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include "widgets/DeferredIconEngine.h"

DeferredIconStyle::DeferredIconStyle() = default;

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const {
  if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
    return QProxyStyle::standardIcon(standardIcon, option, widget);
  // The option lives only for this call; the direction is all it tells here.
  const Qt::LayoutDirection direction = option ? option->direction : (widget ? widget->layoutDirection() : Qt::LeftToRight);
  // The engine may outlive the style, so it holds the base style through a QPointer and makes an
  // empty icon if that style is gone by the first draw.
  const QPointer<QStyle> base = baseStyle();
  return QIcon(new DeferredIconEngine([base, standardIcon, direction] {
    if (!base) return QIcon();
    // A fresh option carries only the direction taken now, and no widget is passed, since by the
    // time the icon is made that widget may be gone.
    QStyleOption directed;
    directed.direction = direction;
    return base->standardIcon(standardIcon, &directed, nullptr);
  }));
}
