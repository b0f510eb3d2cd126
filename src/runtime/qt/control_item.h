// One control of a panel on screen: the widget for its kind (made and kept
// in step by the kind's adapter, control_kinds.h), its label, and its place.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "runtime/panels/model_access.h"

class QLabel;
class QTimer;

namespace qtfe {

class ListBoxWidget;
struct ControlKind;

class ControlItem {
 public:
  // labelLeft: the label goes to the left of the control (a form column of
  // fields) instead of above it.
  ControlItem(QWidget *canvas, const ui::ControlSnapshot &snapshot, bool labelLeft = false);
  ~ControlItem();
  ControlItem(const ControlItem &) = delete;
  ControlItem &operator=(const ControlItem &) = delete;

  // Brings the widget in step with the model (and, for lists and charts,
  // takes their journals).
  void apply(const ui::ControlSnapshot &snapshot);
  QWidget *widget() const { return widget_; }
  int kind() const { return kind_; }
  const ui::ControlSnapshot &snapshot() const { return last_; }
  int panel() const { return panel_; }
  int id() const { return id_; }
  // True while the model's state is applied: what the widget reports then
  // is no operator input and must not echo back to the model.
  bool updating() const { return updating_; }
  ListBoxWidget *listBox() const;
  // Places widget and label again for the canvas's size now (the window was
  // resized).
  void reposition();
  // Picture rings: the frame on screen now (-1 none).
  int shownFrame() const { return shownFrame_; }

  // Picture rings: the frame files to show, and whether they play (a frame
  // every `frameInterval` seconds from the snapshot's start) or stand.
  void loadFrames(const std::vector<std::string> &files);
  void playAnimation(bool running, double frameInterval);

  // Where picture files (animation frames) are looked for, besides the
  // executable's folder and the current folder.
  static void AddImageDir(const QString &dir);
  static QString FindImage(const std::string &name);

 private:
  void place(const ui::ControlSnapshot &s);
  void placeLabel(const ui::ControlSnapshot &s);
  // The control's rectangle on its canvas as the canvas is sized now.
  QRect placedRect(const ui::ControlSnapshot &s) const;
  void showShortcutInToolTip(const ui::ControlSnapshot &s);
  void showAnimationFrame();

  int panel_ = 0, id_ = 0, kind_ = 0;
  const ControlKind &adapter_;
  bool labelLeft_ = false;
  QPointer<QWidget> widget_;
  QPointer<QLabel> label_;
  QPointer<QTimer> animationTimer_;
  bool updating_ = false;
  ui::ControlSnapshot last_;
  std::vector<QPixmap> frames_;
  int shownFrame_ = -1;
};

}  // namespace qtfe
