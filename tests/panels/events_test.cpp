// Events: operator input and its filtering, timers and idle events in
// virtual time, menus and shortcuts, posted calls and the user-interface
// thread.
#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/panels/resource_loader.h"
#include "ui_fixture.h"

namespace {

using namespace std::chrono_literals;

// One callback call as the tests compare it. The callback data pointer and the second data value
// are left out, so no test here can check them.
struct Event {
  int panel, control, event, data1;
  bool operator==(const Event &o) const {
    return panel == o.panel && control == o.control && event == o.event && data1 == o.data1;
  }
};
// Guards the event list, which Record appends to and Take empties; go through those two rather
// than touching the list directly.
std::mutex eventsMutex;
std::vector<Event> events;
// What Record answers to a key press: 0 lets the key go on, 1 swallows it. SetUp puts it back to 0
// for each test.
int swallowKeys = 0;

// The panels' common callback. Only a key press gets the swallow answer; every other event returns
// 0, so a test that sets it changes nothing else.
int Record(int panel, int control, int event, void *, int d1, int) {
  std::lock_guard<std::mutex> lock(eventsMutex);
  events.push_back({panel, control, event, d1});
  return event == EVENT_KEYPRESS ? swallowKeys : 0;
}
std::vector<int> menuChoices;
int menuPanel = 0;
// Notes the chosen item and the panel it was chosen on. Menu choices stay out of the event list,
// so a test can tell a shortcut that chose a menu item from one that committed a control.
void RecordMenu(int, int item, void *, int panel) {
  menuChoices.push_back(item);
  menuPanel = panel;
}

// Hands over the events and empties the list in one step under the lock, so each check sees only
// what came since the one before.
std::vector<Event> Take() {
  std::lock_guard<std::mutex> lock(eventsMutex);
  auto out = events;
  events.clear();
  return out;
}
int Count(const std::vector<Event> &list, int event) {
  int n = 0;
  for (auto &e : list) n += e.event == event;
  return n;
}

// Panel 1 has both timers and one control of each kind the tests need, panel 2 is the dialog, and
// panel 3 has only a callback of its own. Menu item 3 and control 3 share a number without
// clashing, since menu items are addressed through the bar and controls through the panel. Tests
// use these ids as bare numbers, so renumbering here means changing them too.
const char *kDoc = R"({"format":"tr-panels","version":1,"panels":[
 {"number":1,"name":"MAIN","width":600,"height":400,"closeCtrl":9,
  "menuBar":{"number":1,"name":"BAR","menus":[
    {"id":10,"name":"BAR_FILE","label":"File","items":[{"id":11,"name":"BAR_FILE_QUIT","label":"Quit","shortcut":"Ctrl+Q","callback":"Menu"}]},
    {"id":40,"name":"BAR_DEBUG","label":"Debug","items":[{"id":3,"name":"BAR_DEBUG_ENABLE","label":"Enable Debug...","callback":"Menu"}]}]},
  "controls":[
   {"id":2,"name":"MAIN_TIMER","kind":"timer","interval":0.5,"callback":"Rec"},
   {"id":3,"name":"MAIN_KNOB","kind":"knob","min":25,"max":450,"callback":"Rec"},
   {"id":4,"name":"MAIN_GO","kind":"command_button","label":"GO","shortcut":"Ctrl+G","callback":"Rec"},
   {"id":5,"name":"MAIN_NORMAL","kind":"numeric","mode":"normal","callback":"Rec"},
   {"id":6,"name":"MAIN_DISPLAY","kind":"numeric_display","callback":"Rec"},
   {"id":7,"name":"MAIN_LIST","kind":"list_box","items":["a","b","c"],"callback":"Rec"},
   {"id":8,"name":"MAIN_SLOW","kind":"timer","interval":2.0,"enabled":false,"callback":"Rec"},
   {"id":9,"name":"MAIN_QUIT","kind":"command_button","label":"Quit","callback":"Rec"},
   {"id":12,"name":"MAIN_CHECK","kind":"check_box","callback":"Rec"}]},
 {"number":2,"name":"DIALOG","closeCtrl":3,"controls":[
   {"id":2,"name":"DIALOG_OK","kind":"command_button","callback":"Rec"},
   {"id":3,"name":"DIALOG_CANCEL","kind":"command_button","callback":"Rec"}]},
 {"number":3,"name":"BARE","callback":"Rec"}]})";

class EventsTest : public UiTest {
 protected:
  // Clears what an earlier test left in the file's variables, then registers the callbacks before
  // loading, so that the names in the document can be found.
  void SetUp() override {
    UiTest::SetUp();
    Take();
    menuChoices.clear();
    swallowKeys = 0;
    RegisterCtrlCallback("Rec", Record);
    RegisterMenuCallback("Menu", RecordMenu);
    main = ui::LoadPanelFromText(0, kDoc, 1, "events");
    ASSERT_GT(main, 0);
    DisplayPanel(main);
    SetCtrlAttribute(main, 2, ATTR_ENABLED, 0);  // the fast timer only where a test wants it
  }
  int main = 0;
};

TEST_F(EventsTest, ATimerTicksOncePerIntervalWhetherOrNotItsPanelIsShown) {
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 1);
  // The timer was enabled at this moment, so its first tick is due after the full 500 ms and not a
  // millisecond sooner.
  headless::Advance(499ms);
  EXPECT_EQ(0, Count(Take(), EVENT_TIMER_TICK));
  headless::Advance(1ms);
  auto ticks = Take();
  ASSERT_EQ(1, Count(ticks, EVENT_TIMER_TICK));
  EXPECT_EQ((Event{main, 2, EVENT_TIMER_TICK, 0}), ticks[0]);
  HidePanel(main);
  // Ten intervals of 0.5 s in a single step: ticks passed over by a long advance are each
  // delivered, not merged, and hiding the panel does not stop them.
  headless::Advance(5000ms);
  EXPECT_EQ(10, Count(Take(), EVENT_TIMER_TICK));
  // In many small steps the count is the same.
  for (int i = 0; i < 100; ++i) headless::Advance(25ms);
  // 100 steps of 25 ms are 2.5 s, hence 5 ticks, although no single step is as long as the
  // interval.
  EXPECT_EQ(5, Count(Take(), EVENT_TIMER_TICK));
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 0);
  headless::Advance(3000ms);
  EXPECT_EQ(0, Count(Take(), EVENT_TIMER_TICK));
}

TEST_F(EventsTest, EnablingOrChangingTheIntervalStartsCountingAfresh) {
  headless::Advance(300ms);
  SetCtrlAttribute(main, 8, ATTR_ENABLED, 1);  // 2 s from now: t = 2.3
  headless::Advance(1999ms);
  EXPECT_TRUE(Take().empty());
  headless::Advance(1ms);
  EXPECT_EQ(1u, Take().size());
  // The new interval counts from now, t = 2.3, so ticks fall at 2.55, 2.80, 3.05 and 3.30, the
  // last exactly at the end of the advance.
  SetCtrlAttribute(main, 8, ATTR_INTERVAL, 0.25);
  headless::Advance(1000ms);
  EXPECT_EQ(4, Count(Take(), EVENT_TIMER_TICK));
  // A discarded panel's timers are gone with it.
  DiscardPanel(main);
  // Long enough for eight more ticks at 0.25 s, had the timer outlived its panel.
  headless::Advance(2000ms);
  EXPECT_TRUE(Take().empty());
}

std::atomic<int> idleCount{0};
int lastIdleEvent = 0;
// Counts its calls and keeps the last event code, so the test can tell that idle events, and not
// some other kind, were counted.
int IdleCb(int, int, int event, void *, int, int) {
  ++idleCount;
  lastIdleEvent = event;
  return 0;
}

TEST_F(EventsTest, IdleEventsComeAtTheIdleRate) {
  idleCount = 0;
  InstallMainCallback(IdleCb, nullptr, 1);
  // The rate is the gap in milliseconds: 1000 ms at 25 ms apart gives the 40 events expected
  // below.
  SetIdleEventRate(25);
  headless::Advance(1000ms);
  EXPECT_EQ(40, idleCount.load());
  EXPECT_EQ(EVENT_IDLE, lastIdleEvent);
  InstallMainCallback(IdleCb, nullptr, 0);  // no idle events wanted
  headless::Advance(1000ms);
  EXPECT_EQ(40, idleCount.load());
}

// A front end that delivers idle events in batches (as the Qt one does)
// wakes for them at the first one due a batch period on (here 40 ms), and
// delivers those it held back one by one; a backlog older than it held back
// is merged as always.
TEST_F(EventsTest, IdleEventsHeldBackForAFrameAreEachDeliveredInTurn) {
  idleCount = 0;
  InstallMainCallback(IdleCb, nullptr, 1);
  SetIdleEventRate(25);
  const double t0 = headless::Now();
  EXPECT_NEAR(ui::NextIdleEventFrom(t0), t0 + 0.025, 1e-9);
  // The event due at 0.025 lies before the time asked about and is passed over; the next one on
  // the 25 ms grid is 0.050.
  EXPECT_NEAR(ui::NextIdleEventFrom(t0 + 0.040), t0 + 0.050, 1e-9);
  // An event due exactly at the time asked about counts as the next one.
  EXPECT_NEAR(ui::NextIdleEventFrom(t0 + 0.050), t0 + 0.050, 1e-9);
  // With no timer enabled the next tick is at infinity, which a caller can take the minimum with
  // and needs no special case for.
  EXPECT_EQ(ui::NextTimerTick(), std::numeric_limits<double>::infinity());  // both timers off

  // The second argument is the time up to which a backlog may be merged. Both events, 0.025 and
  // 0.050, are later than t0, so each is delivered by itself.
  EXPECT_EQ(2, ui::DispatchDueInTurn(t0 + 0.050, t0));
  EXPECT_EQ(2, idleCount.load());
  // Four due at once to DispatchDue: one event, the rest not made up.
  EXPECT_EQ(1, ui::DispatchDue(t0 + 0.150));
  EXPECT_EQ(3, idleCount.load());
  // 0.175 .. 0.450 merged into one, then 0.475 and 0.500 each.
  EXPECT_EQ(3, ui::DispatchDueInTurn(t0 + 0.500, t0 + 0.450));
  EXPECT_EQ(6, idleCount.load());
  // Timer ticks come in their turn too: 0.50 (for all missed before),
  // 0.52, 0.54, 0.56, and idle events at 0.525 and 0.550 between them.
  SetCtrlAttribute(main, 2, ATTR_INTERVAL, 0.02);
  // The dispatch calls were handed their times and did not move the clock, which still stands at
  // t0. That is why the ticks count from t0 although idle events are already delivered up to
  // 0.500.
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 1);  // ticks at t0 + 0.02 k
  Take();
  EXPECT_NEAR(ui::NextTimerTick(), t0 + 0.02, 1e-9);
  // Four ticks and two idle events make six. The 25 ticks from 0.02 to 0.50 are not later than the
  // merge limit and so come as one.
  EXPECT_EQ(6, ui::DispatchDueInTurn(t0 + 0.560, t0 + 0.500));
  EXPECT_EQ(4, Count(Take(), EVENT_TIMER_TICK));
  EXPECT_EQ(8, idleCount.load());
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 0);
  InstallMainCallback(IdleCb, nullptr, 0);
}

TEST_F(EventsTest, ValueChangesSendTheEventsOfTheControlsMode) {
  // The knob runs from 25 to 450. A value beyond the end is still accepted as input and held to
  // the limit, with the value change sent before the commit.
  ASSERT_EQ(0, headless::ChangeValue(main, 3, 500));
  EXPECT_EQ((std::vector<Event>{{main, 3, EVENT_VAL_CHANGED, 0}, {main, 3, EVENT_COMMIT, 0}}), Take());
  double v = 0;
  GetCtrlVal(main, 3, &v);
  EXPECT_EQ(450, v);  // the knob stops at its end
  ASSERT_EQ(0, headless::ChangeValue(main, 5, 7));
  EXPECT_EQ((std::vector<Event>{{main, 5, EVENT_VAL_CHANGED, 0}}), Take());  // normal: no commit
  ASSERT_EQ(0, headless::ChangeValue(main, 12, 1));
  // A check box given no mode sends both events, as the knob does.
  EXPECT_EQ(2u, Take().size());
  ASSERT_EQ(0, headless::SelectIndex(main, 7, 2));
  // The list box, also without a mode, reports the change but no commit.
  EXPECT_EQ((std::vector<Event>{{main, 7, EVENT_VAL_CHANGED, 0}}), Take());
  ASSERT_EQ(0, headless::Commit(main, 4));
  EXPECT_EQ((std::vector<Event>{{main, 4, EVENT_COMMIT, 0}}), Take());
}

// Each condition is lifted before the next is set, so every refusal has a single cause.
TEST_F(EventsTest, InputToTargetsThatTakeNoneIsRefusedWithoutEvents) {
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChangeValue(main, 6, 3));  // a display
  SetCtrlAttribute(main, 4, ATTR_DIMMED, 1);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::Commit(main, 4));
  SetCtrlAttribute(main, 4, ATTR_DIMMED, 0);
  SetCtrlAttribute(main, 4, ATTR_VISIBLE, 0);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::Commit(main, 4));
  SetCtrlAttribute(main, 4, ATTR_VISIBLE, 1);
  // Control number -1 stands for all of the panel's controls, which is why the button and the knob
  // are both refused.
  SetInputMode(main, -1, 0);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::Commit(main, 4));
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChangeValue(main, 3, 100));
  SetInputMode(main, -1, 1);
  SetPanelAttribute(main, ATTR_DIMMED, 1);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::Commit(main, 4));
  SetPanelAttribute(main, ATTR_DIMMED, 0);
  HidePanel(main);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::Commit(main, 4));
  DisplayPanel(main);
  // A control or panel that does not exist gets an error of its own, distinct from one that exists
  // but takes no input.
  EXPECT_EQ(UIE_INVALID_CONTROL, headless::Commit(main, 99));
  EXPECT_EQ(UIE_INVALID_PANEL, headless::Commit(main + 99, 4));
  // One check covers all the refusals above: none of them reached a callback.
  EXPECT_TRUE(Take().empty());
  // Accepted again, which shows that every condition set above was really lifted.
  EXPECT_EQ(0, headless::Commit(main, 4));
  EXPECT_EQ(1u, Take().size());
}

TEST_F(EventsTest, AModalPopupTakesAllInputUntilRemoved) {
  const int dialog = ui::LoadPanelFromText(0, kDoc, 2, "events");
  ASSERT_EQ(0, InstallPopup(dialog));
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::Commit(main, 4));
  // The popup blocks the menu bar and the shortcuts of the window behind it as well as its
  // controls.
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChooseMenuItem(GetPanelMenuBar(main), 11));
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::PressShortcut(main, VAL_MENUKEY_MODIFIER + 'Q'));
  EXPECT_EQ(0, headless::Commit(dialog, 2));
  EXPECT_EQ((std::vector<Event>{{dialog, 2, EVENT_COMMIT, 0}}), Take());
  EXPECT_TRUE(menuChoices.empty());
  // Timers go on behind a modal popup.
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 1);
  headless::Advance(500ms);
  EXPECT_EQ(1, Count(Take(), EVENT_TIMER_TICK));
  ASSERT_EQ(0, RemovePopup(0));
  // With the popup removed, the same commit that was refused above goes through.
  EXPECT_EQ(0, headless::Commit(main, 4));
}

TEST_F(EventsTest, ClosingAWindowCommitsItsCloseControlOrTellsThePanel) {
  // Panel 1 names control 9 as its close control, so closing the window looks to the program just
  // like pressing Quit.
  EXPECT_EQ(0, headless::ClosePanel(main));
  EXPECT_EQ((std::vector<Event>{{main, 9, EVENT_COMMIT, 0}}), Take());
  const int bare = ui::LoadPanelFromText(0, kDoc, 3, "events");
  DisplayPanel(bare);
  // This panel names no close control, so its own callback gets the close event, with 0 in place
  // of a control.
  EXPECT_EQ(0, headless::ClosePanel(bare));
  EXPECT_EQ((std::vector<Event>{{bare, 0, EVENT_CLOSE, 0}}), Take());
}

TEST_F(EventsTest, KeyPressesReachTheControlAndMaySwallowTheKey) {
  EXPECT_EQ(0, headless::PressKey(main, 7, VAL_DOWN_ARROW_VKEY));
  EXPECT_EQ((std::vector<Event>{{main, 7, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY}}), Take());
  // Not swallowed, a Ctrl+letter goes on to the window's shortcuts.
  EXPECT_EQ(0, headless::PressKey(main, 7, VAL_MENUKEY_MODIFIER + 'G'));
  auto got = Take();
  // The list sees the key press first; then the key, not swallowed, commits the GO button through
  // its shortcut.
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ((Event{main, 4, EVENT_COMMIT, 0}), got[1]);
  swallowKeys = 1;
  // The lower-level call returns 1 to say that the key was swallowed, while PressKey below returns
  // 0 since the input itself was accepted.
  EXPECT_EQ(1, ui::UserKeyPress(main, 7, VAL_MENUKEY_MODIFIER + 'G'));
  EXPECT_EQ(0, headless::PressKey(main, 7, VAL_MENUKEY_MODIFIER + 'G'));
  EXPECT_EQ(2u, Take().size());  // two key presses, no commit
}

TEST_F(EventsTest, ShortcutsChooseMenuItemsAndControlsUnlessDimmed) {
  const int bar = GetPanelMenuBar(main);
  EXPECT_EQ(0, headless::PressShortcut(main, VAL_MENUKEY_MODIFIER + 'Q'));
  EXPECT_EQ(std::vector<int>{11}, menuChoices);
  // The menu callback is given the panel that owns the bar.
  EXPECT_EQ(main, menuPanel);
  EXPECT_EQ(0, headless::PressShortcut(main, VAL_MENUKEY_MODIFIER + 'G'));
  EXPECT_EQ((std::vector<Event>{{main, 4, EVENT_COMMIT, 0}}), Take());
  // No menu item or control has this shortcut, so the key press counts as refused.
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::PressShortcut(main, VAL_MENUKEY_MODIFIER + 'Z'));

  // A child panel (the status banner) passes the key to its window's bar.
  const int child = NewPanel(main, "", 0, 0, 75, 400);
  DisplayPanel(child);
  EXPECT_EQ(0, headless::PressShortcut(child, VAL_MENUKEY_MODIFIER + 'Q'));
  EXPECT_EQ(2u, menuChoices.size());

  SetMenuBarAttribute(bar, 11, ATTR_DIMMED, 1);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::PressShortcut(main, VAL_MENUKEY_MODIFIER + 'Q'));
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChooseMenuItem(bar, 11));
  SetMenuBarAttribute(bar, 11, ATTR_DIMMED, 0);
  // Id 0 addresses the bar as a whole: dimming it blocks the items of both menus, though neither
  // menu is dimmed itself.
  SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 1);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChooseMenuItem(bar, 11));
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChooseMenuItem(bar, 3));
  SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 0);
  // Dimming one menu blocks only its own items: item 3 under Debug is refused while item 11 under
  // File can still be chosen.
  SetMenuBarAttribute(bar, 40, ATTR_DIMMED, 1);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChooseMenuItem(bar, 3));
  EXPECT_EQ(0, headless::ChooseMenuItem(bar, 11));
  // The three choices are Ctrl+Q on the window, Ctrl+Q on the child and the direct choice just
  // above; the refused ones left no trace.
  EXPECT_EQ((std::vector<int>{11, 11, 11}), menuChoices);
  SetCtrlAttribute(main, 4, ATTR_DIMMED, 1);
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::PressShortcut(main, VAL_MENUKEY_MODIFIER + 'G'));
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(UIE_INVALID_MENU, headless::ChooseMenuItem(bar, 77));
}

TEST_F(EventsTest, MenusMadeAtRunTimeWorkLikeLoadedOnes) {
  const int window = NewPanel(0, "window", 0, 0, 100, 100);
  DisplayPanel(window);
  const int bar = NewMenuBar(window);
  ASSERT_GT(bar, 0);
  EXPECT_EQ(bar, GetPanelMenuBar(window));
  EXPECT_EQ(UIE_INVALID_MENU, NewMenuBar(window));  // one bar per panel
  const int file = NewMenu(bar, "File", -1);
  // The item carries its callback as a pointer, so nothing has to be registered by name as for a
  // loaded menu.
  const int quit = NewMenuItem(bar, file, "Quit", -1, VAL_MENUKEY_MODIFIER + 'X', RecordMenu, nullptr);
  ASSERT_GT(quit, file);
  EXPECT_EQ(0, headless::PressShortcut(window, VAL_MENUKEY_MODIFIER + 'X'));
  EXPECT_EQ(std::vector<int>{quit}, menuChoices);
  // An item needs an existing menu; 999 is none on this bar.
  EXPECT_EQ(UIE_INVALID_MENU, NewMenuItem(bar, 999, "x", -1, 0, nullptr, nullptr));
}

// Discards the panel from within the event it is handling, so the dispatcher must not use the
// panel once this returns.
int DiscardOwnPanel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

TEST_F(EventsTest, ACallbackMayDiscardItsOwnPanel) {
  // Registered again before the dialog is loaded, so that the dialog gets this callback instead of
  // Record.
  RegisterCtrlCallback("Rec", DiscardOwnPanel);
  const int dialog = ui::LoadPanelFromText(0, kDoc, 2, "events");
  InstallPopup(dialog);
  EXPECT_EQ(0, headless::Commit(dialog, 2));
  // The panel's handle is no longer valid once the callback has discarded it.
  EXPECT_EQ(UIE_INVALID_PANEL, DisplayPanel(dialog));
  EXPECT_EQ(0, headless::Commit(main, 4));  // the popup went with its panel
}

std::atomic<std::thread::id> ranOn;
// The pointer must stay valid until the call has run, which may be well after it was posted; here
// it points to a local of the test.
void Deferred(void *data) {
  ranOn = std::this_thread::get_id();
  ++*static_cast<int *>(data);
}

TEST_F(EventsTest, PostedCallsRunOnTheUserInterfaceThreadOnly) {
  // A plain int is enough: only the user-interface thread touches it, since the worker merely
  // passes its address on.
  int runs = 0;
  std::thread worker([&] {
    EXPECT_EQ(0, PostDeferredCall(Deferred, &runs));
    EXPECT_FALSE(IsUserInterfaceThread());
    ProcessSystemEvents();  // not the user-interface thread: does nothing
  });
  // After the join the worker has posted and tried to process the call, so a count of 0 shows that
  // it did not run there.
  worker.join();
  EXPECT_EQ(0, runs);
  EXPECT_TRUE(ui::HasPosted());
  headless::ProcessPending();
  EXPECT_EQ(1, runs);
  EXPECT_EQ(std::this_thread::get_id(), ranOn.load());
  EXPECT_TRUE(IsUserInterfaceThread());
  PostDeferredCall(Deferred, &runs);
  // The same function that did nothing on the worker runs posted calls when the user-interface
  // thread calls it.
  ProcessSystemEvents();
  EXPECT_EQ(2, runs);
}

// -1 means that the worker has not ended yet. It differs from the worker's result of 7, so the
// waits below can watch for the change.
std::atomic<int> endValue{-1};
std::atomic<std::thread::id> endThread;
int Worker(void *) {
  // Virtual time: waits until the test has advanced the clock to 30 s,
  // whenever this thread happened to start (and far less than 30 real s).
  SyncWait(0.0, 30.0);
  return 7;
}
// Keeps the worker's return value and the thread this notice ran on. The value is stored first, so
// a wait that sees it must not assume the thread id is already there unless both run on one
// thread.
void WorkerEnded(int, int, unsigned event, int value, void *) {
  if (event == EVENT_TP_THREAD_FUNCTION_END) {
    endValue = value;
    endThread = std::this_thread::get_id();
  }
}

TEST_F(EventsTest, AWorkersEndNoticeArrivesOnTheUserInterfaceThread) {
  endValue = -1;
  int id = 0;
  // The thread id passed here names the thread that is to get the end notice; the test checks it
  // against its own.
  ASSERT_EQ(0, CmtScheduleThreadPoolFunctionAdv(
                   DEFAULT_THREAD_POOL_HANDLE, Worker, nullptr, THREAD_PRIORITY_LOWEST, WorkerEnded,
                   EVENT_TP_THREAD_FUNCTION_END, nullptr, CmtGetCurrentThreadID(), &id));
  headless::Advance(29500ms);
  // The 100 ms limit is a short wait for something that should not happen: the clock stands at
  // 29.5 s, half a second before the worker may return.
  EXPECT_FALSE(headless::WaitUntil([] { return endValue != -1; }, 100ms));  // still waiting
  headless::Advance(500ms);
  EXPECT_TRUE(headless::WaitUntil([] { return endValue != -1; }));
  EXPECT_EQ(7, endValue.load());
  EXPECT_EQ(std::this_thread::get_id(), endThread.load());
  // Waits for the function to be complete in the pool before the test ends, so no work is left
  // over for the next one.
  CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0);
}

int nested = 0;
int maxNesting = 0;
// Measures how deep ticks nest. The count goes up on entry and down on exit, and the maximum stays
// at 1 as long as no tick starts inside another.
int ReentryProbe(int, int, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  maxNesting = std::max(maxNesting, ++nested);
  // Only the outermost tick advances the clock, or a nested one would recurse. The 2 s take in
  // four further intervals of this same timer, none of which may enter it again.
  if (nested == 1) headless::Advance(2000ms);  // a popup's own loop inside the tick
  --nested;
  return 0;
}

TEST_F(EventsTest, ATimerIsNotEnteredAgainWhileItsTickStillRuns) {
  SetCtrlAttribute(main, 2, ATTR_CALLBACK_FUNCTION_POINTER, ReentryProbe);
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 1);
  SetCtrlAttribute(main, 8, ATTR_ENABLED, 1);  // the 2 s timer ticks inside the first tick
  headless::Advance(500ms);
  EXPECT_EQ(1, maxNesting);
  // Only the slow timer still reports to Record. Due at 2.0 s, it ticks once while the clock runs
  // from 0.5 to 2.5 s inside the fast timer's tick, so other timers are not held up.
  EXPECT_EQ(1, Count(Take(), EVENT_TIMER_TICK));
}

TEST_F(EventsTest, DelayOnTheUserInterfaceThreadFlushesRedrawsFirst) {
  const int before = headless::RedrawFlushCount();
  const double t0 = Timer();
  Delay(2.0);
  // One flush for the whole wait, whatever its length.
  EXPECT_EQ(before + 1, headless::RedrawFlushCount());
  EXPECT_EQ(t0 + 2.0, Timer());  // virtual time moved with the wait
}

TEST_F(EventsTest, QuitEndsTheLoopWithItsCode) {
  // Registered before the panel below is loaded, so that panel's timer gets it. The first tick
  // ends the loop with code 3.
  RegisterCtrlCallback("Rec", [](int, int, int event, void *, int, int) {
    if (event == EVENT_TIMER_TICK) QuitUserInterface(3);
    return 0;
  });
  const int p = ui::LoadPanelFromText(0, kDoc, 1, "events");
  SetCtrlAttribute(p, 2, ATTR_ENABLED, 1);
  // Nothing advances the clock here: the loop itself moves virtual time on to the first tick, at
  // 0.5 s.
  EXPECT_EQ(3, RunUserInterface());
  EXPECT_EQ(0.5, headless::Now());
}

// Setters from a worker while the user-interface thread dispatches and
// takes the dirty set: no lock is held across callbacks, nothing waits for
// the user-interface thread (run under ThreadSanitizer in CI).
TEST_F(EventsTest, WorkersSetValuesWhileTheUserInterfaceRuns) {
  SetCtrlAttribute(main, 2, ATTR_ENABLED, 1);
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; !stop; ++i) {
      // Being display-only stops the operator, not the program: the control that refuses input
      // above takes values set from code.
      SetCtrlVal(main, 6, static_cast<double>(i));
      InsertListItem(main, 7, -1, "line");
      // Ten lines are added for each one deleted, so the list sees both kinds of change and keeps
      // growing.
      if (i % 10 == 0) DeleteListItem(main, 7, 0, 1);
      SetCtrlAttribute(main, 4, ATTR_LABEL_TEXT, i % 2 ? "GO" : "STOP");
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 200; ++i) {
    headless::Advance(50ms);
    // Taking the dirty set and then copying each control is what a front end does to redraw; the
    // worker may change a control again between the two steps.
    ui::DirtySet d = ui::TakeDirty();
    for (auto &[p, c] : d.controls) {
      ui::ControlSnapshot s;
      ui::CopyControl(p, c, &s);
    }
    ui::ListTake take;
    ui::TakeListChanges(main, 7, &take);
  }
  stop = true;
  // The worker uses the panel until it sees the flag, so it must be joined before the test ends
  // and its fixture is torn down.
  worker.join();
  // 200 steps of 50 ms are 10 s, and at 0.5 s a tick that makes 20; the worker's changes neither
  // cost a tick nor add one.
  EXPECT_EQ(20, Count(Take(), EVENT_TIMER_TICK));
}

}  // namespace
