// The numeric entry as the operator types into it. A plain spin box reads
// what is typed in its own locale and range: with the C locale's grouping
// comma "37,5" became 375, and a digit that would leave the range was
// dropped as it was typed ("500" became 50). Here typing is free (digits, a
// sign, one point or comma), and the text itself goes to the panel model on
// Enter or when the focus leaves after an edit: the model reads it (a point
// or a comma) and the program judges the number. The arrows still step
// inside the range.
#pragma once

#include <QDoubleSpinBox>
#include <functional>

namespace qtfe {

class NumberEntry : public QDoubleSpinBox {
  Q_OBJECT
 public:
  explicit NumberEntry(QWidget *parent = nullptr);
  // Receives the typed text when the operator confirms it.
  std::function<void(const QString &text)> onTyped;
  // True while the operator has typed something not yet confirmed: the
  // model's value must not overwrite it then.
  bool editing() const { return editing_; }
  // Shows the value as the model has it (the typing is over).
  void showValue(double value);

  QValidator::State validate(QString &input, int &pos) const override;
  double valueFromText(const QString &text) const override;
  QString textFromValue(double value) const override;
  void fixup(QString &input) const override;
  void stepBy(int steps) override;

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  void confirm();
  bool editing_ = false;
  bool sending_ = false;
};

}  // namespace qtfe
