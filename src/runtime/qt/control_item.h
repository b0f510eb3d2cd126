// One control of a panel on screen: the widget for its kind, its label, and
// the wiring of operator input back to the panel model.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "runtime/panels/model_access.h"

class QLabel;
class QTimer;

namespace qtfe {

class ListBoxWidget;
class StripChartWidget;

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
  int id() const { return id_; }
  ListBoxWidget *listBox() const;
  // Picture rings: the frame on screen now (-1 none).
  int shownFrame() const { return shownFrame_; }
  StripChartWidget *chart() const;

  // Where picture files (animation frames) are looked for, besides the
  // executable's folder and the current folder.
  static void AddImageDir(const QString &dir);
  static QString FindImage(const std::string &name);

 private:
  void applyList();
  void applyChart();
  void showAnimationFrame();
  void placeLabel(const ui::ControlSnapshot &s);

  int panel_ = 0, id_ = 0, kind_ = 0;
  bool labelLeft_ = false;
  QPointer<QWidget> widget_;
  QPointer<QLabel> label_;
  QPointer<QTimer> animationTimer_;
  bool updating_ = false;   // set while the model's state is applied: no echo back
  ui::ControlSnapshot last_;
  std::vector<QPixmap> frames_;
  int shownFrame_ = -1;
};

}  // namespace qtfe
