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
class QScrollArea;
class QShortcut;

namespace qtfe {

class ControlItem;
class PanelCanvas;

class PanelWindow : public QFrame {
 public:
  // parentCanvas null: a top-level window.
  PanelWindow(int handle, QWidget *parentCanvas);
  ~PanelWindow() override;

  int handle() const { return handle_; }
  bool isChildPanel() const { return child_; }
  QWidget *canvas() const { return canvas_; }
  // The part of a window the panel's canvas shows in (it scrolls when the
  // window is smaller than the panel allows); a child panel's is itself.
  QWidget *viewport() const;
  QMenuBar *menuBar() const { return menuBar_; }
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
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  // Creates the controls new in the snapshot and drops those gone; true
  // when any was created.
  bool syncControls(const ui::PanelSnapshot &s);
  void applyChild(const ui::PanelSnapshot &s);
  void applyWindow(const ui::PanelSnapshot &s, bool first);
  void applyMenuBar(const ui::MenuBarSnapshot &bar);
  void rebuildShortcuts();
  // Keys every window of its own has: F1 (help on this window), F10 (the
  // menu bar), Escape (cancels a dialog).
  void addWindowKeys();
  // Where the controls go for the canvas's size now.
  void updateLayoutRule(const ui::PanelSnapshot &s);
  void relayout();
  // The window's size for a client area of `client`, kept on its screen.
  void fitToScreen(QSize client, const ui::PanelSnapshot &s, bool move);
  // What the model is told the client area is.
  QSize clientSize() const;
  void reportGeometry();

  int handle_;
  bool child_;
  QWidget *canvas_ = nullptr;
  PanelCanvas *panelCanvas_ = nullptr;  // top-level windows: canvas_ as laid out
  QScrollArea *scroll_ = nullptr;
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
