// Rings (items with a value, one selected) and list boxes (lines of text).
// A list box keeps a journal of its changes for the front end, so that a
// list of 100,000 lines is never copied whole for one new line.
#include <algorithm>

#include "runtime/panels/frontend_slot.h"
#include "runtime/panels/model_store.h"

using namespace ui::detail;
using ui::ListChange;

namespace {

// A journal longer than this is dropped: copying the whole list once is then
// cheaper than replaying the changes.
constexpr std::size_t kJournalMaxEntries = 512;
// Counts labels, not entries: consecutive inserts merge into one entry, so the limit on entries
// alone would not stop a long run of them.
constexpr std::size_t kJournalMaxLabels = 20000;

// Records one change for the next TakeListChanges; the caller holds the model lock. The list is
// marked dirty and the front end woken even when a reset is pending and nothing is recorded,
// because the reset itself still has to be fetched.
void JournalLocked(int panel, Control &c, ListChange change) {
  auto &m = M();
  m.dirtyLists.emplace(panel, c.id);
  m.dirtyControls.emplace(panel, c.id);
  ui::detail::WakeFrontEnd();
  if (c.listReset) return;  // the front end re-reads everything anyway
  if (!c.journal.empty()) {
    ListChange &last = c.journal.back();
    // A run of inserts becomes one entry: after 2 labels recorded at index 5, an insert at 7
    // continues them, while one at 6 starts a new entry.
    if (change.kind == ListChange::Inserted && last.kind == ListChange::Inserted &&
        change.index == last.index + static_cast<int>(last.labels.size())) {
      c.journalWeight += change.labels.size();
      for (auto &l : change.labels) last.labels.push_back(std::move(l));
      change.labels.clear();
      goto check;
    }
    // Items below a deletion move up, so deleting again at the same index goes on with the same
    // stretch: count 1 at index 3, then count 2 at index 3, becomes count 3.
    if (change.kind == ListChange::Deleted && last.kind == ListChange::Deleted &&
        change.index == last.index) {
      last.count += change.count;
      goto check;
    }
  }
  c.journalWeight += change.labels.size();
  c.journal.push_back(std::move(change));
check:
  // Merged changes must pass here too, since they can add labels without adding an entry. Once
  // listReset is set, nothing more is recorded until the next take.
  if (c.journal.size() > kJournalMaxEntries || c.journalWeight > kJournalMaxLabels) {
    c.journal.clear();
    c.journal.shrink_to_fit();
    c.journalWeight = 0;
    c.listReset = true;
  }
}

}  // namespace

// Index -1 appends, and a null label is stored as an empty text. A ring is handed on with value 0;
// the lock is released first because InsertRingItem takes it itself and looks the control up
// again.
int InsertListItem(int panel, int control, int index, const char *label) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  std::string text = label ? label : "";
  if (IsRingKind(c->kind)) {
    lock.unlock();
    return InsertRingItem(panel, control, index, label, 0);
  }
  if (c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  const int count = static_cast<int>(c->listItems.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_INDEX_OUT_OF_RANGE;
  // The list gets a copy, because the text itself is moved into the journal entry further down.
  c->listItems.insert(c->listItems.begin() + index, text);
  if (c->index < 0)
    c->index = 0;
  else if (index <= c->index && count > 0)
    ++c->index;
  ListChange change;
  change.kind = ListChange::Inserted;
  change.index = index;
  change.labels.push_back(std::move(text));
  JournalLocked(panel, *c, std::move(change));
  return 0;
}

// Needs an existing item; -1 has no special meaning here. Rings keep no journal, so marking the
// control is all the front end gets.
int SetRingItemAttribute(int panel, int control, int index, int attribute, int value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsRingKind(c->kind)) return UIE_INVALID_TYPE;
  if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
  RingItem &item = c->ringItems[static_cast<std::size_t>(index)];
  switch (attribute) {
    case ATTR_DIMMED: item.dimmed = value != 0; break;
    case ATTR_RING_SEPARATOR: item.separatorBefore = value != 0; break;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

int InsertRingItem(int panel, int control, int index, const char *label, double value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind == CTRL_LIST_BOX) {
    lock.unlock();
    return InsertListItem(panel, control, index, label);
  }
  if (!IsRingKind(c->kind)) return UIE_INVALID_TYPE;
  const int count = static_cast<int>(c->ringItems.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_INDEX_OUT_OF_RANGE;
  c->ringItems.insert(c->ringItems.begin() + index, RingItem{label ? label : "", value, false, false});
  if (c->index < 0)
    c->index = 0;
  else if (index <= c->index && count > 0)
    ++c->index;
  // A ring's value mirrors its selected item, so it is read again whenever the items or the index
  // change.
  c->value = c->ringItems[c->index].value;
  MarkControlLocked(panel, control);
  return 0;
}

// Works on both kinds: erases the items, repairs the selection, then marks a ring or journals the
// change of a list box. An index outside the list is an error even with count 0.
int DeleteListItem(int panel, int control, int index, int count) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  const bool ring = IsRingKind(c->kind);
  if (!ring && c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  const int size = ring ? static_cast<int>(c->ringItems.size()) : static_cast<int>(c->listItems.size());
  if (index < 0 || index >= size) return UIE_INDEX_OUT_OF_RANGE;
  // A negative or too large count means "to the end": with 10 items, index 8 and count 5 become
  // count 2. Comparing with size - index avoids the sum index + count, which could overflow.
  if (count < 0 || count > size - index) count = size - index;
  if (count == 0) return 0;
  if (ring) {
    c->ringItems.erase(c->ringItems.begin() + index, c->ringItems.begin() + index + count);
  } else if (index == 0) {
    // The history's cap drops the oldest line on every new one: O(1) on a deque.
    for (int i = 0; i < count; ++i) c->listItems.pop_front();
  } else {
    c->listItems.erase(c->listItems.begin() + index, c->listItems.begin() + index + count);
  }
  const int left = size - count;
  // A selection below the deleted stretch keeps its item; one inside it goes to the item that
  // moved up, or to the new last one. With 10 items and 3 deleted at 2, index 6 becomes 3 and
  // index 4 becomes 2. With 5 items and 2 deleted at 3, index 4 becomes 2.
  if (left == 0)
    c->index = -1;
  else if (c->index >= index + count)
    c->index -= count;
  else if (c->index >= index)
    c->index = std::min(index, left - 1);
  if (ring) {
    c->value = c->index >= 0 ? c->ringItems[c->index].value : 0;
    MarkControlLocked(panel, control);
  } else {
    ListChange change;
    change.kind = ListChange::Deleted;
    change.index = index;
    change.count = count;
    JournalLocked(panel, *c, std::move(change));
  }
  return 0;
}

int ClearListCtrl(int panel, int control) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) {
    c->ringItems.clear();
    c->index = -1;
    c->value = 0;
    MarkControlLocked(panel, control);
    return 0;
  }
  if (c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  c->listItems.clear();
  c->listItems.shrink_to_fit();
  c->index = -1;
  // Changes not yet taken are pointless once everything is gone, so the journal restarts with the
  // single Cleared entry. While a reset is pending even that is not recorded.
  c->journal.clear();
  c->journalWeight = 0;
  ListChange change;
  change.kind = ListChange::Cleared;
  JournalLocked(panel, *c, std::move(change));
  return 0;
}

int GetNumListItems(int panel, int control, int *count) {
  if (!count) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind))
    *count = static_cast<int>(c->ringItems.size());
  else if (c->kind == CTRL_LIST_BOX)
    *count = static_cast<int>(c->listItems.size());
  else
    return UIE_INVALID_TYPE;
  return 0;
}

// The label is copied out under the lock, so later changes to the list do not reach the caller's
// string. On an error *label is left as it was.
int GetLabelFromIndex(int panel, int control, int index, std::string *label) {
  if (!label) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) {
    if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    *label = c->ringItems[index].label;
  } else if (c->kind == CTRL_LIST_BOX) {
    if (index < 0 || index >= static_cast<int>(c->listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    *label = c->listItems[index];
  } else {
    return UIE_INVALID_TYPE;
  }
  return 0;
}

// Only ring items carry a value; a list box is refused with UIE_INVALID_TYPE.
int GetValueFromIndex(int panel, int control, int index, double *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsRingKind(c->kind)) return UIE_INVALID_TYPE;
  if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
  *value = c->ringItems[index].value;
  return 0;
}

// Gives -1 for a list without items, with return code 0.
int GetCtrlIndex(int panel, int control, int *index) {
  if (!index) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsRingKind(c->kind) && c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  *index = c->index;
  return 0;
}

// Takes only the index of an existing item, so -1 cannot remove a selection. For a list box the
// change is not journalled: TakeListChanges reports the current index with every take.
int SetCtrlIndex(int panel, int control, int index) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) {
    if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c->index = index;
    c->value = c->ringItems[index].value;
  } else if (c->kind == CTRL_LIST_BOX) {
    if (index < 0 || index >= static_cast<int>(c->listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c->index = index;
  } else {
    return UIE_INVALID_TYPE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

namespace ui {

// Hands over the changes and starts a new journal under one lock, so that a change falls either in
// this take or in the next. Returns false, with *out untouched, for anything but an existing list
// box.
bool TakeListChanges(int panel, int control, ListTake *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c || c->kind != CTRL_LIST_BOX) return false;
  out->reset = c->listReset;
  out->changes.clear();
  // Swapping avoids copying the labels; out->changes was emptied just before, so the control gets
  // an empty journal back. With a reset pending, the front end gets no changes and re-reads the
  // items.
  if (!c->listReset) out->changes.swap(c->journal);
  c->journal.clear();
  c->journalWeight = 0;
  c->listReset = false;
  out->count = static_cast<int>(c->listItems.size());
  out->index = c->index;
  M().dirtyLists.erase({panel, control});
  return true;
}

bool CopyListItems(int panel, int control, int first, int count, std::vector<std::string> *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c || c->kind != CTRL_LIST_BOX) return false;
  const int size = static_cast<int>(c->listItems.size());
  // first may equal the size, which gives an empty result rather than an error.
  if (first < 0 || first > size) return false;
  if (count < 0 || count > size - first) count = size - first;
  out->assign(c->listItems.begin() + first, c->listItems.begin() + first + count);
  return true;
}

}  // namespace ui
