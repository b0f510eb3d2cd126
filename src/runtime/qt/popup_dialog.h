// The toolkit's popups as Qt dialogs: message (one OK button), confirm
// (Yes/No) and the generic popup (a message, an optional text field, up to
// three buttons; Enter presses enterButton, Escape escapeButton).
#pragma once

#include <QDialog>

#include "runtime/panels/frontend.h"

class QLineEdit;
class QPushButton;

namespace qtfe {

class PopupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PopupDialog(const ui::PopupRequest &request, QWidget *parent = nullptr);
  ui::PopupResult result() const;
  // Presses a button as the operator would (1-based).
  void press(int button);
  // Presses the button of the cancel answer (nobody is there to answer).
  void cancel() { press(ui::CancelAnswer(request_).button); }
  bool askedByOtherThread() const { return request_.fromOtherThread; }
  QLineEdit *textField() const { return field_; }
  const std::vector<QPushButton *> &buttons() const { return buttons_; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  ui::PopupRequest request_;
  std::vector<QPushButton *> buttons_;
  QLineEdit *field_ = nullptr;
  int pressed_ = 0;
};

}  // namespace qtfe
