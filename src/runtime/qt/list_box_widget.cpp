#include "runtime/qt/list_box_widget.h"

#include <QKeyEvent>
#include <QPainter>

#include "runtime/qt/qt_text.h"
#include "runtime/panels/userint.h"

namespace qtfe {

const QColor kSelectionBar(0x0C, 0x12, 0x20);
const QColor kSelectionFrame(0x60, 0x90, 0xE0);

ColoredLabel SplitColorCode(const QString &label) {
  ColoredLabel out;
  const qsizetype esc = label.indexOf(QChar(0x1B));
  if (esc < 0) {
    out.before = label;
    return out;
  }
  out.before = label.left(esc);
  const QString code = label.mid(esc + 1, 8);
  bool ok = false;
  const uint rgb = code.mid(2).toUInt(&ok, 16);
  if (code.size() == 8 && code.startsWith(QLatin1String("fg")) && ok) {
    out.color = toColor(static_cast<int>(rgb));
    out.after = label.mid(esc + 9);
  } else {
    // Not a code we know: hide only the escape character itself.
    out.after = label.mid(esc + 1);
  }
  return out;
}

int ListBoxModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ListBoxModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return toQ(items_[static_cast<size_t>(index.row())]);
  return {};
}

void ListBoxModel::insertItems(int index, const std::vector<std::string> &labels) {
  if (labels.empty()) return;
  const int n = rowCount();
  if (index < 0 || index > n) index = n;
  beginInsertRows(QModelIndex(), index, index + static_cast<int>(labels.size()) - 1);
  items_.insert(items_.begin() + index, labels.begin(), labels.end());
  endInsertRows();
}

void ListBoxModel::removeItems(int index, int count) {
  const int n = rowCount();
  if (index < 0 || index >= n) return;
  if (count < 0 || index + count > n) count = n - index;
  if (count == 0) return;
  beginRemoveRows(QModelIndex(), index, index + count - 1);
  items_.erase(items_.begin() + index, items_.begin() + index + count);
  endRemoveRows();
}

void ListBoxModel::setItems(std::vector<std::string> labels) {
  beginResetModel();
  items_ = std::move(labels);
  endResetModel();
}

void ListBoxModel::clear() { setItems({}); }

void ColorCodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
  const ColoredLabel parts = SplitColorCode(index.data(Qt::DisplayRole).toString());
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  // The selected entry keeps its own colour (a red error stays red): the bar
  // is dark enough for every entry colour to read on it, and a frame in the
  // highlight colour shows which entry it is.
  if (selected) {
    painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
    painter->setPen(QPen(kSelectionFrame, 1));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  const QRect r = option.rect.adjusted(3, 0, -3, 0);
  const QColor base = option.palette.color(QPalette::Text);
  painter->setFont(option.font);
  painter->setPen(base);
  painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.before);
  if (!parts.after.isEmpty()) {
    const int x = option.fontMetrics.horizontalAdvance(parts.before);
    painter->setPen(parts.color.isValid() ? parts.color : base);
    painter->drawText(r.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      parts.after);
  }
  painter->restore();
}

QSize ColorCodeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
  // Uniform rows: the view asks for one size only.
  return QSize(200, option.fontMetrics.height() + 2);
}

ListBoxWidget::ListBoxWidget(QWidget *parent) : QListView(parent), model_(new ListBoxModel(this)) {
  setModel(model_);
  setItemDelegate(new ColorCodeDelegate(this));
  setUniformItemSizes(true);
  setLayoutMode(QListView::SinglePass);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setColors(Qt::white, Qt::black);
  connect(this, &QListView::doubleClicked, this, [this](const QModelIndex &) {
    if (onCommit) onCommit();
  });
  // Clicks, Page Up/Down, Home and End move the view's current row: the
  // model hears of it as a new list index.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current, const QModelIndex &) {
            if (onRowClicked && !settingIndex_ && current.isValid()) onRowClicked(current.row());
          });
}

void ListBoxWidget::setColors(const QColor &text, const QColor &background) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, background);
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Highlight, kSelectionBar);
  pal.setColor(QPalette::HighlightedText, text);
  setPalette(pal);
}

void ListBoxWidget::showIndex(int row) {
  settingIndex_ = true;
  if (row < 0 || row >= model_->rowCount()) {
    clearSelection();
  } else {
    const QModelIndex idx = model_->index(row);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    scrollTo(idx);
  }
  settingIndex_ = false;
}

void ListBoxWidget::keyPressEvent(QKeyEvent *event) {
  // The panel model owns the selection: the arrow keys go to the list's
  // callback, which moves the index; the view follows the model.
  int code = 0;
  switch (event->key()) {
    case Qt::Key_Up: code = VAL_UP_ARROW_VKEY; break;
    case Qt::Key_Down: code = VAL_DOWN_ARROW_VKEY; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: code = VAL_ENTER_VKEY; break;
    case Qt::Key_Escape: code = VAL_ESC_VKEY; break;
    default:
      // Ctrl and Alt keys are the window's (shortcuts, menus), not the list's.
      if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !event->text().isEmpty() &&
          event->text().at(0).isPrint())
        code = event->text().at(0).unicode();
  }
  if (code != 0 && onKey) {
    const bool swallowed = onKey(code);
    if (!swallowed && code == VAL_ENTER_VKEY && onCommit) onCommit();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace qtfe
