#include "runtime/qt/number_entry.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "runtime/system/numbers.h"

namespace qtfe {

NumberEntry::NumberEntry(QWidget *parent) : QDoubleSpinBox(parent) {
  // A point, as on every display of the panel, whatever the desktop's locale.
  setLocale(QLocale::c());
  setKeyboardTracking(false);
  setAlignment(Qt::AlignRight);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { editing_ = true; });
}

QValidator::State NumberEntry::validate(QString &input, int &) const {
  // Anything on the way to a number may be typed; the range is the
  // program's to judge, so a digit is never refused for it.
  static const QRegularExpression partial(QStringLiteral(R"(^\s*[+-]?\d*([.,]\d*)?\s*$)"));
  if (!partial.match(input).hasMatch()) return QValidator::Invalid;
  double ignored = 0;
  return ParseTypedNumber(input.toStdString(), &ignored) == TypedNumber::Number ? QValidator::Acceptable
                                                                                : QValidator::Intermediate;
}

double NumberEntry::valueFromText(const QString &text) const {
  double v = value();
  ParseTypedNumber(text.toStdString(), &v);
  return v;
}

QString NumberEntry::textFromValue(double v) const { return QString::number(v, 'f', decimals()); }

void NumberEntry::fixup(QString &) const {}

void NumberEntry::stepBy(int steps) {
  // A step starts from the value shown, and is the operator's new value.
  if (editing_) lineEdit()->setText(textFromValue(value()));
  editing_ = false;
  QDoubleSpinBox::stepBy(steps);
}

void NumberEntry::showValue(double v) {
  editing_ = false;
  const bool blocked = blockSignals(true);
  setValue(v);
  blockSignals(blocked);
  lineEdit()->setText(textFromValue(v));
}

void NumberEntry::confirm() {
  if (sending_) return;
  const QString typed = lineEdit()->text();
  editing_ = false;
  sending_ = true;
  if (onTyped) onTyped(typed);
  sending_ = false;
}

void NumberEntry::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly()) {
    confirm();
    event->accept();
    return;
  }
  QDoubleSpinBox::keyPressEvent(event);
}

void NumberEntry::focusOutEvent(QFocusEvent *event) {
  // An edit left without Enter counts as confirmed, as in any form; a popup
  // that the confirmation itself opened takes the focus without resending.
  if (editing_ && !sending_ && !isReadOnly()) confirm();
  // The spin box would read its text again on the way out: give it the
  // value's own text, so that nothing is stepped or clamped behind our back.
  if (!editing_) lineEdit()->setText(textFromValue(value()));
  QDoubleSpinBox::focusOutEvent(event);
}

}  // namespace qtfe
