#include "runtime/qt/panel_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "runtime/qt/control_item.h"
#include "runtime/qt/panel_canvas.h"
#include "runtime/qt/qt_text.h"

namespace qtfe {

QKeySequence KeySequenceFor(int keyCode) {
  if (keyCode <= 0) return {};
  int mods = 0;
  if (keyCode & VAL_MENUKEY_MODIFIER) mods |= Qt::CTRL;
  const int key = keyCode & ~VAL_MENUKEY_MODIFIER;
  int qtKey = 0;
  switch (key) {
    case VAL_ENTER_VKEY: qtKey = Qt::Key_Return; break;
    case VAL_ESC_VKEY: qtKey = Qt::Key_Escape; break;
    case VAL_UP_ARROW_VKEY: qtKey = Qt::Key_Up; break;
    case VAL_DOWN_ARROW_VKEY: qtKey = Qt::Key_Down; break;
    case VAL_F1_VKEY: qtKey = Qt::Key_F1; break;
    default:
      if (key >= 'a' && key <= 'z')
        qtKey = Qt::Key_A + (key - 'a');
      else if (key > 0 && key < 0x80)
        qtKey = key;  // Qt::Key_A.. equal their ASCII capitals
  }
  if (qtKey == 0) return {};
  return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(mods), Qt::Key(qtKey)));
}

namespace {
// Fields stacked in a column at the same left edge (a settings form) carry
// their labels on the left, where the resource leaves room for them; a
// field on its own carries its label above.
bool LabelGoesLeft(const ui::ControlSnapshot &c, const std::vector<ui::ControlSnapshot> &all,
                   const QFont &font) {
  auto isField = [](int kind) {
    return kind == CTRL_RING || kind == CTRL_NUMERIC || kind == CTRL_STRING || kind == CTRL_PASSWORD ||
           kind == CTRL_NUMERIC_DISPLAY;
  };
  if (!isField(c.kind) || c.label.empty()) return false;
  if (c.left < QFontMetrics(font).horizontalAdvance(toQ(c.label)) + 8) return false;
  for (const auto &o : all) {
    if (o.id == c.id || std::abs(o.left - c.left) > 2 || std::abs(o.top - c.top) > 45) continue;
    if (isField(o.kind) || o.kind == CTRL_CHECK_BOX) return true;
  }
  return false;
}
// The frame a panel draws itself (one without the desktop's title bar).
int FrameStyleFor(int frameStyle) {
  switch (frameStyle) {
    case VAL_RAISED_FRAME: return QFrame::Panel | QFrame::Raised;
    case VAL_SUNKEN_FRAME: return QFrame::Panel | QFrame::Sunken;
    case VAL_RIDGE_FRAME: return QFrame::Box | QFrame::Raised;
    case VAL_STEP_FRAME: return QFrame::WinPanel | QFrame::Raised;
    case VAL_HIDDEN_FRAME: return QFrame::NoFrame;
    default: return QFrame::Box | QFrame::Plain;
  }
}
}  // namespace

PanelWindow::PanelWindow(int handle, QWidget *parentCanvas)
    : QFrame(parentCanvas, parentCanvas ? Qt::Widget : Qt::Window),
      handle_(handle),
      child_(parentCanvas != nullptr) {
  if (child_) {
    canvas_ = this;
    setAutoFillBackground(true);
  } else {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->hide();
    layout->setMenuBar(menuBar_);
    // A window smaller than its panel allows (a small screen, a large scale
    // factor) scrolls rather than losing controls off its edge.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    panelCanvas_ = new PanelCanvas;
    panelCanvas_->setAutoFillBackground(true);
    panelCanvas_->onResized = [this] { relayout(); };
    canvas_ = panelCanvas_;
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_, 1);
    addWindowKeys();
  }
}

QWidget *PanelWindow::viewport() const { return scroll_ ? scroll_->viewport() : canvas_; }

PanelWindow::~PanelWindow() { controls_.clear(); }

ControlItem *PanelWindow::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

void PanelWindow::apply(const ui::PanelSnapshot &s) {
  const bool first = !applied_;
  applied_ = true;
  setObjectName(toQ(s.constantName));
  setWindowTitle(toQ(s.title));

  QPalette pal = canvas_->palette();
  pal.setColor(QPalette::Window, toColor(s.backColor));
  canvas_->setPalette(pal);

  const bool controlsAdded = syncControls(s);
  // A panel without a title bar (a child panel, the intro, a banner) shows
  // its own frame; a window with a title bar has the desktop's.
  setFrameStyle(child_ || !s.titlebarVisible ? FrameStyleFor(s.frameStyle) : int(QFrame::NoFrame));
  if (child_) {
    setPalette(pal);
    applyChild(s);
  } else {
    const int m = frameWidth();
    layout()->setContentsMargins(m, m, m, m);
    applyWindow(s, first);
  }
  if (controlsAdded || first) rebuildShortcuts();
  last_ = s;
}

bool PanelWindow::syncControls(const ui::PanelSnapshot &s) {
  // Create the new ones in drawing order, drop the ones gone.
  for (auto it = controls_.begin(); it != controls_.end();) {
    if (std::find(s.controls.begin(), s.controls.end(), it->first) == s.controls.end())
      it = controls_.erase(it);
    else
      ++it;
  }
  bool controlsAdded = false;
  std::vector<ui::ControlSnapshot> all;
  for (int id : s.controls) {
    if (controls_.count(id)) continue;
    if (all.empty()) {
      for (int other : s.controls) {
        ui::ControlSnapshot cs;
        if (ui::CopyControl(handle_, other, &cs)) all.push_back(cs);
      }
    }
    auto it = std::find_if(all.begin(), all.end(), [id](const auto &c) { return c.id == id; });
    if (it == all.end()) continue;
    controls_[id] = std::make_unique<ControlItem>(canvas_, *it, LabelGoesLeft(*it, all, font()));
    controlsAdded = true;
  }
  return controlsAdded;
}

void PanelWindow::applyChild(const ui::PanelSnapshot &s) {
  const int width = std::max(1, s.width), height = std::max(1, s.height);
  int top = s.top, left = s.left;
  QWidget *parentCanvas = parentWidget();
  if (top == VAL_AUTO_CENTER) top = (parentCanvas->height() - height) / 2;
  if (left == VAL_AUTO_CENTER) left = (parentCanvas->width() - width) / 2;
  QRect r(left, top, width, height);
  // A banner as wide as its window stretches with it, as a control would.
  if (auto *canvas = qobject_cast<PanelCanvas *>(parentCanvas)) r = canvas->place(r);
  setGeometry(r);
  setEnabled(!s.dimmed);
  setVisible(s.visible);
  if (s.visible) raise();
}

void PanelWindow::applyWindow(const ui::PanelSnapshot &s, bool first) {
  const int width = std::max(1, s.width), height = std::max(1, s.height);
  applyMenuBar(s.menuBar);
  updateLayoutRule(s);
  if (s.sizable) {
    // The canvas fills the window; below the panel's smallest layout the
    // window scrolls.
    canvas_->setMinimumSize(panelCanvas_->layoutRule().minimumSize());
    canvas_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    canvas_->setFixedSize(width, height);
  }
  setWindowFlag(Qt::FramelessWindowHint, !s.titlebarVisible);
  const Qt::WindowModality modality = s.modal ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != modality) {
    const bool wasVisible = isVisible();
    if (wasVisible) hide();  // modality changes only take effect on show
    setWindowModality(modality);
  }
  canvas_->setEnabled(!s.dimmed);
  const bool moved = first || s.top != last_.top || s.left != last_.left;
  fitToScreen(QSize(width, height), s, moved);
  if (s.visible && !isVisible()) {
    show();
    raise();
    activateWindow();
    // Only now are the desktop's frame and title bar known: keep the whole
    // window on its screen with them.
    QPointer<PanelWindow> self(this);
    QTimer::singleShot(0, this, [self] {
      PanelWindow *w = self.data();
      if (w && w->isVisible()) w->fitToScreen(w->clientSize(), w->last_, true);
    });
  } else if (!s.visible && isVisible()) {
    hide();
  }
}

void PanelWindow::fitToScreen(QSize client, const ui::PanelSnapshot &s, bool move) {
  QPoint at(s.left, s.top);
  if (!move) at = pos();
  QScreen *screen = QGuiApplication::screenAt(at + QPoint(1, 1));
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  // The desktop's frame (title bar, borders) around the window, once it has one.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  layout()->activate();
  const int m = frameWidth();
  // The menu bar's height as the layout gives it, for this width: its
  // height for the width, which some styles make a pixel more than its size
  // hint. With the hint, the client area came out a pixel short of the
  // panel, the program read that back as the panel's size, and every refresh
  // shrank the window by one more.
  int menuHeight = 0;
  if (menuBar_ && !menuBar_->isHidden()) {
    menuHeight = menuBar_->heightForWidth(std::max(client.width(), menuBar_->minimumWidth()));
    if (menuHeight < 0) menuHeight = menuBar_->sizeHint().height();
  }
  QSize want(client.width() + 2 * m, client.height() + 2 * m + menuHeight);
  const QSize room(std::max(160, avail.width() - frame.left() - frame.right()),
                   std::max(120, avail.height() - frame.top() - frame.bottom()));
  want = want.boundedTo(room);
  if (s.sizable) {
    setMinimumSize(QSize(160, 120).boundedTo(want));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    setFixedSize(want);
  }
  resize(want);
  if (!move) return;
  if (s.left == VAL_AUTO_CENTER) at.setX(avail.x() + (avail.width() - want.width()) / 2);
  if (s.top == VAL_AUTO_CENTER) at.setY(avail.y() + (avail.height() - want.height()) / 2);
  // Never (partly) off the screen: a position kept from a larger screen, or
  // from a monitor since unplugged, is pulled back onto this one. The
  // position is the frame's, as pos() reports it.
  const int outerWidth = want.width() + frame.left() + frame.right();
  const int outerHeight = want.height() + frame.top() + frame.bottom();
  at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - outerWidth)));
  at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - outerHeight)));
  QWidget::move(at);
}

void PanelWindow::updateLayoutRule(const ui::PanelSnapshot &s) {
  if (!panelCanvas_) return;
  // The grower: the strip chart, else the largest list box.
  QRect grower;
  long long growerArea = 0;
  for (const auto &[id, item] : controls_) {
    const ui::ControlSnapshot &c = item->snapshot();
    const QRect r(c.left, c.top, std::max(1, c.width), std::max(1, c.height));
    if (c.kind == CTRL_STRIP_CHART) {
      grower = r;
      break;
    }
    const long long area = static_cast<long long>(r.width()) * r.height();
    if (c.kind == CTRL_LIST_BOX && area > growerArea) {
      grower = r;
      growerArea = area;
    }
  }
  const QSize design(std::max(1, s.designWidth), std::max(1, s.designHeight));
  panelCanvas_->setLayoutRule(PanelLayout(design, s.sizable ? grower : QRect()));
}

void PanelWindow::relayout() {
  for (const auto &[id, item] : controls_) item->reposition();
  for (QObject *o : canvas_->children())
    if (auto *child = dynamic_cast<PanelWindow *>(o); child && child->applied_) child->applyChild(child->last_);
}

QSize PanelWindow::clientSize() const {
  // A window that scrolls shows only part of a panel that cannot be resized:
  // that panel keeps its size. A sizable one's client area is what the
  // window gives it below the menu bar, scroll bars included (so that the
  // size reported and the window made for it agree).
  if (scroll_ && last_.sizable) return scroll_->size();
  return canvas_->size();
}

void PanelWindow::reportGeometry() {
  const QSize client = clientSize();
  if (client.isEmpty()) return;
  ui::UserSetPanelGeometry(handle_, pos().y(), pos().x(), client.height(), client.width());
}

void PanelWindow::applyControl(int id) {
  ControlItem *item = control(id);
  if (!item) return;
  ui::ControlSnapshot cs;
  if (!ui::CopyControl(handle_, id, &cs)) return;
  const int oldKey = item->snapshot().shortcutKey;
  item->apply(cs);
  // GO becomes STOP with another key: the window's keys follow.
  if (cs.shortcutKey != oldKey) rebuildShortcuts();
}

void PanelWindow::applyMenuBar(const ui::MenuBarSnapshot &bar) {
  if (!menuBar_) return;
  std::vector<int> shape;
  for (const auto &menu : bar.menus) {
    shape.push_back(menu.id);
    for (const auto &item : menu.items) shape.push_back(item.id);
    shape.push_back(-1);
  }
  if (bar.handle == 0 || bar.menus.empty()) {
    menuBar_->clear();
    menuBar_->hide();
    menuActions_.clear();
    menuShape_.clear();
    return;
  }
  const int barHandle = bar.handle;
  if (shape != menuShape_) {
    // The structure changed: build the bar afresh. Old menus may be open
    // (the operator is in one while a worker changes the model): let Qt
    // delete them once control is back in the loop.
    for (QAction *a : menuBar_->actions())
      if (a->menu()) a->menu()->deleteLater();
    menuBar_->clear();
    menuActions_.clear();
    for (const auto &menu : bar.menus) {
      QMenu *m = menuBar_->addMenu(MnemonicText(menu.label));
      m->setObjectName(toQ(menu.constantName));
      menuActions_[menu.id] = m->menuAction();
      for (const auto &item : menu.items) {
        if (item.separator) {
          m->addSeparator();
          continue;
        }
        QAction *a = m->addAction(MnemonicText(item.label));
        a->setObjectName(toQ(item.constantName));
        const int itemId = item.id;
        connect(a, &QAction::triggered, this,
                [barHandle, itemId] { ui::UserChooseMenuItem(barHandle, itemId); });
        menuActions_[item.id] = a;
      }
    }
    menuShape_ = shape;
  }
  for (const auto &menu : bar.menus) {
    if (QAction *a = menuActions_[menu.id]) {
      a->setText(MnemonicText(menu.label));
      a->setEnabled(!menu.dimmed);
    }
    for (const auto &item : menu.items) {
      if (item.separator) continue;
      QAction *a = menuActions_[item.id];
      if (!a) continue;
      a->setText(MnemonicText(item.label));
      a->setEnabled(!item.dimmed && !menu.dimmed && !bar.dimmed);
      a->setCheckable(item.checked);
      a->setChecked(item.checked);
      a->setShortcut(KeySequenceFor(item.shortcutKey));
      a->setShortcutContext(Qt::WindowShortcut);
    }
  }
  menuBar_->setEnabled(!bar.dimmed);
  menuBar_->show();
}

void PanelWindow::rebuildShortcuts() {
  // Ctrl+letter keys of the panel's controls (a menu item's key is its
  // QAction's): the model decides what the key activates, and refuses a
  // dimmed target.
  for (QShortcut *s : shortcuts_) s->deleteLater();
  shortcuts_.clear();
  shortcutKeys_.clear();
  std::vector<int> menuKeys;
  for (const auto &menu : last_.menuBar.menus)
    for (const auto &item : menu.items)
      if (item.shortcutKey) menuKeys.push_back(item.shortcutKey);
  for (const auto &[id, item] : controls_) {
    ui::ControlSnapshot cs;
    if (!ui::CopyControl(handle_, id, &cs) || cs.shortcutKey == 0) continue;
    const int key = cs.shortcutKey;
    if (std::find(shortcutKeys_.begin(), shortcutKeys_.end(), key) != shortcutKeys_.end()) continue;
    if (std::find(menuKeys.begin(), menuKeys.end(), key) != menuKeys.end()) continue;
    const QKeySequence seq = KeySequenceFor(key);
    if (seq.isEmpty()) continue;
    auto *sc = new QShortcut(seq, this);
    sc->setContext(Qt::WindowShortcut);
    const int panel = handle_;
    connect(sc, &QShortcut::activated, this, [panel, key] { ui::UserShortcut(panel, key); });
    shortcuts_.push_back(sc);
    shortcutKeys_.push_back(key);
  }
}

void PanelWindow::closeEvent(QCloseEvent *event) {
  // The window never closes itself: the model decides (the panel's close
  // control, e.g. the main window's Quit button, or its panel callback).
  event->ignore();
  ui::UserClosePanel(handle_);
}

void PanelWindow::moveEvent(QMoveEvent *event) {
  QFrame::moveEvent(event);
  // The operator dragged the window: the model follows, so that the
  // program reads the position it sees.
  if (!child_ && event->spontaneous() && applied_ && isVisible() &&
      (pos().x() != last_.left || pos().y() != last_.top))
    reportGeometry();
}

void PanelWindow::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  // The operator (or the screen's size) resized the window: the program
  // reads, and keeps, the size it sees.
  if (child_ || !applied_ || !isVisible() || !last_.sizable) return;
  const QSize client = clientSize();
  if (client != QSize(last_.width, last_.height)) reportGeometry();
}

void PanelWindow::addWindowKeys() {
  // F1: help on this window, wherever the focus is in it.
  auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::WindowShortcut);
  connect(help, &QShortcut::activated, this, [this] { ui::UserPanelKey(handle_, VAL_F1_VKEY); });
  // F10: into the menu bar, its first menu open, as on other desktops.
  auto *menus = new QShortcut(QKeySequence(Qt::Key_F10), this);
  menus->setContext(Qt::WindowShortcut);
  connect(menus, &QShortcut::activated, this, [this] {
    if (!menuBar_ || menuBar_->isHidden() || !menuBar_->isEnabled()) return;
    for (QAction *a : menuBar_->actions())
      if (a->isEnabled() && a->isVisible()) {
        menuBar_->setFocus(Qt::ShortcutFocusReason);
        menuBar_->setActiveAction(a);
        return;
      }
  });
  // Escape: a dialog is cancelled as by its close button (its Cancel).
  auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancel->setContext(Qt::WindowShortcut);
  connect(cancel, &QShortcut::activated, this, [this] {
    if (last_.modal) ui::UserClosePanel(handle_);
  });
}

void PanelWindow::keyPressEvent(QKeyEvent *event) {
  // Ctrl+letter that nothing in this window took: a window without menus
  // (the event history) hands it to the main window, so that GO/STOP and the
  // menus' keys work from there too.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (!child_ && mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z &&
      (!menuBar_ || menuBar_->isHidden())) {
    if (ui::UserShortcut(handle_, VAL_MENUKEY_MODIFIER + ('A' + (key - Qt::Key_A))) == 1) {
      event->accept();
      return;
    }
  }
  QFrame::keyPressEvent(event);
}

void PanelWindow::paintEvent(QPaintEvent *event) {
  // Qt has filled the background already; the frame runs along the edges.
  // A repaint inside them (the banner's marquee uncovering a strip 40 times
  // a second) has none of it to draw.
  if (contentsRect().contains(event->rect())) return;
  QFrame::paintEvent(event);
}

bool PanelWindow::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate && !child_) ui::UserSetActivePanel(handle_);
  return QFrame::event(e);
}

}  // namespace qtfe
