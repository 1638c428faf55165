/*
 * Each scene is a window holding a page that paints a different picture at every frame, with one
 * control placed over the page's top edge; every test builds the same scene twice, one control
 * watched by OverlayLookCache and one left plain. Each frame both windows are grabbed and compared
 * channel by channel, allowing a difference of one level. picturesLaid counts the pictures the
 * cache laid for a control, and shows whether a frame used a picture or the control painted
 * itself. The order matters: windows exposed, then settle, then frames, so a picture exists before
 * any comparison counts. Kinds and changes are tables looked up by name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "widgets/OverlayLookCache.h"

namespace {

// Stands for the page: a new picture at every frame.
class MovingPage : public QWidget {
 public:
  using QWidget::QWidget;
  // Set by shot before each repaint; paintEvent derives the stripes' offset, their hue and the
  // line's ends from it, so consecutive frames differ.
  int frame = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Stripes start at minus the height so the left edge is covered; the hue is taken modulo 360
    // twice because x is negative at first, e.g. x = -104, frame 0 gives -312 % 360 = -312, then
    // +360 gives 48.
    for (int x = -height(); x < width(); x += 12)
      p.fillRect(QRect(x + frame * 5 % 12, 0, 6, height()), QColor::fromHsv(((x * 3 + frame * 40) % 360 + 360) % 360, 200, 230));
    p.setPen(Qt::black);
    // With the page 104 high, frame 3 draws from (0, 3) to (320, 101).
    p.drawLine(0, frame % height(), width(), height() - frame % height());
  }
};

// A window with a page and one control lying over its top edge, as the main window's top row does.
struct Scene {
  QWidget window;
  // A child of window, so it is deleted with the scene.
  MovingPage* page = new MovingPage(&window);
  QWidget* control = nullptr;

  explicit Scene(const std::function<QWidget*(QWidget*)>& make) {
    window.setFixedSize(320, 120);
    // The page starts 16 below the window's top and the control sits at (10, 4), so the control
    // covers both the bare window and the page's top edge.
    page->setGeometry(0, 16, 320, 104);
    control = make(&window);
    control->move(10, 4);
    // The page was made first; raising keeps the control above it.
    control->raise();
    window.show();
  }
  // The window at the page's given frame.
  QImage shot(int frame) {
    page->frame = frame;
    page->update();
    // grab renders the window with its children; converting to RGB32 gives both pictures one
    // format before pixels are compared.
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

// The largest difference of one colour channel between two pictures; a
// picture laid over the page may round a blended edge one level differently.
int largestDifference(const QImage& a, const QImage& b) {
  // 256 exceeds any one-channel difference, so pictures of different sizes fail any bound the
  // tests check.
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // For example (10, 20, 30) against (11, 20, 28) gives 2.
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

struct Kind {
  const char* name;
  std::function<QWidget*(QWidget*)> make;
};

// Each entry makes its control as a child of the given window; the check box, text box and filled
// label set their own font, colour, size or background so those looks are compared too.
const Kind kinds[] = {
    {"button", [](QWidget* w) { return new QPushButton(QStringLiteral("QQ农场"), w); }},
    {"check box",
     [](QWidget* w) {
       auto* box = new QCheckBox(QStringLiteral("自动回车 [慎用]"), w);
       QFont f = box->font();
       f.setPointSizeF(14.25);
       f.setBold(true);
       box->setFont(f);
       QPalette pal = box->palette();
       pal.setColor(QPalette::WindowText, Qt::red);
       box->setPalette(pal);
       // At (10, 4) this spans down to y 38, well across the page's edge at 16.
       box->resize(180, 34);
       return box;
     }},
    {"text box",
     [](QWidget* w) {
       auto* box = new QLineEdit(QStringLiteral("12"), w);
       box->setAlignment(Qt::AlignCenter);
       box->resize(40, 18);
       return box;
     }},
    {"label", [](QWidget* w) { return new QLabel(QStringLiteral("小时："), w); }},
    {"label with its own background",
     [](QWidget* w) {
       auto* label = new QLabel(QStringLiteral("00"), w);
       label->setAutoFillBackground(true);
       QPalette pal = label->palette();
       pal.setColor(QPalette::Window, QColor(255, 255, 200));
       label->setPalette(pal);
       return label;
     }},
};

// Brings the cached scene to the point where its control has a picture.
void settle(Scene& scene) {
  // One shot paints page and control once; processEvents then runs whatever that left waiting, so
  // frame 1 can use a picture.
  scene.shot(0);
  QCoreApplication::processEvents();
}

TEST(OverlayLookCache, TheControlOverAMovingPageLooksAsWhenItPaintsItself) {
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The plain scene shows how the control looks painting itself, the reference for every frame.
    Scene cached(kind.make), plain(kind.make);
    OverlayLookCache looks;
    looks.watch(cached.control);
    // Both windows must be on screen before grab gives comparable pictures.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cached.window) && QTest::qWaitForWindowExposed(&plain.window));
    settle(cached);
    for (int frame = 1; frame <= 3; ++frame) {
      const qint64 before = looks.picturesLaid(cached.control);
      // Each frame must match the plain scene and also raise the count, so a frame where the
      // control merely painted itself fails.
      EXPECT_LE(largestDifference(cached.shot(frame), plain.shot(frame)), 1) << "frame " << frame;
      EXPECT_GT(looks.picturesLaid(cached.control), before) << "painted itself at frame " << frame;
    }
  }
}

struct Change {
  const char* name;
  const char* kind;  // which of the kinds above it applies to
  std::function<void(QWidget*)> apply;
};

// Changes made by code, most of which send the control no event of its own.
const Change changes[] = {
    {"ticked", "check box", [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); }},
    {"new caption", "button", [](QWidget* w) { static_cast<QPushButton*>(w)->setText(QStringLiteral("开始定时")); }},
    {"held down", "button", [](QWidget* w) { static_cast<QPushButton*>(w)->setDown(true); }},
    {"new text", "text box", [](QWidget* w) { static_cast<QLineEdit*>(w)->setText(QStringLiteral("59")); }},
    {"read-only", "text box", [](QWidget* w) { static_cast<QLineEdit*>(w)->setReadOnly(true); }},
    {"new label", "label", [](QWidget* w) { static_cast<QLabel*>(w)->setText(QStringLiteral("分：")); }},
    {"disabled", "button", [](QWidget* w) { w->setEnabled(false); }},
    {"larger font", "label", [](QWidget* w) {
       QFont f = w->font();
       f.setPointSize(f.pointSize() + 4);
       w->setFont(f);
     }},
    {"new colour", "check box", [](QWidget* w) {
       QPalette pal = w->palette();
       pal.setColor(QPalette::WindowText, Qt::blue);
       w->setPalette(pal);
     }},
    {"resized", "text box", [](QWidget* w) { w->resize(w->width() + 30, w->height()); }},
    {"the window's larger font", "label", [](QWidget* w) {
       QFont f = w->parentWidget()->font();
       f.setPointSize(f.pointSize() + 4);
       w->parentWidget()->setFont(f);
     }},
    {"the window's colours", "button", [](QWidget* w) {
       QPalette pal = w->parentWidget()->palette();
       pal.setColor(QPalette::ButtonText, Qt::darkGreen);
       pal.setColor(QPalette::Button, QColor(200, 230, 255));
       w->parentWidget()->setPalette(pal);
     }},
};

TEST(OverlayLookCache, AChangeMadeByCodeShowsAtTheNextFrameAndIsKeptAfterwards) {
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
      if (std::string(k.name) == change.kind) kind = &k;
    ASSERT_TRUE(kind);
    Scene cached(kind->make), plain(kind->make);
    OverlayLookCache looks;
    looks.watch(cached.control);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cached.window) && QTest::qWaitForWindowExposed(&plain.window));
    settle(cached);
    const qint64 before = looks.picturesLaid(cached.control);
    cached.shot(1);
    // Without a picture laid at frame 1 there would be no stale look to catch after the change.
    ASSERT_GT(looks.picturesLaid(cached.control), before) << "no picture to go stale";

    change.apply(cached.control);
    // The same change is applied to both controls so their looks stay comparable.
    change.apply(plain.control);
    // Frame 2 comes straight after the change, with no events run, so the cache must notice a
    // change made by code by itself.
    EXPECT_LE(largestDifference(cached.shot(2), plain.shot(2)), 1) << "the old look was laid";
    // Lets the new picture be taken; frame 3 must then match and be laid from it.
    QCoreApplication::processEvents();
    const qint64 redrawn = looks.picturesLaid(cached.control);
    EXPECT_LE(largestDifference(cached.shot(3), plain.shot(3)), 1) << "the new picture differs";
    EXPECT_GT(looks.picturesLaid(cached.control), redrawn) << "the new look is not kept";
  }
}

TEST(OverlayLookCache, AControlWithSomethingOfItsOwnGoingOnPaintsItself) {
  // Index 2 of kinds is the text box; reordering kinds changes which control this is.
  Scene scene(kinds[2].make);  // a text box
  auto* box = static_cast<QLineEdit*>(scene.control);
  OverlayLookCache looks;
  looks.watch(box);
  scene.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
  box->clearFocus();  // the window gave it to its only control
  QCoreApplication::processEvents();
  settle(scene);
  const qint64 settled = looks.picturesLaid(box);
  scene.shot(1);
  ASSERT_GT(looks.picturesLaid(box), settled);

  // A style's animation step reaches the control as an event and nothing else.
  QEvent step(QEvent::StyleAnimationUpdate);
  // sendEvent delivers the step at once, before frame 2 is grabbed.
  QCoreApplication::sendEvent(box, &step);
  const qint64 animating = looks.picturesLaid(box);
  scene.shot(2);
  EXPECT_EQ(looks.picturesLaid(box), animating) << "a picture laid in the middle of an animation";

  // Focused, its cursor blinks: it paints itself at every frame.
  box->setFocus();
  ASSERT_TRUE(box->hasFocus());
  // While focused the control has no look in the cache.
  EXPECT_TRUE(OverlayLookCache::lookOf(box).isEmpty());
  const qint64 focused = looks.picturesLaid(box);
  for (int frame = 3; frame < 6; ++frame) {
    scene.shot(frame);
    QCoreApplication::processEvents();
  }
  // Frames 3 to 5 lay no picture, with events run after each.
  EXPECT_EQ(looks.picturesLaid(box), focused);
}

TEST(OverlayLookCache, AControlGoneWithItsPictureStillToDrawIsForgotten) {
  // Index 0 of kinds is the button.
  Scene scene(kinds[0].make);  // a button
  OverlayLookCache looks;
  looks.watch(scene.control);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
  settle(scene);
  scene.shot(1);
  ASSERT_GT(looks.picturesLaid(scene.control), 0);
  // A new caption makes the laid picture stale.
  static_cast<QPushButton*>(scene.control)->setText(QStringLiteral("QQ牧场"));
  scene.shot(2);  // paints itself and asks for a new picture
  // Kept only to ask the cache by the deleted control's old address.
  const QWidget* gone = scene.control;
  delete scene.control;
  QCoreApplication::processEvents();
  // Zero means the cache dropped the deleted control, pending picture included.
  EXPECT_EQ(looks.picturesLaid(gone), 0);
}

}  // namespace
