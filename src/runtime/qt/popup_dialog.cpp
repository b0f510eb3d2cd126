#include "runtime/qt/popup_dialog.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "runtime/qt/qt_text.h"

namespace qtfe {

namespace {

// The text with places where a line may break inside long words: after the
// separators of paths, and at least every kBreakEvery characters of a run
// that has no space. A zero-width space marks them; it shows nothing.
QString Breakable(const QString &text) {
  constexpr int kBreakEvery = 24;
  const QChar mark(0x200B);
  QString out;
  out.reserve(text.size() + text.size() / 8);
  int run = 0;
  for (const QChar ch : text) {
    out += ch;
    if (ch.isSpace()) {
      run = 0;
      continue;
    }
    ++run;
    if (ch == u'/' || ch == u'\\' || ch == u'_' || ch == u'-' || run >= kBreakEvery) {
      out += mark;
      run = 0;
    }
  }
  return out;
}

QStyle::StandardPixmap IconOf(const ui::PopupRequest &request) {
  if (request.kind == ui::PopupRequest::Confirm) return QStyle::SP_MessageBoxQuestion;
  switch (request.icon) {
    case ui::PopupRequest::Error: return QStyle::SP_MessageBoxCritical;
    case ui::PopupRequest::Warning: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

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
  auto *icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(IconOf(request_)).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  icon->setObjectName("icon");
  top->addWidget(icon);
  // The text wraps, long paths too, and the popup is never wider than the
  // screen it is on: its buttons stay within reach.
  const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  auto *text = new QLabel(Breakable(toQ(request_.message)), this);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setObjectName("message");
  const int widest = std::max(200, std::min(560, screenWidth - 120));
  text->setMaximumWidth(widest);
  // A line that fits is never wrapped: the label is as wide as its longest
  // line, up to the widest it may be (word wrap alone would make it narrow).
  int longest = 0;
  for (const QString &line : toQ(request_.message).split(QLatin1Char('\n')))
    longest = std::max(longest, text->fontMetrics().horizontalAdvance(line) + 2);
  text->setMinimumWidth(std::min(longest, widest));
  top->addWidget(text, 1);
  layout->addLayout(top);
  setMaximumWidth(screenWidth);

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
