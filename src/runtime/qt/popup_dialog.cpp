#include "runtime/qt/popup_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "runtime/qt/qt_text.h"

namespace qtfe {

PopupDialog::PopupDialog(const ui::PopupRequest &request, QWidget *parent)
    : QDialog(parent), request_(request) {
  if (request_.buttons.empty())
    request_.buttons = request_.kind == ui::PopupRequest::Confirm ? std::vector<std::string>{"Yes", "No"}
                                                                  : std::vector<std::string>{"OK"};
  if (request_.buttons.size() > 3) request_.buttons.resize(3);
  const int n = static_cast<int>(request_.buttons.size());
  // Enter and Escape always do something sensible: a message is acknowledged
  // by either, a confirmation answered No by Escape.
  if (request_.kind != ui::PopupRequest::Generic) {
    request_.enterButton = 1;
    request_.escapeButton = request_.kind == ui::PopupRequest::Confirm ? 2 : 1;
  }
  if (request_.enterButton > n) request_.enterButton = 0;
  if (request_.escapeButton > n) request_.escapeButton = 0;

  setWindowTitle(toQ(request_.title));
  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  const QStyle::StandardPixmap iconKind = request_.kind == ui::PopupRequest::Confirm
                                              ? QStyle::SP_MessageBoxQuestion
                                              : QStyle::SP_MessageBoxInformation;
  auto *icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(iconKind).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  auto *text = new QLabel(toQ(request_.message), this);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(false);
  text->setObjectName("message");
  top->addWidget(text, 1);
  layout->addLayout(top);

  if (request_.hasTextField) {
    field_ = new QLineEdit(this);
    if (request_.maxTextLength > 0) field_->setMaxLength(request_.maxTextLength);
    layout->addWidget(field_);
  }

  auto *row = new QHBoxLayout;
  row->addStretch(1);
  for (int i = 0; i < n; ++i) {
    auto *b = new QPushButton(toQ(request_.buttons[static_cast<size_t>(i)]), this);
    // We handle Enter ourselves: no button becomes the dialog's default.
    b->setAutoDefault(false);
    b->setDefault(false);
    connect(b, &QPushButton::clicked, this, [this, i] { press(i + 1); });
    buttons_.push_back(b);
    row->addWidget(b);
  }
  row->addStretch(1);
  layout->addLayout(row);

  if (field_)
    field_->setFocus();
  else if (request_.enterButton > 0)
    buttons_[static_cast<size_t>(request_.enterButton - 1)]->setFocus();
}

ui::PopupResult PopupDialog::result() const {
  ui::PopupResult r;
  r.button = pressed_ > 0 ? pressed_ : (request_.escapeButton > 0 ? request_.escapeButton : 1);
  if (field_) r.text = fromQ(field_->text());
  return r;
}

void PopupDialog::press(int button) {
  pressed_ = button;
  done(button);
}

void PopupDialog::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (request_.enterButton > 0) press(request_.enterButton);
      event->accept();
      return;
    case Qt::Key_Escape:
      if (request_.escapeButton > 0) press(request_.escapeButton);
      event->accept();
      return;
    default: QDialog::keyPressEvent(event);
  }
}

void PopupDialog::closeEvent(QCloseEvent *event) {
  // The title bar's close button counts as Escape; a popup without an
  // escape button stays open until one of its buttons is pressed.
  if (pressed_ == 0 && request_.escapeButton == 0) {
    event->ignore();
    return;
  }
  if (pressed_ == 0) pressed_ = request_.escapeButton;
  QDialog::closeEvent(event);
}

}  // namespace qtfe
