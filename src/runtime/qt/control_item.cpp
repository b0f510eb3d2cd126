#include "runtime/qt/control_item.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "runtime/qt/gauge_widgets.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/qt_text.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/system/clock.h"
#include "runtime/panels/resource_loader.h"

namespace qtfe {

namespace {
QStringList &imageDirs() {
  static QStringList dirs;
  return dirs;
}

QString cssColor(int rgb) {
  if (rgb & 0x1000000) return QStringLiteral("transparent");
  return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The toolkit marks a button's mnemonic with a double underscore ("__Quit").
QString buttonText(const std::string &label) {
  QString t = toQ(label);
  t.replace(QLatin1String("&"), QLatin1String("&&"));
  t.replace(QLatin1String("__"), QLatin1String("&"));
  return t;
}

ColorRamp rampOf(const ui::ControlSnapshot &s) {
  ColorRamp ramp;
  if (s.hasColorRamp) {
    for (const auto &e : s.colorRamp) ramp.entries.emplace_back(e.value, toColor(e.color));
    std::sort(ramp.entries.begin(), ramp.entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    ramp.hiColor = toColor(s.rampHiColor);
  } else {
    ramp.hiColor = QColor(0xC0, 0xC0, 0xC0);
  }
  return ramp;
}

QString numberText(const ui::ControlSnapshot &s) {
  if (!s.text.empty()) return toQ(s.text);
  return QString::number(s.value, 'f', std::clamp(s.precision, 0, 15));
}

bool takesLabelAbove(int kind) {
  switch (kind) {
    case CTRL_NUMERIC: case CTRL_NUMERIC_DISPLAY: case CTRL_KNOB: case CTRL_METER:
    case CTRL_STRING: case CTRL_PASSWORD: case CTRL_LED: case CTRL_RING:
    case CTRL_BINARY_SWITCH: case CTRL_LIST_BOX: case CTRL_STRIP_CHART:
      return true;
    default:
      return false;
  }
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
    : panel_(s.panel), id_(s.id), kind_(s.kind), labelLeft_(labelLeft) {
  updating_ = true;
  last_ = s;
  last_.kind = -1;   // force a full apply
  QWidget *parent = canvas;
  switch (s.kind) {
    case CTRL_NUMERIC: {
      auto *w = new QDoubleSpinBox(parent);
      // A point, as on every display of the panel, whatever the desktop's
      // locale: "87,5" in the entry beside "87.5" on the SV display would be
      // two ways of writing one number, and a typed "87.5" would be refused.
      w->setLocale(QLocale::c());
      w->setKeyboardTracking(false);
      w->setAlignment(Qt::AlignRight);
      w->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
      QObject::connect(w, &QDoubleSpinBox::valueChanged, w, [this](double v) {
        if (!updating_) ui::UserSetValue(panel_, id_, v);
      });
      widget_ = w;
      break;
    }
    case CTRL_NUMERIC_DISPLAY: {
      auto *w = new QLabel(parent);
      w->setFrameShape(QFrame::Panel);
      w->setFrameShadow(QFrame::Sunken);
      w->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      w->setMargin(2);
      w->setAutoFillBackground(true);
      widget_ = w;
      break;
    }
    case CTRL_KNOB: {
      auto *w = new KnobWidget(parent);
      w->onValueChanged = [this](double v) {
        if (!updating_) ui::UserSetValue(panel_, id_, v);
      };
      widget_ = w;
      break;
    }
    case CTRL_METER:
      widget_ = new MeterWidget(parent);
      break;
    case CTRL_STRING:
    case CTRL_PASSWORD: {
      auto *w = new QLineEdit(parent);
      auto send = [this, w] {
        if (updating_) return;
        const std::string text = fromQ(w->text());
        if (text != last_.text) ui::UserSetText(panel_, id_, text);
      };
      QObject::connect(w, &QLineEdit::editingFinished, w, send);
      widget_ = w;
      break;
    }
    case CTRL_TEXT_MSG: {
      auto *w = new QLabel(parent);
      w->setTextFormat(Qt::PlainText);
      widget_ = w;
      break;
    }
    case CTRL_COMMAND_BUTTON: {
      auto *w = new QPushButton(parent);
      w->setAutoDefault(false);
      QObject::connect(w, &QPushButton::clicked, w, [this] {
        if (!updating_) ui::UserCommit(panel_, id_);
      });
      widget_ = w;
      break;
    }
    case CTRL_LED:
      widget_ = new LedWidget(parent);
      break;
    case CTRL_RING: {
      auto *w = new QComboBox(parent);
      QObject::connect(w, &QComboBox::activated, w, [this](int index) {
        if (!updating_) ui::UserSetIndex(panel_, id_, index);
      });
      widget_ = w;
      break;
    }
    case CTRL_BINARY_SWITCH:
    case CTRL_CHECK_BOX: {
      auto *w = new QCheckBox(parent);
      QObject::connect(w, &QCheckBox::clicked, w, [this](bool on) {
        if (!updating_) ui::UserSetValue(panel_, id_, on ? 1.0 : 0.0);
      });
      widget_ = w;
      break;
    }
    case CTRL_LIST_BOX: {
      auto *w = new ListBoxWidget(parent);
      w->onKey = [this](int key) { return ui::UserKeyPress(panel_, id_, key) == 1; };
      w->onCommit = [this] { ui::UserCommit(panel_, id_); };
      w->onRowClicked = [this](int row) {
        if (!updating_) ui::UserSetIndex(panel_, id_, row);
      };
      widget_ = w;
      break;
    }
    case CTRL_STRIP_CHART:
      widget_ = new StripChartWidget(parent);
      break;
    case CTRL_PICTURE_RING:
    case CTRL_PICTURE: {
      auto *w = new QLabel(parent);
      w->setAlignment(Qt::AlignCenter);
      widget_ = w;
      break;
    }
    case CTRL_DECORATION: {
      auto *w = new QFrame(parent);
      w->setFrameShape(QFrame::Box);
      w->setFrameShadow(QFrame::Sunken);
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget_ = w;
      break;
    }
    case CTRL_TIMER:
    default:
      break;   // nothing on screen
  }
  if (widget_) {
    widget_->setObjectName(toQ(s.constantName));
    if (takesLabelAbove(s.kind)) {
      label_ = new QLabel(parent);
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
StripChartWidget *ControlItem::chart() const {
  return qobject_cast<StripChartWidget *>(widget_.data());
}

void ControlItem::placeLabel(const ui::ControlSnapshot &s) {
  if (!label_) return;
  const QString text = toQ(s.label);
  label_->setText(text);
  label_->setVisible(s.visible && !text.isEmpty());
  if (text.isEmpty()) return;
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, toColor(s.labelColor));
  label_->setPalette(pal);
  label_->adjustSize();
  const int w = label_->width();
  if (labelLeft_) {
    label_->move(std::max(0, s.left - w - 6), s.top + (std::max(1, s.height) - label_->height()) / 2);
    label_->setEnabled(!s.dimmed);
    return;
  }
  int left = s.left;
  // Centred over round controls and narrow displays, left-aligned otherwise.
  if (s.kind == CTRL_KNOB || s.kind == CTRL_METER || s.kind == CTRL_LED ||
      s.kind == CTRL_NUMERIC || s.kind == CTRL_NUMERIC_DISPLAY)
    left = s.left + (s.width - w) / 2;
  label_->move(left, s.top - label_->height() - 1);
  label_->setEnabled(!s.dimmed);
}

void ControlItem::apply(const ui::ControlSnapshot &s) {
  if (!widget_) {
    last_ = s;
    return;
  }
  updating_ = true;
  QWidget *w = widget_;
  const int width = std::max(1, s.width), height = std::max(1, s.height);

  switch (kind_) {
    case CTRL_NUMERIC: {
      auto *box = static_cast<QDoubleSpinBox *>(w);
      box->setDecimals(std::clamp(s.precision, 0, 15));
      box->setRange(s.minValue, s.maxValue);
      box->setValue(s.value);
      box->setReadOnly(s.ctrlMode == VAL_INDICATOR);
      break;
    }
    case CTRL_NUMERIC_DISPLAY: {
      auto *l = static_cast<QLabel *>(w);
      l->setText(numberText(s));
      QPalette pal = l->palette();
      pal.setColor(QPalette::WindowText, toColor(s.textColor));
      pal.setColor(QPalette::Window, toColor(s.textBgColor));
      l->setPalette(pal);
      break;
    }
    case CTRL_KNOB: {
      auto *k = static_cast<KnobWidget *>(w);
      k->setScale(s.minValue, s.maxValue, s.precision);
      k->setRamp(rampOf(s));
      k->setValueF(s.value);
      k->setTextColor(toColor(s.textColor));
      break;
    }
    case CTRL_METER: {
      auto *m = static_cast<MeterWidget *>(w);
      m->setScale(s.minValue, s.maxValue, s.precision);
      m->setRamp(rampOf(s));
      m->setValue(s.value);
      m->setTextColor(toColor(s.textColor));
      break;
    }
    case CTRL_STRING:
    case CTRL_PASSWORD: {
      auto *e = static_cast<QLineEdit *>(w);
      const bool password = kind_ == CTRL_PASSWORD || !s.mask.empty();
      e->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
      const QString mask = s.mask.empty() ? QStringLiteral("*") : toQ(s.mask);
      e->setStyleSheet(password ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                      .arg(mask.at(0).unicode())
                                : QString());
      e->setMaxLength(s.maxEntryLength > 0 ? s.maxEntryLength : 32767);
      e->setReadOnly(s.noEditText || s.ctrlMode == VAL_INDICATOR);
      if (e->text() != toQ(s.text)) e->setText(toQ(s.text));
      break;
    }
    case CTRL_TEXT_MSG: {
      auto *l = static_cast<QLabel *>(w);
      // The banner marquee moves a text message 40 times a second: touch
      // only what changed.
      const bool fresh = last_.kind != kind_;
      if (fresh || last_.text != s.text || last_.label != s.label)
        l->setText(toQ(s.text.empty() ? s.label : s.text));
      if (fresh || last_.font != s.font) l->setFont(fontFor(s.font));
      if (!fresh && last_.textColor == s.textColor && last_.textBgColor == s.textBgColor) break;
      QPalette pal = l->palette();
      pal.setColor(QPalette::WindowText, toColor(s.textColor));
      const bool opaque = !(s.textBgColor & 0x1000000);
      pal.setColor(QPalette::Window, toColor(s.textBgColor));
      l->setAutoFillBackground(opaque);
      l->setPalette(pal);
      break;
    }
    case CTRL_COMMAND_BUTTON: {
      auto *b = static_cast<QPushButton *>(w);
      b->setText(buttonText(s.label));
      const QColor face = toColor(s.buttonColor);
      b->setStyleSheet(
          QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid #606060;"
                         " border-radius: 3px; padding: 2px 6px; }"
                         "QPushButton:pressed { background-color: %3; }"
                         "QPushButton:focus { border: 2px solid #3060C0; }"
                         "QPushButton:disabled { color: #909090; }")
              .arg(cssColor(s.buttonColor), cssColor(s.labelColor), face.darker(125).name()));
      b->setFont(fontFor(s.font));
      break;
    }
    case CTRL_LED: {
      auto *led = static_cast<LedWidget *>(w);
      led->setColors(toColor(s.buttonColor), toColor(s.offColor));
      led->setOn(s.value != 0);
      break;
    }
    case CTRL_RING: {
      auto *c = static_cast<QComboBox *>(w);
      bool same = c->count() == static_cast<int>(s.ringItems.size());
      for (int i = 0; same && i < c->count(); ++i)
        same = c->itemText(i) == toQ(s.ringItems[static_cast<size_t>(i)].label);
      if (!same) {
        c->clear();
        for (const auto &item : s.ringItems) c->addItem(toQ(item.label));
      }
      c->setCurrentIndex(s.index);
      break;
    }
    case CTRL_BINARY_SWITCH:
    case CTRL_CHECK_BOX: {
      auto *c = static_cast<QCheckBox *>(w);
      if (kind_ == CTRL_CHECK_BOX) c->setText(toQ(s.label));
      c->setChecked(s.value != 0);
      QPalette pal = c->palette();
      pal.setColor(QPalette::WindowText, toColor(s.labelColor));
      c->setPalette(pal);
      break;
    }
    case CTRL_LIST_BOX: {
      auto *list = static_cast<ListBoxWidget *>(w);
      // The list's own colours; the default is an event console: white on black.
      const bool defaultColors = s.textColor == VAL_BLACK && s.textBgColor == VAL_WHITE;
      list->setColors(defaultColors ? QColor(Qt::white) : toColor(s.textColor),
                      defaultColors ? QColor(Qt::black) : toColor(s.textBgColor));
      list->setFont(fontFor(s.font));
      break;
    }
    case CTRL_STRIP_CHART: {
      auto *chart = static_cast<StripChartWidget *>(w);
      if (s.numTraces > 0 && s.numTraces != chart->traceCount()) chart->setTraceCount(s.numTraces);
      for (size_t i = 0; i < s.traceColors.size(); ++i)
        chart->setTraceColor(static_cast<int>(i), toColor(s.traceColors[i]));
      if (s.pointsPerScreen > 1) chart->setPointsPerScreen(s.pointsPerScreen);
      chart->setYRange(s.yMin, s.yMax);
      chart->setXName(toQ(s.xName));
      chart->setYName(toQ(s.yName));
      if (s.xDivisions > 0) chart->setXDivisions(s.xDivisions);
      if (s.yDivisions > 0) chart->setYDivisions(s.yDivisions);
      chart->setColors(Qt::black, QColor(0x50, 0x50, 0x50), toColor(s.labelColor));
      bool sameLabels = last_.kind == kind_ && last_.xAxisItems.size() == s.xAxisItems.size();
      for (size_t i = 0; sameLabels && i < s.xAxisItems.size(); ++i)
        sameLabels = last_.xAxisItems[i].value == s.xAxisItems[i].value &&
                     last_.xAxisItems[i].label == s.xAxisItems[i].label;
      if (!sameLabels) {
        std::vector<std::pair<double, QString>> labels;
        labels.reserve(s.xAxisItems.size());
        for (const auto &item : s.xAxisItems) labels.emplace_back(item.value, toQ(item.label));
        chart->setXLabels(std::move(labels));
      }
      break;
    }
    case CTRL_PICTURE_RING: {
      bool sameFrames = last_.kind == kind_ && last_.frames == s.frames;
      if (!sameFrames) {
        frames_.clear();
        for (const auto &f : s.frames) frames_.emplace_back(FindImage(f));
        shownFrame_ = -1;
      }
      break;
    }
    case CTRL_PICTURE: {
      auto *l = static_cast<QLabel *>(w);
      if (last_.pictureFile != s.pictureFile || last_.kind != kind_) {
        const QString path = FindImage(s.pictureFile);
        l->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path).scaled(width, height, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation));
      }
      break;
    }
    case CTRL_DECORATION: {
      auto *f = static_cast<QFrame *>(w);
      f->setFrameShadow(QFrame::Sunken);
      break;
    }
    default:
      break;
  }

  // Geometry. A text message sizes itself to its text: it is never cut.
  int shownWidth = width, shownHeight = height;
  if (kind_ == CTRL_TEXT_MSG || kind_ == CTRL_CHECK_BOX || kind_ == CTRL_BINARY_SWITCH) {
    const QSize hint = w->sizeHint();
    shownWidth = std::max(width, hint.width());
    shownHeight = std::max(height, hint.height());
  }
  w->setGeometry(s.left, s.top, shownWidth, shownHeight);
  w->setVisible(s.visible);
  const bool indicator = s.ctrlMode == VAL_INDICATOR;
  w->setEnabled(!s.dimmed && !s.inputBlocked);
  if (indicator && kind_ != CTRL_NUMERIC && kind_ != CTRL_STRING && kind_ != CTRL_PASSWORD &&
      kind_ != CTRL_LIST_BOX) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    w->setFocusPolicy(Qt::NoFocus);
  }
  placeLabel(s);
  last_ = s;

  if (kind_ == CTRL_LIST_BOX) applyList();
  if (kind_ == CTRL_STRIP_CHART) applyChart();
  if (kind_ == CTRL_PICTURE_RING) {
    if (s.isAnimation && s.animationRunning) {
      if (!animationTimer_) {
        animationTimer_ = new QTimer(w);
        QObject::connect(animationTimer_, &QTimer::timeout, w, [this] { showAnimationFrame(); });
      }
      animationTimer_->start(std::max(10, static_cast<int>(s.frameInterval * 1000 / 2)));
    } else if (animationTimer_) {
      animationTimer_->stop();
    }
    showAnimationFrame();
  }
  updating_ = false;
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
      if (step >= n - 1 && animationTimer_) animationTimer_->stop();   // stays on the last frame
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

void ControlItem::applyList() {
  auto *list = listBox();
  ui::ListTake take;
  if (!list || !ui::TakeListChanges(panel_, id_, &take)) return;
  ListBoxModel *model = list->listModel();
  if (take.reset) {
    std::vector<std::string> items;
    ui::CopyListItems(panel_, id_, 0, -1, &items);
    model->setItems(items);
  } else {
    for (const auto &change : take.changes) {
      switch (change.kind) {
        case ui::ListChange::Inserted: model->insertItems(change.index, change.labels); break;
        case ui::ListChange::Deleted: model->removeItems(change.index, change.count); break;
        case ui::ListChange::Cleared: model->clear(); break;
        case ui::ListChange::Relabelled:
          model->removeItems(change.index, static_cast<int>(change.labels.size()));
          model->insertItems(change.index, change.labels);
          break;
      }
    }
    if (model->rowCount() != take.count) {
      // Out of step (should not happen): read the whole list again.
      std::vector<std::string> items;
      ui::CopyListItems(panel_, id_, 0, -1, &items);
      model->setItems(items);
    }
  }
  list->showIndex(take.index);
}

void ControlItem::applyChart() {
  auto *chart = this->chart();
  ui::ChartTake take;
  if (!chart || !ui::TakeChartPoints(panel_, id_, &take)) return;
  const size_t traces = take.points.size();
  if (traces == 0) {
    if (take.reset) chart->clearPoints();
    return;
  }
  if (static_cast<int>(traces) != chart->traceCount()) chart->setTraceCount(static_cast<int>(traces));
  if (take.reset) chart->clearPoints();
  size_t n = take.points[0].size();
  for (const auto &t : take.points) n = std::min(n, t.size());
  std::vector<float> interleaved;
  interleaved.reserve(n * traces);
  for (size_t i = 0; i < n; ++i)
    for (size_t t = 0; t < traces; ++t) interleaved.push_back(take.points[t][i]);
  // After a reset the kept screen is the tail of totalPoints: number it so.
  chart->appendPoints(interleaved.data(), static_cast<int>(interleaved.size()),
                      take.totalPoints);
}

}  // namespace qtfe
