#pragma once

#include <QProxyStyle>

// The application's style, unchanged but for when it makes the menu bar's
// overflow icons: every menu bar asks for them as it is built, and making
// them loads all image-format plug-ins installed (Qt reads its own icon files
// without naming their format). They are made when first shown instead,
// which is when the menu bar is too narrow for its menus.
class DeferredIconStyle final : public QProxyStyle {
 public:
  DeferredIconStyle();
  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};
