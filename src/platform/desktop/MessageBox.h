#pragma once

#include <QString>
#include <functional>

class QWidget;

// Modal OK-only message boxes with the program's title as caption (the
// application name, which the program sets to its title at start). Tests
// install a sink to see the texts without a modal loop.
namespace msgbox {

void show(const QString& text, QWidget* parent = nullptr);

// Shows `text` the first time `topic` comes up in this run (RunState keeps
// what was told), and nothing after: for conditions that hold on (no keys
// reach other programs here, a missing folder) and would otherwise be told
// again and again.
void showOnce(const QString& topic, const QString& text, QWidget* parent = nullptr);

using Sink = std::function<void(const QString& text)>;
// Installs a sink (an empty one restores the real boxes); returns the previous one.
Sink setSink(Sink sink);

}  // namespace msgbox
