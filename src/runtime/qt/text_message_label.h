// A text message on screen: a plain-text label that draws its text from an
// image made once per text, font, colours and size. The banner's marquee
// moves one across its strip many times a second; each move repaints only the
// few pixels it uncovers, and those are copied from the image instead of the
// whole text being laid out and shaped again.
#pragma once

#include <QLabel>
#include <QPixmap>

namespace qtfe {

class TextMessageLabel : public QLabel {
 public:
  explicit TextMessageLabel(QWidget *parent = nullptr);
  // How many times the text was drawn into a new image.
  int imagesMade() const { return imagesMade_; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  // What the image shows besides font, colours, size and dimming (which
  // drop it as they change).
  struct Key {
    QString text;
    Qt::Alignment alignment;
    bool filled = false;  // autoFillBackground
    qreal pixelRatio = 0;
    bool operator==(const Key &) const = default;
  };
  Key currentKey() const;
  void makeImage(const Key &key);

  QPixmap image_;
  Key imageKey_;
  int imagesMade_ = 0;
};

}  // namespace qtfe
