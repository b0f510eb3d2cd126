// One panel on screen. A top-level panel is a window (with its menu bar); a
// child panel is a frame drawn inside its parent at its position, without a
// title bar. Controls are placed at their pixel positions, as the resources
// lay them out.
#pragma once

#include <QFrame>
#include <QPointer>
#include <map>
#include <memory>

#include "runtime/panels/model_access.h"

class QMenuBar;
class QAction;
class QShortcut;

namespace qtfe {

class ControlItem;

class PanelWindow : public QFrame {
 public:
  // parentCanvas null: a top-level window.
  PanelWindow(int handle, QWidget *parentCanvas);
  ~PanelWindow() override;

  int handle() const { return handle_; }
  bool isChildPanel() const { return child_; }
  QWidget *canvas() const { return canvas_; }
  ControlItem *control(int id) const;
  const ui::PanelSnapshot &snapshot() const { return last_; }

  // Attributes, menu bar and the set of controls (new ones created, gone ones
  // dropped). Controls already present are not re-read here.
  void apply(const ui::PanelSnapshot &snapshot);
  void applyControl(int id);

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool event(QEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  // Creates the controls new in the snapshot and drops those gone; true
  // when any was created.
  bool syncControls(const ui::PanelSnapshot &s);
  void applyChild(const ui::PanelSnapshot &s);
  void applyWindow(const ui::PanelSnapshot &s, bool first);
  void applyMenuBar(const ui::MenuBarSnapshot &bar);
  void rebuildShortcuts();

  int handle_;
  bool child_;
  QWidget *canvas_ = nullptr;
  QMenuBar *menuBar_ = nullptr;
  std::map<int, std::unique_ptr<ControlItem>> controls_;
  std::map<int, QPointer<QAction>> menuActions_;  // menu and item ids
  std::vector<int> menuShape_;                    // ids in order, to see structure changes
  std::vector<QShortcut *> shortcuts_;
  std::vector<int> shortcutKeys_;
  ui::PanelSnapshot last_;
  bool applied_ = false;
};

// A model key code (VAL_MENUKEY_MODIFIER + letter, VAL_*_VKEY) as Qt's.
QKeySequence KeySequenceFor(int keyCode);

}  // namespace qtfe
