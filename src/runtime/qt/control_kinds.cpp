/*
 * Translates between a panel model and Qt widgets: for each kind of control it supplies a function
 * that creates the widget, one that applies a snapshot to it and, for lists, charts and picture
 * rings, one that syncs it afterwards. ControlKindOf picks the set, and ControlItem calls create
 * once, then apply and sync on each update. Operator input travels the other way, through signals
 * or callbacks wired in the create functions, which call ui::User... with the item's panel and id.
 * During an update ControlItem::updating() is true, and the value, text and index handlers then
 * stay quiet, so the model's own state is not echoed back.
 */
#include "runtime/qt/control_kinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>

#include "runtime/qt/control_item.h"
#include "runtime/qt/gauge_widgets.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/number_entry.h"
#include "runtime/qt/qt_text.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/qt/text_message_label.h"

namespace qtfe {
namespace {

// Bit 0x1000000 marks a colour as transparent, whatever its lower 24 bits say. Otherwise those
// bits become six zero-padded hex digits: 0x0000FF gives "#0000ff". Without the padding it would
// be "#ff", which is no valid colour.
QString cssColor(int rgb) {
  if (rgb & 0x1000000) return QStringLiteral("transparent");
  return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The entries are sorted by value in the copy, so the snapshot may list them in any order. Without
// a ramp the entries stay empty and the high colour is a light grey.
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

// A text in the snapshot wins over the number. Otherwise the value is written in fixed notation:
// 3.14159 with precision 2 gives "3.14". The clamp keeps a negative or huge precision out of
// QString::number.
QString numberText(const ui::ControlSnapshot &s) {
  if (!s.text.empty()) return toQ(s.text);
  return QString::number(s.value, 'f', std::clamp(s.precision, 0, 15));
}

// The text colour is the enabled looks' only: a dimmed control keeps the
// style's grey text, so that every part of it reads as dimmed.
void setColors(QWidget *w, const QColor &text, const QColor &background) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Active, QPalette::WindowText, text);
  pal.setColor(QPalette::Inactive, QPalette::WindowText, text);
  // With no colour group named, this sets the background for all groups, so a dimmed control keeps
  // its background and only its text falls back to the style's grey.
  pal.setColor(QPalette::Window, background);
  w->setPalette(pal);
}

// A null widget makes ControlItem skip the label too, and its apply() then only stores the
// snapshot and returns before calling the adapter. noApply therefore just fills the slot.
QWidget *noWidget(QWidget *, ControlItem &) { return nullptr; }
void noApply(QWidget *, ControlItem &, const ui::ControlSnapshot &, const ui::ControlSnapshot &) {}

// ---- numeric entry, numeric display, knob, meter ----
QWidget *createNumeric(QWidget *parent, ControlItem &item) {
  auto *w = new NumberEntry(parent);
  // The arrows (and the wheel) step the value; typing goes as text.
  QObject::connect(w, &QDoubleSpinBox::valueChanged, w, [&item, w](double v) {
    // Two guards: updating() drops the changes that applyNumeric itself causes through the range
    // or value, and editing() drops steps reported while text is being typed, which goes through
    // onTyped instead.
    if (!item.updating() && !w->editing()) ui::UserSetValue(item.panel(), item.id(), v);
  });
  // The typed text is handed over as a string, not parsed here, so the model sees exactly what was
  // entered.
  w->onTyped = [&item](const QString &text) {
    if (!item.updating()) ui::UserTypeNumber(item.panel(), item.id(), fromQ(text));
  };
  return w;
}
// Decimals come before the range because QDoubleSpinBox rounds its limits to the current decimals:
// with 0 decimals still set, a maximum of 9.99 would become 10. The value comes after the range,
// or the old limits could clamp it.
void applyNumeric(QWidget *w, ControlItem &, const ui::ControlSnapshot &s, const ui::ControlSnapshot &) {
  auto *box = static_cast<NumberEntry *>(w);
  box->setDecimals(std::clamp(s.precision, 0, 15));
  box->setRange(s.minValue, s.maxValue);
  // What the operator is typing stays until confirmed; after that (and
  // always otherwise) the entry shows the model's value.
  if (!box->editing()) box->showValue(s.value);
  // This kind is flagged operable as an indicator, so ControlItem::place() leaves mouse and focus
  // alone, and read-only is what stops the operator from changing the value.
  box->setReadOnly(s.ctrlMode == VAL_INDICATOR);
}

QWidget *createNumericDisplay(QWidget *parent, ControlItem &) {
  auto *w = new QLabel(parent);
  w->setFrameShape(QFrame::Panel);
  w->setFrameShadow(QFrame::Sunken);
  w->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  w->setMargin(2);
  // A plain QLabel does not paint its palette's Window colour; without this the background set in
  // applyNumericDisplay would not show.
  w->setAutoFillBackground(true);
  return w;
}
void applyNumericDisplay(QWidget *w, ControlItem &, const ui::ControlSnapshot &s,
                         const ui::ControlSnapshot &) {
  auto *l = static_cast<QLabel *>(w);
  l->setText(numberText(s));
  // A dimmed display shows a value that is not live: its digits turn grey,
  // still readable (the palette names every colour group, so the widget's
  // own disabled look would not show).
  setColors(l, s.dimmed ? QColor(0x90, 0x90, 0x90) : toColor(s.textColor), toColor(s.textBgColor));
}

QWidget *createKnob(QWidget *parent, ControlItem &item) {
  auto *w = new KnobWidget(parent);
  // This is a callback member, not a Qt signal, so blockSignals() does not silence it. It holds
  // the item by reference, which is why ~ControlItem sets it to null before the widget is deleted
  // later.
  w->onValueChanged = [&item](double v) {
    if (!item.updating()) ui::UserSetValue(item.panel(), item.id(), v);
  };
  return w;
}
void applyKnob(QWidget *w, ControlItem &, const ui::ControlSnapshot &s, const ui::ControlSnapshot &) {
  auto *k = static_cast<KnobWidget *>(w);
  k->setScale(s.minValue, s.maxValue, s.precision);
  k->setRamp(rampOf(s));
  k->setValueF(s.value);
  k->setTextColor(toColor(s.textColor));
}

QWidget *createMeter(QWidget *parent, ControlItem &) { return new MeterWidget(parent); }
void applyMeter(QWidget *w, ControlItem &, const ui::ControlSnapshot &s, const ui::ControlSnapshot &) {
  auto *m = static_cast<MeterWidget *>(w);
  m->setScale(s.minValue, s.maxValue, s.precision);
  m->setRamp(rampOf(s));
  m->setValue(s.value);
  m->setPlaceholder(toQ(s.placeholder));
  m->setTextColor(toColor(s.textColor));
}

// ---- string and password fields, text message ----
QWidget *createTextField(QWidget *parent, ControlItem &item) {
  auto *w = new QLineEdit(parent);
  // editingFinished comes on Return and also when the field loses focus. Comparing with the last
  // applied snapshot keeps a mere walk through the fields from sending unchanged text to the
  // model.
  auto send = [&item, w] {
    if (item.updating()) return;
    const std::string text = fromQ(w->text());
    if (text != item.snapshot().text) ui::UserSetText(item.panel(), item.id(), text);
  };
  QObject::connect(w, &QLineEdit::editingFinished, w, send);
  return w;
}
void applyTextField(QWidget *w, ControlItem &item, const ui::ControlSnapshot &s,
                    const ui::ControlSnapshot &) {
  auto *e = static_cast<QLineEdit *>(w);
  // A mask alone turns a plain string field into a hidden one; a password field without a mask
  // falls back to "*".
  const bool password = item.kind() == CTRL_PASSWORD || !s.mask.empty();
  e->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  const QString mask = s.mask.empty() ? QStringLiteral("*") : toQ(s.mask);
  // The style sheet property wants the character's Unicode number, so "*" is written as 42. Only
  // the first character of the mask counts. An empty sheet removes the setting when the field is
  // no longer hidden.
  e->setStyleSheet(
      password ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(mask.at(0).unicode())
               : QString());
  // The limit is set before the text because QLineEdit cuts text at its current limit: going from
  // 5 to 10 characters, a new text of 8 would otherwise lose 3. Zero or less means no limit of its
  // own, and 32767 is Qt's default.
  e->setMaxLength(s.maxEntryLength > 0 ? s.maxEntryLength : 32767);
  e->setReadOnly(s.noEditText || s.ctrlMode == VAL_INDICATOR);
  // setText() moves the cursor to the end and drops the selection, so it is called only when the
  // text really differs.
  if (e->text() != toQ(s.text)) e->setText(toQ(s.text));
}

QWidget *createTextMessage(QWidget *parent, ControlItem &) { return new TextMessageLabel(parent); }
void applyTextMessage(QWidget *w, ControlItem &item, const ui::ControlSnapshot &s,
                      const ui::ControlSnapshot &last) {
  auto *l = static_cast<QLabel *>(w);
  // The banner marquee moves a text message 40 times a second: touch only
  // what changed.
  const bool fresh = last.kind != item.kind();
  if (fresh || last.text != s.text || last.label != s.label)
    l->setText(toQ(s.text.empty() ? s.label : s.text));
  // The constructor passes a last snapshot that equals the new one except for kind -1. "fresh" is
  // therefore what gets text, font and colours set the first time, when no comparison would find a
  // difference.
  if (fresh || last.font != s.font) l->setFont(fontFor(s.font));
  // Only colour work may follow this return; a new property added below it would be skipped
  // whenever the colours stay the same.
  if (!fresh && last.textColor == s.textColor && last.textBgColor == s.textBgColor) return;
  // A transparent background turns the filling off, so that what lies behind the message shows
  // through.
  const bool opaque = !(s.textBgColor & 0x1000000);
  setColors(l, toColor(s.textColor), toColor(s.textBgColor));
  l->setAutoFillBackground(opaque);
}

// ---- command button, LED, ring, switch and check box ----
QWidget *createCommandButton(QWidget *parent, ControlItem &item) {
  auto *w = new QPushButton(parent);
  // Inside a QDialog an auto-default button can be pressed by Enter in another field; this
  // prevents that.
  w->setAutoDefault(false);
  // The callback may discard the panel and with it this item, so nothing here may use the item or
  // the button after UserCommit returns.
  QObject::connect(w, &QPushButton::clicked, w, [&item] {
    if (!item.updating()) ui::UserCommit(item.panel(), item.id());
  });
  return w;
}
void applyCommandButton(QWidget *w, ControlItem &, const ui::ControlSnapshot &s,
                        const ui::ControlSnapshot &) {
  auto *b = static_cast<QPushButton *>(w);
  b->setText(MnemonicText(s.label));
  // The pressed look is derived from the face: darker(125) divides the brightness by 1.25, so
  // #C8C8C8 becomes #A0A0A0. The disabled rule is needed because the base rule's text colour would
  // otherwise hold for a dimmed button as well.
  const QColor face = toColor(s.buttonColor);
  b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid #606060;"
                                  " border-radius: 3px; padding: 2px 6px; }"
                                  "QPushButton:pressed { background-color: %3; }"
                                  "QPushButton:focus { border: 2px solid #3060C0; }"
                                  "QPushButton:disabled { color: #909090; }")
                       .arg(cssColor(s.buttonColor), cssColor(s.labelColor), face.darker(125).name()));
  b->setFont(fontFor(s.font));
}

QWidget *createLed(QWidget *parent, ControlItem &) { return new LedWidget(parent); }
void applyLed(QWidget *w, ControlItem &, const ui::ControlSnapshot &s, const ui::ControlSnapshot &) {
  auto *led = static_cast<LedWidget *>(w);
  led->setColors(toColor(s.buttonColor), toColor(s.offColor));
  // Any value other than zero lights the LED, negative ones included.
  led->setOn(s.value != 0);
}

// The ring's items as the combo box shows them: a separator line is an item
// of the box, so box rows and the model's indexes differ after one.
int comboRowOf(const QComboBox *c, int index) {
  // Counts only real items. With A, a separator and B in rows 0 to 2, index 1 skips row 1 and
  // returns row 2. An index out of range returns -1, which makes the combo box show no selection.
  for (int row = 0, seen = 0; row < c->count(); ++row) {
    if (c->itemData(row, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")) continue;
    if (seen++ == index) return row;
  }
  return -1;
}
// The reverse of comboRowOf: it counts the real items up to and including the row. In the same
// box, row 2 passes A and B and gives index 1. An empty box or a negative row gives -1.
int modelIndexOf(const QComboBox *c, int row) {
  int index = -1;
  for (int r = 0; r <= row && r < c->count(); ++r)
    if (c->itemData(r, Qt::AccessibleDescriptionRole).toString() != QLatin1String("separator")) ++index;
  return index;
}

QWidget *createRing(QWidget *parent, ControlItem &item) {
  auto *w = new QComboBox(parent);
  // activated comes only from the operator's choice, not from setCurrentIndex(), and it also comes
  // when the same item is chosen again.
  QObject::connect(w, &QComboBox::activated, w, [&item, w](int row) {
    if (!item.updating()) ui::UserSetIndex(item.panel(), item.id(), modelIndexOf(w, row));
  });
  return w;
}
void applyRing(QWidget *w, ControlItem &, const ui::ControlSnapshot &s, const ui::ControlSnapshot &last) {
  auto *c = static_cast<QComboBox *>(w);
  // The items are rebuilt only when they changed. On the first apply the last snapshot already
  // holds the same items, so the comparison alone would leave the box empty; the count() test
  // forces the first filling.
  bool same = last.ringItems.size() == s.ringItems.size() && c->count() > 0;
  for (size_t i = 0; same && i < s.ringItems.size(); ++i) {
    const auto &a = last.ringItems[i], &b = s.ringItems[i];
    same = a.label == b.label && a.dimmed == b.dimmed && a.separatorBefore == b.separatorBefore;
  }
  if (!same) {
    c->clear();
    for (const auto &item : s.ringItems) {
      // A separator asked for before the first item is left out. The index mapping still holds,
      // since it looks at the rows actually in the box and not at the separatorBefore flags.
      if (item.separatorBefore && c->count() > 0) c->insertSeparator(c->count());
      c->addItem(toQ(item.label));
      // Dimmed but still choosable: a port whose adapter is away now.
      if (item.dimmed) c->setItemData(c->count() - 1, c->palette().color(QPalette::Disabled, QPalette::Text),
                                      Qt::ForegroundRole);
    }
  }
  // This runs on every apply, and after the filling: adding the first item to an empty combo box
  // selects row 0 by itself.
  c->setCurrentIndex(comboRowOf(c, s.index));
}

QWidget *createCheckBox(QWidget *parent, ControlItem &item) {
  auto *w = new QCheckBox(parent);
  // clicked is not emitted by setChecked(), so applying the model's value does not trigger it.
  QObject::connect(w, &QCheckBox::clicked, w, [&item](bool on) {
    if (!item.updating()) ui::UserSetValue(item.panel(), item.id(), on ? 1.0 : 0.0);
  });
  return w;
}
void applyCheckBox(QWidget *w, ControlItem &item, const ui::ControlSnapshot &s, const ui::ControlSnapshot &) {
  auto *c = static_cast<QCheckBox *>(w);
  // A switch carries its label above; a check box beside the box.
  if (item.kind() == CTRL_CHECK_BOX) c->setText(toQ(s.label));
  c->setChecked(s.value != 0);
  QPalette pal = c->palette();
  pal.setColor(QPalette::WindowText, toColor(s.labelColor));
  c->setPalette(pal);
}

// ---- list box ----
QWidget *createListBox(QWidget *parent, ControlItem &item) {
  auto *w = new ListBoxWidget(parent);
  // Only a result of exactly 1 is passed to the list as true. These three callbacks hold the item
  // by reference and are no Qt signals; ~ControlItem clears them, and a callback added here must
  // be cleared there too.
  w->onKey = [&item](int key) { return ui::UserKeyPress(item.panel(), item.id(), key) == 1; };
  w->onCommit = [&item] { ui::UserCommit(item.panel(), item.id()); };
  w->onRowClicked = [&item](int row) {
    if (!item.updating()) ui::UserSetIndex(item.panel(), item.id(), row);
  };
  return w;
}
// Sets looks only; the rows arrive in syncListBox. Black on white counts as "no colours chosen",
// so a list given exactly that pair also shows white on black.
void applyListBox(QWidget *w, ControlItem &, const ui::ControlSnapshot &s, const ui::ControlSnapshot &) {
  auto *list = static_cast<ListBoxWidget *>(w);
  // The list's own colours; the default is an event console: white on black.
  const bool defaultColors = s.textColor == VAL_BLACK && s.textBgColor == VAL_WHITE;
  list->setColors(defaultColors ? QColor(Qt::white) : toColor(s.textColor),
                  defaultColors ? QColor(Qt::black) : toColor(s.textBgColor));
  list->setFont(fontFor(s.font));
}
// Replaces all rows with a copy of the model's list. It serves as the starting point after a reset
// and as the fallback when the replayed rows do not add up.
void readAllItems(ControlItem &item, ListBoxModel *model) {
  std::vector<std::string> items;
  ui::CopyListItems(item.panel(), item.id(), 0, -1, &items);
  model->setItems(std::move(items));
}
// The changes since the last take, replayed on the widget's rows.
void syncListBox(QWidget *w, ControlItem &item, const ui::ControlSnapshot &) {
  auto *list = static_cast<ListBoxWidget *>(w);
  ui::ListTake take;
  // With nothing to take, the rows and the shown index stay as they are. This runs while
  // updating() is still true, so a row click reported because of it would not reach the model.
  if (!ui::TakeListChanges(item.panel(), item.id(), &take)) return;
  ListBoxModel *model = list->listModel();
  if (take.reset) {
    readAllItems(item, model);
  } else {
    // The order matters, since each index counts the rows as the earlier changes left them.
    // Starting from [x], inserting a and b at 0 gives [a, b, x], and deleting one row at 1 then
    // gives [a, x].
    for (const auto &change : take.changes) {
      switch (change.kind) {
        case ui::ListChange::Inserted: model->insertItems(change.index, change.labels); break;
        case ui::ListChange::Deleted: model->removeItems(change.index, change.count); break;
        case ui::ListChange::Cleared: model->clear(); break;
        case ui::ListChange::Relabelled:
          // New labels replace the same number of rows at the same place, so the row count does
          // not change. The removal must come first, or it would take out the rows just inserted.
          model->removeItems(change.index, static_cast<int>(change.labels.size()));
          model->insertItems(change.index, change.labels);
          break;
      }
    }
    // Out of step (should not happen): read the whole list again.
    if (model->rowCount() != take.count) readAllItems(item, model);
  }
  // The index refers to the finished list, so it is shown only after all rows are in place.
  list->showIndex(take.index);
}

// ---- strip chart ----
QWidget *createStripChart(QWidget *parent, ControlItem &) { return new StripChartWidget(parent); }
void applyStripChart(QWidget *w, ControlItem &item, const ui::ControlSnapshot &s,
                     const ui::ControlSnapshot &last) {
  // Sets everything but the points, which syncStripChart adds afterwards.
  auto *chart = static_cast<StripChartWidget *>(w);
  // The trace count is touched only when it differs, and before the colours, which are set per
  // trace.
  if (s.numTraces > 0 && s.numTraces != chart->traceCount()) chart->setTraceCount(s.numTraces);
  for (size_t i = 0; i < s.traceColors.size(); ++i)
    chart->setTraceColor(static_cast<int>(i), toColor(s.traceColors[i]));
  std::vector<StripChartWidget::LegendEntry> legend;
  for (size_t i = 0; i < s.traceNames.size() && i < s.traceColors.size(); ++i) {
    // Unnamed traces get no legend entry, so the legend can be shorter than the trace list: names
    // "A", "" and "C" give two entries, in the colours of traces 0 and 2. A missing current value
    // becomes an empty string.
    if (s.traceNames[i].empty()) continue;
    legend.push_back({toQ(s.traceNames[i]), toColor(s.traceColors[i]),
                      i < s.traceValues.size() ? toQ(s.traceValues[i]) : QString()});
  }
  chart->setLegend(std::move(legend));
  chart->setImageTitle(toQ(s.imageTitle));
  // Values that make no usable scale, such as 0 for "not set", leave the chart's present setting
  // alone; the same goes for the divisions below.
  if (s.pointsPerScreen > 1) chart->setPointsPerScreen(s.pointsPerScreen);
  chart->setYRange(s.yMin, s.yMax);
  chart->setXName(toQ(s.xName));
  chart->setYName(toQ(s.yName));
  if (s.xDivisions > 0) chart->setXDivisions(s.xDivisions);
  if (s.yDivisions > 0) chart->setYDivisions(s.yDivisions);
  chart->setColors(Qt::black, QColor(0x50, 0x50, 0x50), toColor(s.labelColor));
  chart->setPaused(s.chartPaused);
  chart->setPlan(s.plan, s.planAhead, toQ(s.planLegend));
  std::vector<std::pair<long long, long long>> shades;
  for (const auto &[from, to] : s.shades) shades.emplace_back(from, to);
  chart->setShades(std::move(shades));
  // The kind test makes the first apply set the labels, although the last snapshot then already
  // equals the new one in its axis items.
  bool sameLabels = last.kind == item.kind() && last.xAxisItems.size() == s.xAxisItems.size();
  for (size_t i = 0; sameLabels && i < s.xAxisItems.size(); ++i)
    sameLabels = last.xAxisItems[i].value == s.xAxisItems[i].value &&
                 last.xAxisItems[i].label == s.xAxisItems[i].label;
  // Settings that must follow every snapshot belong above this return, because with unchanged
  // labels nothing below it runs.
  if (sameLabels) return;
  std::vector<std::pair<double, QString>> labels;
  labels.reserve(s.xAxisItems.size());
  for (const auto &axisItem : s.xAxisItems) labels.emplace_back(axisItem.value, toQ(axisItem.label));
  chart->setXLabels(std::move(labels));
}
// The points plotted since the last take.
void syncStripChart(QWidget *w, ControlItem &item, const ui::ControlSnapshot &) {
  auto *chart = static_cast<StripChartWidget *>(w);
  ui::ChartTake take;
  if (!ui::TakeChartPoints(item.panel(), item.id(), &take)) return;
  const size_t traces = take.points.size();
  // No traces in the take can still mean that the chart was reset, so the old points have to go
  // even though none are added.
  if (traces == 0) {
    if (take.reset) chart->clearPoints();
    return;
  }
  // The points below are packed for this number of traces, so the chart must agree on it before
  // they are appended.
  if (static_cast<int>(traces) != chart->traceCount()) chart->setTraceCount(static_cast<int>(traces));
  if (take.reset) chart->clearPoints();
  // Only samples that every trace has are used: lengths 5 and 4 give n = 4, hence 8 floats. This
  // also keeps the indexing below within the shortest trace.
  size_t n = take.points[0].size();
  for (const auto &t : take.points) n = std::min(n, t.size());
  std::vector<float> interleaved;
  interleaved.reserve(n * traces);
  // Samples go in the outer loop, so the values of one moment lie together: traces [1, 2] and [10,
  // 20] become 1, 10, 2, 20.
  for (size_t i = 0; i < n; ++i)
    for (size_t t = 0; t < traces; ++t) interleaved.push_back(take.points[t][i]);
  // After a reset the kept screen is the tail of totalPoints: number it so.
  chart->appendPoints(interleaved.data(), static_cast<int>(interleaved.size()), take.totalPoints);
}

// ---- picture ring (animation), picture, decoration ----
QWidget *createPicture(QWidget *parent, ControlItem &) {
  auto *w = new QLabel(parent);
  w->setAlignment(Qt::AlignCenter);
  return w;
}
void applyPictureRing(QWidget *, ControlItem &item, const ui::ControlSnapshot &s,
                      const ui::ControlSnapshot &last) {
  // The picture files are read again only when the list of names changes. loadFrames() also
  // forgets the frame shown, so the sync that follows draws one afresh.
  if (last.kind != item.kind() || last.frames != s.frames) item.loadFrames(s.frames);
}
void syncPictureRing(QWidget *, ControlItem &item, const ui::ControlSnapshot &s) {
  // This has to be a sync, not part of apply: showAnimationFrame() reads the item's stored
  // snapshot, which ControlItem::apply replaces between the two calls. A ring that stands still
  // also comes through here to show the frame of its index.
  item.playAnimation(s.isAnimation && s.animationRunning, s.frameInterval);
}
void applyPicture(QWidget *w, ControlItem &item, const ui::ControlSnapshot &s,
                  const ui::ControlSnapshot &last) {
  // Spares loading and scaling the file on every update; the kind test lets the first apply
  // through.
  if (last.pictureFile == s.pictureFile && last.kind == item.kind()) return;
  auto *l = static_cast<QLabel *>(w);
  const QString path = ControlItem::FindImage(s.pictureFile);
  // If no file is found, an empty pixmap clears the picture. Scaling keeps the proportions, so a
  // 200 by 100 image in a 100 by 100 control becomes 100 by 50. The lower bound of 1 avoids
  // scaling to an empty size.
  l->setPixmap(path.isEmpty() ? QPixmap()
                              : QPixmap(path).scaled(std::max(1, s.width), std::max(1, s.height),
                                                     Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QWidget *createDecoration(QWidget *parent, ControlItem &) {
  auto *w = new QFrame(parent);
  w->setFrameShape(QFrame::Box);
  w->setFrameShadow(QFrame::Sunken);
  // Clicks pass through the frame, so it does not block what it is drawn over.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}
void applyDecoration(QWidget *w, ControlItem &, const ui::ControlSnapshot &, const ui::ControlSnapshot &) {
  static_cast<QFrame *>(w)->setFrameShadow(QFrame::Sunken);
}

// Flags: label above, label centred, grows to its text, operable as an indicator.
const ControlKind kNumeric{createNumeric, applyNumeric, nullptr, true, true, false, true};
const ControlKind kNumericDisplay{
    createNumericDisplay, applyNumericDisplay, nullptr, true, true, false, false};
const ControlKind kKnob{createKnob, applyKnob, nullptr, true, true, false, false};
const ControlKind kMeter{createMeter, applyMeter, nullptr, true, true, false, false};
const ControlKind kTextField{createTextField, applyTextField, nullptr, true, false, false, true};
// No label above: the message itself shows the label when its text is empty.
const ControlKind kTextMessage{createTextMessage, applyTextMessage, nullptr, false, false, true, false};
const ControlKind kCommandButton{
    createCommandButton, applyCommandButton, nullptr, false, false, false, false};
const ControlKind kLed{createLed, applyLed, nullptr, true, true, false, false};
const ControlKind kRing{createRing, applyRing, nullptr, true, false, false, false};
// Switch and check box share their functions and differ only in the first flag: the switch has its
// label above, the check box writes it beside the box.
const ControlKind kBinarySwitch{createCheckBox, applyCheckBox, nullptr, true, false, true, false};
const ControlKind kCheckBox{createCheckBox, applyCheckBox, nullptr, false, false, true, false};
const ControlKind kListBox{createListBox, applyListBox, syncListBox, true, false, false, true};
const ControlKind kStripChart{createStripChart, applyStripChart, syncStripChart, true, false, false, false};
const ControlKind kPictureRing{createPicture, applyPictureRing, syncPictureRing, false, false, false, false};
const ControlKind kPicture{createPicture, applyPicture, nullptr, false, false, false, false};
const ControlKind kDecoration{createDecoration, applyDecoration, nullptr, false, false, false, false};
const ControlKind kInvisible{noWidget, noApply, nullptr, false, false, false, false};

}  // namespace

// The adapters are constants that live as long as the program, which matters because ControlItem
// keeps the returned reference for its whole life. A kind not listed gets the invisible adapter,
// so its item exists and holds snapshots but has no widget. A new kind needs its own constant
// above and a case here.
const ControlKind &ControlKindOf(int kind) {
  switch (kind) {
    case CTRL_NUMERIC: return kNumeric;
    case CTRL_NUMERIC_DISPLAY: return kNumericDisplay;
    case CTRL_KNOB: return kKnob;
    case CTRL_METER: return kMeter;
    case CTRL_STRING:
    case CTRL_PASSWORD: return kTextField;
    case CTRL_TEXT_MSG: return kTextMessage;
    case CTRL_COMMAND_BUTTON: return kCommandButton;
    case CTRL_LED: return kLed;
    case CTRL_RING: return kRing;
    case CTRL_BINARY_SWITCH: return kBinarySwitch;
    case CTRL_CHECK_BOX: return kCheckBox;
    case CTRL_LIST_BOX: return kListBox;
    case CTRL_STRIP_CHART: return kStripChart;
    case CTRL_PICTURE_RING: return kPictureRing;
    case CTRL_PICTURE: return kPicture;
    case CTRL_DECORATION: return kDecoration;
    default: return kInvisible;  // timers: nothing on screen
  }
}

}  // namespace qtfe
