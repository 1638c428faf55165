#pragma once

#include <QWidget>
#include <array>

#include "widgets/ToolWindow.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class Session;

// The settings dialog: four pages switched by its menu bar, editing
// saveset.ini. Modeless, without owner, above all other windows, one
// instance at a time; it deletes itself when closed.
class INIsz : public QWidget {
  Q_OBJECT
 public:
  // Designed client size in twips (15 twips = 1 pixel).
  static constexpr int kDesignWidth = 3975;
  static constexpr int kDesignHeight = 4770;

  // The session shows it: made and loaded when missing, else brought forward
  // with its page and values as they are.
  explicit INIsz(Session& session);

  // Page switch: 1..4 show Frame1..Frame4 (sz01, sz02, sz03, sz10).
  void showPage(int frame);
  // Ticks Check7, Check8 or Check9 for slot 1..3, which opens the slot's boxes.
  void tickSlot(int slot);

  // Controls by their names ("Frame1", "Check7", "Text4", "Label5(3)", ...)
  // and menu items ("sz01", "sz02", "sz03", "sz10").
  QWidget* control(const QString& name) const;
  QAction* item(const QString& name) const;
  QWidget* clientArea() const { return m_client; }

  void Form_Load();
  void sz01_Click();
  void sz02_Click();
  void sz03_Click();
  void sz10_Click();
  void bx_Click();
  void Check7_Click();
  void Check8_Click();
  void Check9_Click();
  void Check10_Click();
  void Check6_Click();
  // KeyAscii set to 0 swallows the character.
  void Text4_KeyPress(int& KeyAscii);
  void Text5_KeyPress(int& KeyAscii);
  void Command1_Click();
  void Command2_Click();

 signals:
  // The live switches: the main window shows or hides its alarm controls and its aid boxes at once.
  void alarmToolSwitched(bool shown);
  void autoToolsSwitched(bool shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void setSlotOpen(int slot, bool open);
  bool save();
  void restart();

  Session& m_session;
  QWidget* m_client = nullptr;
  QMenuBar* m_menu = nullptr;
  std::array<QGroupBox*, 4> m_frames{};
  QCheckBox* bx = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  QCheckBox* Check3 = nullptr;
  QCheckBox* Check5 = nullptr;
  QCheckBox* Check6 = nullptr;
  QCheckBox* Check10 = nullptr;
  std::array<QCheckBox*, 3> m_slotCheck{};    // Check7..Check9
  std::array<QLineEdit*, 3> m_password{};     // Text1..Text3
  std::array<QLineEdit*, 3> m_account{};      // Text6..Text8
  std::array<QLineEdit*, 3> m_displayName{};  // Text9..Text11
  std::array<QLabel*, 6> Label5{};
  QLineEdit* Text4 = nullptr;
  QLineEdit* Text5 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
};
