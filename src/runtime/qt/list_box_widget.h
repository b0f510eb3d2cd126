// The list box: a model/view list that stays fast with 100,000 items. An
// item may carry an inline colour code, the escape character followed by
// "fg" and six hex digits (RRGGBB): the text before the code keeps the list's
// own text colour, the rest of the item is drawn in the code's colour, and the
// nine characters of the code are never shown.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

namespace qtfe {

// The selected row: a bar dark enough that every entry colour (red, yellow,
// green, white on the event list) reads on it, framed in a light blue.
extern const QColor kSelectionBar;
extern const QColor kSelectionFrame;

// Splits a label at its colour code: before, colour (invalid if none), after.
struct ColoredLabel {
  QString before;
  QColor color;
  QString after;
};
ColoredLabel SplitColorCode(const QString &label);

class ListBoxModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;

  void insertItems(int index, const std::vector<std::string> &labels);  // -1 appends
  void removeItems(int index, int count);                               // count -1: to the end
  // Takes the labels over (a long history is not copied once more).
  void setItems(std::vector<std::string> labels);
  void clear();
  const std::string &label(int row) const { return items_[static_cast<size_t>(row)]; }

 private:
  std::vector<std::string> items_;  // labels as the model holds them (UTF-8)
};

class ColorCodeDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ListBoxWidget : public QListView {
  Q_OBJECT
 public:
  explicit ListBoxWidget(QWidget *parent = nullptr);
  ListBoxModel *listModel() const { return model_; }
  // Selects a row without telling the model back (it is the model's index).
  void showIndex(int row);
  void setColors(const QColor &text, const QColor &background);

  // Keys the operator presses (VAL_*_VKEY codes or characters) and rows
  // clicked; the front end forwards them to the panel model.
  // onKey returns true when the key was swallowed. Enter that nobody
  // swallowed, and a double click, commit the list (onCommit).
  std::function<bool(int keyCode)> onKey;
  std::function<void(int row)> onRowClicked;
  std::function<void()> onCommit;

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  ListBoxModel *model_;
  bool settingIndex_ = false;
};

}  // namespace qtfe
