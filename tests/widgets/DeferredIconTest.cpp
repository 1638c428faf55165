/*
 * Tests check that an icon engine built from a maker function runs that maker only when the icon
 * is first drawn, and only once for all copies sharing the engine, even when a copy detaches
 * before that first use. A style is checked to give the toolbar overflow icons, and other standard
 * icons, exactly as its base style draws them. The program's icon is checked to hold a 256 by 256
 * picture whose middle is drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>

#include "widgets/AppIcon.h"
#include "widgets/DeferredIconEngine.h"
#include "widgets/DeferredIconStyle.h"

namespace {

// A plain red 16 by 16 pixmap, so one pixel read back shows whether the maker's icon was used.
QIcon redSquare() {
  QPixmap p(16, 16);
  p.fill(Qt::red);
  return QIcon(p);
}

TEST(DeferredIconEngine, MakesTheIconOnceAtItsFirstUse) {
  int made = 0;
  QIcon icon(new DeferredIconEngine([&] {
    ++made;
    return redSquare();
  }));
  // The copy shares the engine with icon, so drawing it later must not call the maker again.
  const QIcon copy = icon;
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(made, 0) << "made before anything drew it";

  const QImage drawn = icon.pixmap(16, 16).toImage();
  EXPECT_EQ(made, 1);
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.pixelColor(8, 8), QColor(Qt::red));
  // Asked for 64 by 64, the made icon reports its own pixmap's 16 by 16 rather than the size asked
  // for.
  EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(16, 16));
  EXPECT_EQ(copy.pixmap(16, 16).toImage().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(made, 1) << "made again";
}

TEST(DeferredIconEngine, ACopyMadeBeforeTheFirstUseMakesItsOwn) {
  int made = 0;
  QIcon icon(new DeferredIconEngine([&] {
    ++made;
    return redSquare();
  }));
  // Detaching clones the engine before anything drew it; the original then drawing red with one
  // call in all shows the clone did not run the maker as it was made.
  QIcon changed = icon;
  QPixmap blue(32, 32);
  blue.fill(Qt::blue);
  changed.addPixmap(blue);  // detaches: the engine is cloned
  EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  EXPECT_EQ(made, 1);
}

TEST(DeferredIconStyle, OverflowIconsLookAsTheBaseStyleDrawsThemAndOthersPassThrough) {
  DeferredIconStyle style;
  const QStyle::StandardPixmap overflow[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                             QStyle::SP_ToolBarVerticalExtensionButton};
  for (QStyle::StandardPixmap sp : overflow) {
    SCOPED_TRACE(int(sp));
    const QImage ours = style.standardIcon(sp).pixmap(16, 16).toImage();
    const QImage base = style.baseStyle()->standardIcon(sp).pixmap(16, 16).toImage();
    ASSERT_FALSE(base.isNull());
    // QImage equality needs the same size, format and every pixel.
    EXPECT_EQ(ours, base);
  }
  const QImage ours = style.standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16).toImage();
  EXPECT_EQ(ours, style.baseStyle()->standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16).toImage());
}

TEST(AppIcon, IsTheProgramsIconAtFullSize) {
  const QIcon icon = appIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
  const QImage image = icon.pixmap(256, 256).toImage();
  // Only the alpha of the middle pixel is checked, so any drawn colour passes.
  EXPECT_GT(qAlpha(image.pixel(128, 128)), 0) << "the middle of the icon is drawn";
}

}  // namespace
