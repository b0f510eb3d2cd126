#include "runtime/qt/text_message_label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace qtfe {

TextMessageLabel::TextMessageLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

TextMessageLabel::Key TextMessageLabel::currentKey() const {
  return Key{text(), alignment(), autoFillBackground(), devicePixelRatioF()};
}

void TextMessageLabel::makeImage(const Key &key) {
  image_ = QPixmap(size() * key.pixelRatio);
  image_.setDevicePixelRatio(key.pixelRatio);
  // On an opaque label the text is drawn on its background, as QLabel
  // draws it (the same anti-aliasing); a transparent one keeps the
  // background it stands on.
  const QBrush background = palette().brush(backgroundRole());
  if (autoFillBackground() && background.isOpaque())
    image_.fill(background.color());
  else
    image_.fill(Qt::transparent);
  // What QLabel draws for plain text without frame, margin, indent or
  // wrapping (a text message has none): the text in the content rectangle,
  // in the palette's text colour, greyed when dimmed.
  QPainter p(&image_);
  p.setFont(font());
  p.setLayoutDirection(layoutDirection());
  const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment())) |
                    (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
  imageKey_ = key;
  ++imagesMade_;
}

void TextMessageLabel::paintEvent(QPaintEvent *event) {
  // Anything else (a frame, a margin, style sheets) is QLabel's to draw.
  if (frameWidth() != 0 || margin() != 0 || indent() > 0 || wordWrap() || textFormat() != Qt::PlainText ||
      !pixmap().isNull() || style()->inherits("QStyleSheetStyle")) {
    QLabel::paintEvent(event);
    return;
  }
  const Key key = currentKey();
  if (image_.isNull() || !(key == imageKey_)) makeImage(key);
  QPainter p(this);
  const QRect r = event->rect();
  p.drawPixmap(r, image_, QRectF(QPointF(r.topLeft()) * key.pixelRatio, QSizeF(r.size()) * key.pixelRatio));
}

void TextMessageLabel::changeEvent(QEvent *event) {
  // Font, colours, style and dimming change what the text looks like.
  const QEvent::Type t = event->type();
  if (t == QEvent::FontChange || t == QEvent::PaletteChange || t == QEvent::StyleChange ||
      t == QEvent::EnabledChange || t == QEvent::LayoutDirectionChange)
    image_ = QPixmap();
  QLabel::changeEvent(event);
}

void TextMessageLabel::resizeEvent(QResizeEvent *event) {
  image_ = QPixmap();
  QLabel::resizeEvent(event);
}

}  // namespace qtfe
