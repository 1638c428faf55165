#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>

#include "formats/Twips.h"

class QLabel;
class QMenuBar;
class QWidget;

// What the four data-tool windows share: twips geometry, fonts with a CJK
// fallback, the topmost flag and the one-instance show.
namespace tool_window {

// Design sizes are in twips; 15 twips make one pixel at 96 dots per inch.
inline int twips(int t) { return twip::toPixels(t); }
inline QRect twipsRect(int x, int y, int w, int h) { return twip::toPixels(x, y, w, h); }

// Keeps the window above all other windows. Set before the first show where
// possible: changing the flags of a shown window hides it, so it is shown again.
void makeTopmost(QWidget* window);

// Shows the window, out of the minimized state, on top and active.
void bringForward(QWidget* window);

// A plain label at `geometry` (pixels, see twipsRect); an invalid `background` keeps the parent's.
QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
              const QColor& foreground, const QColor& background = QColor());

// Lays the window out as its menu bar above its client area, the window's
// size fixed to theirs.
void stackMenuAndClient(QWidget* window, QMenuBar* menu, QWidget* client);

// Fills the widget's background with `color`.
void paintBackground(QWidget* widget, const QColor& color);

// The one instance of a tool window: made by `make` and loaded when `slot`
// is empty, else brought forward without loading again. The window deletes
// itself on close, which empties `slot`.
template <class Window, class Make>
Window* showSingle(QPointer<Window>& slot, Make make) {
  if (slot) {
    bringForward(slot);
    return slot;
  }
  slot = make();
  slot->Form_Load();
  bringForward(slot);
  return slot;
}

}  // namespace tool_window
