#include "runtime/qt/control_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "runtime/panels/resource_loader.h"
#include "runtime/qt/control_kinds.h"
#include "runtime/qt/gauge_widgets.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/panel_canvas.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_text.h"
#include "runtime/system/clock.h"

namespace qtfe {

namespace {
QStringList &imageDirs() {
  static QStringList dirs;
  return dirs;
}
}  // namespace

void ControlItem::AddImageDir(const QString &dir) {
  if (!imageDirs().contains(dir)) imageDirs().append(dir);
}

QString ControlItem::FindImage(const std::string &name) {
  const QString n = toQ(name);
  if (QFileInfo(n).isAbsolute()) return QFileInfo::exists(n) ? n : QString();
  // Picture files lie beside the resource files (SetResourceDir, else the
  // executable's folder), then where the front end was told, then here.
  QStringList dirs{QFileInfo(toQ(ui::ResolveResourcePath("launchexe.uir"))).absolutePath()};
  dirs << imageDirs() << QCoreApplication::applicationDirPath() << QDir::currentPath();
  for (const QString &d : dirs) {
    const QString path = d + QLatin1Char('/') + n;
    if (QFileInfo::exists(path)) return path;
  }
  return {};
}

ControlItem::ControlItem(QWidget *canvas, const ui::ControlSnapshot &s, bool labelLeft)
    : panel_(s.panel), id_(s.id), kind_(s.kind), adapter_(ControlKindOf(s.kind)), labelLeft_(labelLeft) {
  updating_ = true;
  last_ = s;
  last_.kind = -1;  // force a full apply
  widget_ = adapter_.create(canvas, *this);
  if (widget_) {
    widget_->setObjectName(toQ(s.constantName));
    if (adapter_.labelAbove) {
      label_ = new QLabel(canvas);
      label_->setTextFormat(Qt::PlainText);
      label_->setObjectName(toQ(s.constantName) + QStringLiteral("_label"));
    }
  }
  updating_ = false;
  apply(s);
}

ControlItem::~ControlItem() {
  // Widgets may be on the stack of their own signal (a button whose callback
  // discarded the panel): delete them once control is back in the loop.
  // From here on the widget must not reach this (dying) item: a focused
  // field that is hidden still says "editing finished".
  if (widget_) widget_->blockSignals(true);
  if (auto *knob = qobject_cast<KnobWidget *>(widget_.data())) knob->onValueChanged = nullptr;
  if (auto *list = listBox()) {
    list->onKey = nullptr;
    list->onRowClicked = nullptr;
    list->onCommit = nullptr;
  }
  if (animationTimer_) {
    animationTimer_->stop();
    animationTimer_->deleteLater();
  }
  if (label_) {
    label_->hide();
    label_->deleteLater();
  }
  if (widget_) {
    widget_->hide();
    widget_->deleteLater();
  }
}

ListBoxWidget *ControlItem::listBox() const { return qobject_cast<ListBoxWidget *>(widget_.data()); }

void ControlItem::placeLabel(const ui::ControlSnapshot &s) {
  // One look at the guarded pointer: the label cannot go while this runs.
  QLabel *label = label_.data();
  if (!label) return;
  const QString text = toQ(s.label);
  label->setText(text);
  label->setVisible(s.visible && !text.isEmpty());
  if (text.isEmpty()) return;
  // Dimmed, the caption greys with its control: only the enabled looks take
  // the resource's colour.
  QPalette pal = label->palette();
  pal.setColor(QPalette::Active, QPalette::WindowText, toColor(s.labelColor));
  pal.setColor(QPalette::Inactive, QPalette::WindowText, toColor(s.labelColor));
  label->setPalette(pal);
  label->adjustSize();
  const QRect r = placedRect(s);
  const int w = label->width();
  if (labelLeft_) {
    label->move(std::max(0, r.x() - w - 6), r.y() + (r.height() - label->height()) / 2);
    label->setEnabled(!s.dimmed);
    return;
  }
  int left = r.x();
  // Centred over round controls and narrow displays, left-aligned otherwise.
  if (adapter_.labelCentred) left = r.x() + (r.width() - w) / 2;
  label->move(left, r.y() - label->height() - 1);
  label->setEnabled(!s.dimmed);
}

void ControlItem::apply(const ui::ControlSnapshot &s) {
  if (!widget_) {
    last_ = s;
    return;
  }
  updating_ = true;
  adapter_.apply(widget_, *this, s, last_);
  place(s);
  placeLabel(s);
  last_ = s;
  if (adapter_.sync) adapter_.sync(widget_, *this, s);
  updating_ = false;
}

QRect ControlItem::placedRect(const ui::ControlSnapshot &s) const {
  const QRect laidOut(s.left, s.top, std::max(1, s.width), std::max(1, s.height));
  QWidget *w = widget_.data();
  auto *canvas = w ? qobject_cast<PanelCanvas *>(w->parentWidget()) : nullptr;
  return canvas ? canvas->place(laidOut) : laidOut;
}

void ControlItem::reposition() {
  if (!widget_) return;
  place(last_);
  placeLabel(last_);
}

void ControlItem::place(const ui::ControlSnapshot &s) {
  QWidget *w = widget_;
  const QRect r = placedRect(s);
  // A text message sizes itself to its text: it is never cut.
  int shownWidth = r.width(), shownHeight = r.height();
  if (adapter_.growsToText) {
    const QSize hint = w->sizeHint();
    shownWidth = std::max(shownWidth, hint.width());
    shownHeight = std::max(shownHeight, hint.height());
  }
  w->setGeometry(r.x(), r.y(), shownWidth, shownHeight);
  w->setVisible(s.visible);
  w->setEnabled(!s.dimmed && !s.inputBlocked);
  if (s.ctrlMode == VAL_INDICATOR && !adapter_.operableAsIndicator) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    w->setFocusPolicy(Qt::NoFocus);
  }
  showShortcutInToolTip(s);
}

// A control with a key of its own tells it where the operator looks for it:
// "STOP (Ctrl+S)" when the pointer rests on the button.
void ControlItem::showShortcutInToolTip(const ui::ControlSnapshot &s) {
  const QKeySequence key = KeySequenceFor(s.shortcutKey);
  QString tip;
  if (!key.isEmpty()) {
    QString name = toQ(s.label);
    name.remove(QStringLiteral("__"));
    tip = QStringLiteral("%1 (%2)").arg(name, key.toString(QKeySequence::NativeText));
  }
  if (widget_->toolTip() != tip) widget_->setToolTip(tip);
}

void ControlItem::loadFrames(const std::vector<std::string> &files) {
  frames_.clear();
  for (const auto &f : files) frames_.emplace_back(FindImage(f));
  shownFrame_ = -1;
}

void ControlItem::playAnimation(bool running, double frameInterval) {
  if (running) {
    if (!animationTimer_) {
      animationTimer_ = new QTimer(widget_);
      QObject::connect(animationTimer_, &QTimer::timeout, widget_, [this] { showAnimationFrame(); });
    }
    animationTimer_->start(std::max(10, static_cast<int>(frameInterval * 1000 / 2)));
  } else if (animationTimer_) {
    animationTimer_->stop();
  }
  showAnimationFrame();
}

void ControlItem::showAnimationFrame() {
  auto *l = qobject_cast<QLabel *>(widget_.data());
  if (!l || frames_.empty()) return;
  const int n = static_cast<int>(frames_.size());
  int frame = std::clamp(last_.index, 0, n - 1);
  if (last_.isAnimation && last_.animationRunning && last_.frameInterval > 0) {
    const double elapsed = rt::CurrentClock().now() - last_.animationStart;
    const long long step = static_cast<long long>(std::floor(std::max(0.0, elapsed) / last_.frameInterval));
    if (last_.playOnce) {
      frame = static_cast<int>(std::min<long long>(step, n - 1));
      if (step >= n - 1 && animationTimer_) animationTimer_->stop();  // stays on the last frame
    } else {
      frame = static_cast<int>(step % n);
    }
  }
  if (frame == shownFrame_) return;
  shownFrame_ = frame;
  const QPixmap &pm = frames_[static_cast<size_t>(frame)];
  if (pm.isNull()) {
    l->setText(QStringLiteral("(picture missing)"));
  } else {
    l->setPixmap(pm.scaled(l->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}

}  // namespace qtfe
