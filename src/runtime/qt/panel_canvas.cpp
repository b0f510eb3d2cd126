#include "runtime/qt/panel_canvas.h"

#include <QResizeEvent>
#include <algorithm>

namespace qtfe {

QRect PanelLayout::place(const QRect &r, QSize size) const {
  if (!hasGrower() || size == design_) return r;
  const int dx = size.width() - design_.width();
  const int dy = size.height() - design_.height();
  if (r == grower_) return r.adjusted(0, 0, dx, dy);
  // QRect's right() is one short of the edge: compare edges.
  const int left = r.x(), right = r.x() + r.width();
  const int top = r.y(), bottom = r.y() + r.height();
  const int gLeft = grower_.x(), gRight = grower_.x() + grower_.width();
  const int gTop = grower_.y(), gBottom = grower_.y() + grower_.height();
  QRect out = r;
  if (left <= gLeft + kAlignSlack && right >= gRight - kAlignSlack)
    out.setWidth(std::max(1, r.width() + dx));  // as wide as the grower
  else if (right >= gRight - kAlignSlack)
    out.translate(dx, 0);
  if (top <= gTop + kAlignSlack && bottom >= gBottom - kAlignSlack)
    out.setHeight(std::max(1, r.height() + dy));  // as tall as the grower
  else if (top >= gBottom - kAlignSlack)
    out.translate(0, dy);
  return out;
}

QSize PanelLayout::minimumSize() const {
  if (!hasGrower()) return design_;
  // Narrower than laid out, the controls that follow the right edge would
  // run into those that keep their place above the grower: a narrow window
  // scrolls sideways instead. Lower, only the grower gives up height.
  const int h = design_.height() - std::max(0, grower_.height() - kMinGrowerHeight);
  return {design_.width(), std::max(1, h)};
}

void PanelCanvas::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (onResized) onResized();
}

}  // namespace qtfe
