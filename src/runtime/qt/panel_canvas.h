// The drawing area of a panel, and where its controls go when the window is
// not the size the resource laid them out for. The rule follows from the
// layout itself, so that a control added to a panel later follows it too:
//
//   The panel's grower, its strip chart (else its largest list box), takes
//   the room the window gains or gives up. A control that ends at or beyond
//   the grower's right edge keeps its distance to the window's right edge; one
//   that starts at or below the grower's bottom edge keeps its distance to the
//   bottom edge; one that spans the grower's whole width (or height) stretches
//   with it. Everything else keeps its place. "At" allows kAlignSlack pixels:
//   a button lined up with the chart's edge counts as on it.
//
// The canvas is never narrower than laid out, and never lower than the
// grower's minimum height allows: a smaller window scrolls (PanelWindow puts
// the canvas in a scroll area).
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

namespace qtfe {

// Where a rectangle laid out for `designSize` goes on a canvas of another size.
class PanelLayout {
 public:
  static constexpr int kAlignSlack = 12;
  // The lowest a grower may become.
  static constexpr int kMinGrowerHeight = 120;

  PanelLayout() = default;
  // grower: the grower's rectangle as laid out; empty when the panel has none
  // (then nothing moves).
  PanelLayout(QSize designSize, QRect grower) : design_(designSize), grower_(grower) {}

  // The rectangle `r` (as laid out) on a canvas of `size`.
  QRect place(const QRect &r, QSize size) const;
  // The smallest canvas: as wide as laid out, the grower no lower than its
  // minimum.
  QSize minimumSize() const;
  bool hasGrower() const { return !grower_.isEmpty(); }
  QSize designSize() const { return design_; }

 private:
  QSize design_;
  QRect grower_;
};

// The widget the controls of a panel are children of. It knows its panel's
// layout; when it is resized, onResized lets the panel place its controls
// and child panels again.
class PanelCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit PanelCanvas(QWidget *parent = nullptr) : QWidget(parent) {}
  void setLayoutRule(const PanelLayout &layout) { layout_ = layout; }
  const PanelLayout &layoutRule() const { return layout_; }
  // A rectangle laid out in the resource, placed for the canvas's size now.
  QRect place(const QRect &r) const { return layout_.place(r, size()); }
  std::function<void()> onResized;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  PanelLayout layout_;
};

}  // namespace qtfe
