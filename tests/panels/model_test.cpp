// Values, attributes, panels, list boxes, the strip chart and menus of the
// panel model, read back through the toolkit calls and the front end's view.
#include <string>
#include <vector>

#include "runtime/panels/resource_loader.h"
#include "ui_fixture.h"

namespace {

// Starts each test with one empty top-level panel, 400 high and 600 wide, as NewPanel takes top,
// left, height and width in that order. Make adds controls to it. The tests then change values
// through the toolkit calls and read them back either the same way or through the snapshots and
// takes of the ui namespace.
class ModelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    panel = NewPanel(0, "Test", 10, 10, 400, 600);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // invalid handle.
    ASSERT_GT(panel, 0);
  }
  // Creates an unlabelled control at the panel's corner and returns its id. `min` and `max` count
  // only for the four numeric kinds and are ignored for the others. The checks are EXPECT because
  // the ASSERT macros cannot be used in a function that returns a value.
  int Make(int kind, double min = 0, double max = 100) {
    const int id = NewCtrl(panel, kind, "", 0, 0);
    EXPECT_GT(id, 0);
    // Other kinds have no range. A command button, for one, refuses ATTR_MAX_VALUE, so setting it
    // on every kind would fail here.
    if (kind == CTRL_NUMERIC || kind == CTRL_KNOB || kind == CTRL_METER || kind == CTRL_NUMERIC_DISPLAY) {
      EXPECT_EQ(0, SetCtrlAttribute(panel, id, ATTR_MAX_VALUE, max));
      EXPECT_EQ(0, SetCtrlAttribute(panel, id, ATTR_MIN_VALUE, min));
    }
    return id;
  }
  int panel = 0;
};

TEST_F(ModelTest, EntriesAndKnobsStayInRangeWhileDisplaysKeepWhatTheyAreGiven) {
  struct Case {
    int kind;
    double set;
    double expect;
  };
  // The range is 25 to 450 in every row. A knob given 500 stops at 450 and one given 10 rises to
  // 25, while a meter given 500 still reads 500, so a reading outside the scale is not hidden.
  const Case cases[] = {
      {CTRL_KNOB, 500, 450},        {CTRL_KNOB, 10, 25},    {CTRL_KNOB, 123.7, 123.7},
      {CTRL_NUMERIC, 842, 450},     {CTRL_NUMERIC, -3, 25}, {CTRL_NUMERIC, 449.95, 449.95},
      {CTRL_METER, 500, 500},       {CTRL_METER, -10, -10}, {CTRL_NUMERIC_DISPLAY, 999, 999},
      {CTRL_NUMERIC_DISPLAY, 3, 3},
  };
  for (const auto &c : cases) {
    const int id = Make(c.kind, 25, 450);
    ASSERT_EQ(0, SetCtrlVal(panel, id, c.set));
    double v = 0;
    ASSERT_EQ(0, GetCtrlVal(panel, id, &v));
    // An exact comparison is right here: the value goes in and out as a double, with no conversion
    // on the way.
    EXPECT_EQ(c.expect, v) << "kind " << c.kind << " set " << c.set;
  }
  // Narrowing the range pulls a knob's value in (the Fahrenheit-to-Celsius switch).
  const int knob = Make(CTRL_KNOB, 77, 842);
  // 800 is valid within 77 to 842. Lowering the maximum to 450 pulls the value down to 450 at
  // once, and lowering the minimum to 25 afterwards leaves it there. The minimum stays below the
  // maximum at each step.
  SetCtrlVal(panel, knob, 800.0);
  SetCtrlAttribute(panel, knob, ATTR_MAX_VALUE, 450.0);
  SetCtrlAttribute(panel, knob, ATTR_MIN_VALUE, 25.0);
  double v = 0;
  GetCtrlVal(panel, knob, &v);
  EXPECT_EQ(450, v);
}

TEST_F(ModelTest, ValuesConvertBetweenTheCallersTypes) {
  const int entry = Make(CTRL_NUMERIC, 0, 1000);
  // The type of the pointer given to GetCtrlVal picks the conversion. Whole-number types get the
  // nearest value, so 123.6 reads as 124 where cutting off would give 123. Widening a float to
  // double loses nothing, which is why the float comes back bit for bit.
  SetCtrlVal(panel, entry, 123.6f);
  int i = 0;
  unsigned u = 0;
  unsigned char b = 0;
  unsigned short s = 0;
  float f = 0;
  EXPECT_EQ(0, GetCtrlVal(panel, entry, &i));
  EXPECT_EQ(124, i);
  EXPECT_EQ(0, GetCtrlVal(panel, entry, &u));
  EXPECT_EQ(124u, u);
  EXPECT_EQ(0, GetCtrlVal(panel, entry, &b));
  EXPECT_EQ(124, b);
  EXPECT_EQ(0, GetCtrlVal(panel, entry, &s));
  EXPECT_EQ(124, s);
  EXPECT_EQ(0, GetCtrlVal(panel, entry, &f));
  EXPECT_EQ(123.6f, f);  // a float goes in and comes out unchanged
  SetCtrlVal(panel, entry, 7u);
  EXPECT_EQ(0, GetCtrlVal(panel, entry, &i));
  EXPECT_EQ(7, i);

  const int led = Make(CTRL_LED);
  // A LED only knows on and off, so any nonzero number such as 5 is stored as 1.
  SetCtrlVal(panel, led, 5);
  GetCtrlVal(panel, led, &i);
  EXPECT_EQ(1, i);

  const int text = Make(CTRL_STRING);
  EXPECT_EQ(0, SetCtrlVal(panel, text, "h\xC3\xA9llo"));
  // Room for three bytes and the terminating null. The accented letter takes two bytes in UTF-8,
  // so "h" and that letter fill the buffer exactly, and the cut falls between two characters.
  char buf[4];
  EXPECT_EQ(0, GetCtrlVal(panel, text, buf, sizeof buf));
  EXPECT_STREQ("h\xC3\xA9", buf);
  std::string str;
  EXPECT_EQ(0, GetCtrlVal(panel, text, &str));
  EXPECT_EQ("h\xC3\xA9llo", str);

  // Type mismatches are refused, not guessed at.
  EXPECT_EQ(UIE_INVALID_TYPE, SetCtrlVal(panel, entry, "12"));
  EXPECT_EQ(UIE_INVALID_TYPE, SetCtrlVal(panel, text, 12));
  EXPECT_EQ(UIE_INVALID_TYPE, GetCtrlVal(panel, text, &i));
  // The button exists but holds no value, so the answer is a type error and not
  // UIE_INVALID_CONTROL.
  const int button = Make(CTRL_COMMAND_BUTTON);
  EXPECT_EQ(UIE_INVALID_TYPE, SetCtrlVal(panel, button, 1));
  EXPECT_EQ(UIE_INVALID_CONTROL, SetCtrlVal(panel, 999, 1));
  // Control ids belong to their panel: `entry` is a good id, but with an unknown panel the panel
  // is what gets reported.
  EXPECT_EQ(UIE_INVALID_PANEL, SetCtrlVal(panel + 50, entry, 1));
}

TEST_F(ModelTest, RingsSelectByValueLabelOrIndex) {
  const int ring = Make(CTRL_RING);
  // Index -1 appends. The first item inserted becomes the current one, so the ring already reads 1
  // before anything is selected.
  InsertRingItem(panel, ring, -1, "1 minute", 1);
  InsertRingItem(panel, ring, -1, "10 minutes", 10);
  InsertRingItem(panel, ring, -1, "1 hour", 60);
  int v = 0;
  GetCtrlVal(panel, ring, &v);
  EXPECT_EQ(1, v);
  // For a ring the number is the value of an item and not its position: 60 selects the third item,
  // whose index is 2. SetCtrlIndex is the call that takes positions.
  EXPECT_EQ(0, SetCtrlVal(panel, ring, 60));
  std::string label;
  // Reading into a string gives the label of the current item, reading into an int gives its
  // value.
  GetCtrlVal(panel, ring, &label);
  EXPECT_EQ("1 hour", label);
  int index = -1;
  GetCtrlIndex(panel, ring, &index);
  EXPECT_EQ(2, index);
  // No item has the value 5. The ring neither takes the nearest item nor drops its selection.
  EXPECT_EQ(UIE_INDEX_OUT_OF_RANGE, SetCtrlVal(panel, ring, 5));
  GetCtrlVal(panel, ring, &v);
  EXPECT_EQ(60, v);  // unchanged by the refused value
  EXPECT_EQ(0, SetCtrlVal(panel, ring, "10 minutes"));
  GetCtrlVal(panel, ring, &v);
  EXPECT_EQ(10, v);
  EXPECT_EQ(0, SetCtrlIndex(panel, ring, 0));
  GetCtrlVal(panel, ring, &v);
  EXPECT_EQ(1, v);
}

TEST_F(ModelTest, AttributesRoundTripAndForeignOnesAreRefused) {
  const int button = Make(CTRL_COMMAND_BUTTON);
  // Pairs to write and read back. The negative left edge shows that a control may start outside
  // its panel.
  struct IntAttr {
    int attr;
    int value;
  };
  for (IntAttr a :
       {IntAttr{ATTR_TOP, 33}, IntAttr{ATTR_LEFT, -7}, IntAttr{ATTR_WIDTH, 90}, IntAttr{ATTR_HEIGHT, 31},
        IntAttr{ATTR_VISIBLE, 0}, IntAttr{ATTR_DIMMED, 1}, IntAttr{ATTR_LABEL_COLOR, 0x008000},
        IntAttr{ATTR_CMD_BUTTON_COLOR, 0xE0E0E0}, IntAttr{ATTR_TEXT_COLOR, 0x123456},
        IntAttr{ATTR_SHORTCUT_KEY, 262215}, IntAttr{ATTR_CTRL_MODE, VAL_NORMAL}}) {
    EXPECT_EQ(0, SetCtrlAttribute(panel, button, a.attr, a.value)) << a.attr;
    // No row uses -1, so a read that reports success without writing its output is noticed.
    int back = -1;
    EXPECT_EQ(0, GetCtrlAttribute(panel, button, a.attr, &back)) << a.attr;
    EXPECT_EQ(a.value, back) << a.attr;
  }
  EXPECT_EQ(0, SetCtrlAttribute(panel, button, ATTR_LABEL_TEXT, "STOP"));
  std::string s;
  GetCtrlAttribute(panel, button, ATTR_LABEL_TEXT, &s);
  EXPECT_EQ("STOP", s);
  int style = 0;
  // The kind of a control can be read as an attribute but not written, as the refusal below shows;
  // it is fixed when the control is created.
  GetCtrlAttribute(panel, button, ATTR_CTRL_STYLE, &style);
  EXPECT_EQ(CTRL_COMMAND_BUTTON, style);

  // Two refusals are kept apart. An attribute this control does not have, or may not change, gives
  // UIE_INVALID_ATTRIBUTE; one it has, given a value of the wrong type, gives UIE_INVALID_TYPE.
  // The text "5" is not converted to a number.
  EXPECT_EQ(UIE_INVALID_ATTRIBUTE, SetCtrlAttribute(panel, button, ATTR_CTRL_STYLE, CTRL_LED));
  EXPECT_EQ(UIE_INVALID_ATTRIBUTE, SetCtrlAttribute(panel, button, ATTR_XNAME, "x"));
  EXPECT_EQ(UIE_INVALID_ATTRIBUTE, SetCtrlAttribute(panel, button, ATTR_INTERVAL, 0.5));
  EXPECT_EQ(UIE_INVALID_ATTRIBUTE, SetCtrlAttribute(panel, button, ATTR_MAX_VALUE, 3.0));
  EXPECT_EQ(UIE_INVALID_TYPE, SetCtrlAttribute(panel, button, ATTR_LABEL_TEXT, 5));
  EXPECT_EQ(UIE_INVALID_TYPE, SetCtrlAttribute(panel, button, ATTR_TOP, "5"));

  const int entry = Make(CTRL_NUMERIC, 25, 450);
  EXPECT_EQ(0, SetCtrlAttribute(panel, entry, ATTR_PRECISION, 1));
  ui::ControlSnapshot snap;
  // 123.75 is exact in binary, so one decimal is a true halfway case, shown as 123.8. Only the
  // text is rounded; reading the value back must not lose the second decimal.
  SetCtrlVal(panel, entry, 123.75);
  ASSERT_TRUE(ui::CopyControl(panel, entry, &snap));
  EXPECT_EQ("123.8", snap.text);  // shown with the precision, kept exactly
  EXPECT_EQ(123.75, snap.value);
}

TEST_F(ModelTest, PanelsNestCentreAndDiscardTheirChildrenAndMenuBar) {
  SetPanelAttribute(panel, ATTR_WIDTH, 850);
  SetPanelAttribute(panel, ATTR_HEIGHT, 600);
  const int child = NewPanel(panel, "", 0, 0, 75, 250);
  ASSERT_GT(child, 0);
  int parent = 0;
  GetPanelAttribute(child, ATTR_PANEL_PARENT, &parent);
  EXPECT_EQ(panel, parent);
  // The width comes before the centring because the position is worked out from the current size:
  // (850 - 400) / 2 is 225, while the 250 the child was created with would give 300.
  SetPanelAttribute(child, ATTR_WIDTH, 400);
  SetPanelAttribute(child, ATTR_TOP, VAL_AUTO_CENTER);
  SetPanelAttribute(child, ATTR_LEFT, VAL_AUTO_CENTER);
  int top = 0, left = 0;
  // Reading back gives the computed position and not the VAL_AUTO_CENTER marker. The division is
  // whole, so (600 - 75) / 2 is 262.
  GetPanelAttribute(child, ATTR_TOP, &top);
  GetPanelAttribute(child, ATTR_LEFT, &left);
  EXPECT_EQ((600 - 75) / 2, top);
  EXPECT_EQ((850 - 400) / 2, left);
  // Each coordinate is treated on its own, so a fixed top can go with a centred left.
  SetPanelPos(child, 5, VAL_AUTO_CENTER);
  GetPanelAttribute(child, ATTR_TOP, &top);
  EXPECT_EQ(5, top);

  // A second level of nesting, so that discarding only the direct children would be noticed.
  const int grandchild = NewPanel(child, "", 0, 0, 10, 10);
  const std::string withMenu =
      R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"M","menuBar":{"number":1,"name":"BAR","menus":[{"id":1,"name":"BAR_M","label":"M","items":[{"id":2,"name":"BAR_I","label":"I"}]}]}}]})";
  const int menuPanel = ui::LoadPanelFromText(panel, withMenu, 1, "m");
  ASSERT_GT(menuPanel, 0);
  // The bar's handle has to be fetched now: once the panel is gone there is nothing left to ask
  // for it.
  const int bar = GetPanelMenuBar(menuPanel);
  ASSERT_GT(bar, 0);
  // Drops the changes made so far, so the discarded panels counted below come from the one
  // DiscardPanel call.
  ui::TakeDirty();

  // One call on the outermost panel takes the whole tree: the panel, its child, the grandchild and
  // the loaded panel with its menu bar, four in all. Each handle is dead afterwards.
  EXPECT_EQ(0, DiscardPanel(panel));
  for (int h : {panel, child, grandchild, menuPanel}) EXPECT_EQ(UIE_INVALID_PANEL, DisplayPanel(h)) << h;
  EXPECT_EQ(UIE_INVALID_MENU, SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 1));
  const ui::DirtySet d = ui::TakeDirty();
  EXPECT_EQ(4u, d.discardedPanels.size());
  EXPECT_TRUE(ui::ListPanels().empty());
}

TEST_F(ModelTest, PanelAttributesRoundTrip) {
  SetPanelAttribute(panel, ATTR_TITLE, "TR5120 Programmer");
  // Each is switched off and read back into a variable that starts at -1, so a 0 must have been
  // written by the call.
  for (int attr : {ATTR_TITLEBAR_VISIBLE, ATTR_SIZABLE, ATTR_MOVABLE, ATTR_DIMMED}) {
    EXPECT_EQ(0, SetPanelAttribute(panel, attr, 0));
    int v = -1;
    GetPanelAttribute(panel, attr, &v);
    EXPECT_EQ(0, v) << attr;
  }
  SetPanelAttribute(panel, ATTR_BACKCOLOR, VAL_BLACK);
  SetPanelAttribute(panel, ATTR_FRAME_STYLE, VAL_STEP_FRAME);
  // The snapshot is the front end's copy of the panel, so it has to agree with what the attribute
  // calls have set.
  ui::PanelSnapshot s;
  ASSERT_TRUE(ui::CopyPanel(panel, &s));
  EXPECT_EQ("TR5120 Programmer", s.title);
  EXPECT_EQ(VAL_BLACK, s.backColor);
  EXPECT_EQ(VAL_STEP_FRAME, s.frameStyle);
  EXPECT_FALSE(s.titlebarVisible);
  EXPECT_EQ(0, DisplayPanel(panel));
  // Displaying a panel also makes it the active one.
  EXPECT_EQ(panel, GetActivePanel());
  int visible = 0;
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(1, visible);
  HidePanel(panel);
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(0, visible);
  // A title cannot be read into an int; `visible` is merely a convenient pointer of the wrong
  // type.
  EXPECT_EQ(UIE_INVALID_TYPE, GetPanelAttribute(panel, ATTR_TITLE, &visible));
}

TEST_F(ModelTest, TextMessagesSizeThemselvesSoThatCentringWorks) {
  const int text = NewCtrl(panel, CTRL_TEXT_MSG, "", 5, 50);
  // The degree sign takes two bytes in UTF-8, so this is 20 bytes but 19 characters. The width
  // must count characters: 19 times 7 is 133, where bytes would give 140.
  ASSERT_EQ(0, SetCtrlVal(panel, text, "Reading controller\xC2\xB0"));  // 19 characters
  int w = 0, h = 0;
  GetCtrlAttribute(panel, text, ATTR_WIDTH, &w);
  GetCtrlAttribute(panel, text, ATTR_HEIGHT, &h);
  int mh = 0, mw = 0;
  // The height comes out before the width, as it does in the argument order of NewPanel and
  // CenterCtrl.
  GetTextDisplaySize("Reading controller\xC2\xB0", "NIAppMetaFont", &mh, &mw);
  EXPECT_EQ(19 * 7, mw);
  EXPECT_EQ(15, mh);
  EXPECT_EQ(mw, w);
  EXPECT_EQ(mh, h);
  // Centres within an area given as top, left, height and width. The results are (75 - 15) / 2, or
  // 30, and (400 - 133) / 2, or 133 in whole numbers, so the old position 5, 50 plays no part.
  ASSERT_EQ(0, CenterCtrl(panel, text, 0, 0, 75, 400));
  int top = 0, left = 0;
  GetCtrlAttribute(panel, text, ATTR_TOP, &top);
  GetCtrlAttribute(panel, text, ATTR_LEFT, &left);
  EXPECT_EQ((75 - 15) / 2, top);
  EXPECT_EQ((400 - 133) / 2, left);
}

TEST_F(ModelTest, ListBoxesKeepLabelsAndFollowTheCurrentItem) {
  const int list = Make(CTRL_LIST_BOX);
  int index = 0, count = -1;
  GetCtrlIndex(panel, list, &index);
  EXPECT_EQ(-1, index);  // empty
  // The octal escape ends after three digits, so the letters that follow it are ordinary text of
  // the label.
  const std::string red = "7/3 09:05 \033fgFF0000ERR : broken";
  // Index -1 appends and 0 puts an item in front, so after the three calls the order is "first",
  // the red line, "second".
  EXPECT_EQ(0, InsertListItem(panel, list, -1, red.c_str()));
  EXPECT_EQ(0, InsertListItem(panel, list, -1, "second"));
  EXPECT_EQ(0, InsertListItem(panel, list, 0, "first"));
  GetNumListItems(panel, list, &count);
  EXPECT_EQ(3, count);
  std::string label;
  GetLabelFromIndex(panel, list, 1, &label);
  EXPECT_EQ(red, label);  // the colour code is kept byte for byte
  EXPECT_EQ(0, SetCtrlIndex(panel, list, 2));
  // The selection stays with the item and not with the position. "second" was at 2, and with one
  // item removed ahead of it, it is now at 1.
  EXPECT_EQ(0, DeleteListItem(panel, list, 0, 1));
  GetCtrlIndex(panel, list, &index);
  EXPECT_EQ(1, index);  // still on "second"
  GetLabelFromIndex(panel, list, index, &label);
  EXPECT_EQ("second", label);
  // Two items are left, so 1 is the last valid index.
  EXPECT_EQ(UIE_INDEX_OUT_OF_RANGE, SetCtrlIndex(panel, list, 2));
  EXPECT_EQ(UIE_INDEX_OUT_OF_RANGE, GetLabelFromIndex(panel, list, 5, &label));
  // An index past the end is refused, not taken to mean the end; only -1 appends.
  EXPECT_EQ(UIE_INDEX_OUT_OF_RANGE, InsertListItem(panel, list, 9, "x"));
  // A count of -1 deletes everything from the given index on. An emptied list reports index -1
  // again, like a new one.
  EXPECT_EQ(0, DeleteListItem(panel, list, 0, -1));
  GetNumListItems(panel, list, &count);
  EXPECT_EQ(0, count);
  GetCtrlIndex(panel, list, &index);
  EXPECT_EQ(-1, index);
}

TEST_F(ModelTest, AHundredThousandLinesWithTheCapDroppingTheOldest) {
  const int list = Make(CTRL_LIST_BOX);
  for (int i = 0; i < 100000; ++i) InsertListItem(panel, list, -1, ("line " + std::to_string(i)).c_str());
  for (int i = 100000; i < 150000; ++i) {
    DeleteListItem(panel, list, 0, 1);
    InsertListItem(panel, list, -1, ("line " + std::to_string(i)).c_str());
  }
  int count = 0;
  GetNumListItems(panel, list, &count);
  EXPECT_EQ(100000, count);
  std::string label;
  GetLabelFromIndex(panel, list, 0, &label);
  EXPECT_EQ("line 50000", label);
  GetLabelFromIndex(panel, list, 99999, &label);
  EXPECT_EQ("line 149999", label);
}

TEST_F(ModelTest, TheFrontEndFollowsAListThroughItsJournal) {
  const int list = Make(CTRL_LIST_BOX);
  // The front end's copy, kept only from what the model hands over.
  std::vector<std::string> shown;
  // Brings `shown` up to date from one take. After a reset the journal cannot be followed, and the
  // whole list is copied instead. Otherwise the changes are applied strictly in order, because
  // each index refers to the list as the change before it left it.
  auto follow = [&] {
    ui::ListTake take;
    // An ASSERT inside the lambda ends only the lambda; the test itself carries on.
    ASSERT_TRUE(ui::TakeListChanges(panel, list, &take));
    if (take.reset) {
      ASSERT_TRUE(ui::CopyListItems(panel, list, 0, -1, &shown));
    } else {
      for (const auto &c : take.changes) {
        if (c.kind == ui::ListChange::Inserted)
          shown.insert(shown.begin() + c.index, c.labels.begin(), c.labels.end());
        else if (c.kind == ui::ListChange::Deleted)
          shown.erase(shown.begin() + c.index, shown.begin() + c.index + c.count);
        else if (c.kind == ui::ListChange::Cleared)
          shown.clear();
      }
    }
    // The take carries the model's item count, so a lost or doubled change shows at once.
    EXPECT_EQ(take.count, static_cast<int>(shown.size()));
  };
  // Reads the list directly from the model, bypassing the journal, as the reference to compare
  // `shown` with.
  auto model = [&] {
    std::vector<std::string> all;
    ui::CopyListItems(panel, list, 0, -1, &all);
    return all;
  };
  follow();  // first take: a reset
  for (int i = 0; i < 5; ++i) InsertListItem(panel, list, -1, std::to_string(i).c_str());
  DeleteListItem(panel, list, 0, 2);
  InsertListItem(panel, list, 1, "mid");
  follow();
  EXPECT_EQ(model(), shown);
  // Clearing and inserting fall within one take, so the journal has to keep both in order; if the
  // clear were applied last, the new line would be lost.
  ClearListCtrl(panel, list);
  InsertListItem(panel, list, -1, "after clear");
  follow();
  EXPECT_EQ(model(), shown);
  // A long burst without a take falls back to one full copy.
  for (int i = 0; i < 30000; ++i) InsertListItem(panel, list, -1, "x");
  // So many changes are not kept one by one: the take asks for a reset and has no changes to
  // apply.
  ui::ListTake take;
  ASSERT_TRUE(ui::TakeListChanges(panel, list, &take));
  EXPECT_TRUE(take.reset);
  EXPECT_TRUE(take.changes.empty());
  // The copy replaces what `shown` held: one line after the clear plus 30000 more is 30001, and
  // not one more for the line already there.
  ui::CopyListItems(panel, list, 0, -1, &shown);
  EXPECT_EQ(30001u, shown.size());
}

TEST_F(ModelTest, APausedStripChartStillTakesEveryPoint) {
  const int p = NewPanel(0, "p", 0, 0, 100, 100);
  const int chart = NewCtrl(p, CTRL_STRIP_CHART, "Trend", 0, 0);
  const int led = NewCtrl(p, CTRL_LED, "L", 0, 0);
  int paused = -1;
  ASSERT_EQ(GetCtrlAttribute(p, chart, ATTR_STRIP_CHART_PAUSED, &paused), 0);
  EXPECT_EQ(paused, 0);
  ASSERT_EQ(SetCtrlAttribute(p, chart, ATTR_STRIP_CHART_PAUSED, 1), 0);
  const float point = 1.0f;  // a new chart has one trace
  // The fourth argument counts values over all traces, so with a single trace one value is one
  // full point.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(PlotStripChart(p, chart, &point, 1, 0, 0, VAL_FLOAT), 0);
  ui::ControlSnapshot s;
  ASSERT_TRUE(ui::CopyControl(p, chart, &s));
  EXPECT_TRUE(s.chartPaused);
  // Pausing does not stop the count either.
  EXPECT_EQ(s.totalPoints, 5);
  ui::ChartTake take;
  ASSERT_TRUE(ui::TakeChartPoints(p, chart, &take));
  ASSERT_EQ(take.points.size(), 1u);
  EXPECT_EQ(take.points[0].size(), 5u);  // the front end gets them; only its view stands still
  ASSERT_EQ(SetCtrlAttribute(p, chart, ATTR_STRIP_CHART_PAUSED, 0), 0);
  ASSERT_EQ(GetCtrlAttribute(p, chart, ATTR_STRIP_CHART_PAUSED, &paused), 0);
  EXPECT_EQ(paused, 0);
  EXPECT_EQ(SetCtrlAttribute(p, led, ATTR_STRIP_CHART_PAUSED, 1), UIE_INVALID_ATTRIBUTE);
}

// The legend: an entry a trace, its name from the resource, its colour the
// trace's, its value what the program last set; a third trace gets a third.
TEST_F(ModelTest, EachTraceHasALegendEntryOfNameColourAndValue) {
  // Control 2 is the chart with three traces. Control 3 is a LED, there only to be refused as a
  // control without traces.
  const std::string doc =
      R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"C","controls":[{"id":2,"name":"C_CHART","kind":"strip_chart","traces":[{"name":"PV","color":"#00FF00"},{"name":"SV","color":"#FF4040"},{"name":"Plan","color":"#FFFF00"}]},{"id":3,"name":"C_LED","kind":"led"}]}]})";
  const int p = ui::LoadPanelFromText(0, doc, 1, "legend");
  ASSERT_GT(p, 0);
  ASSERT_EQ(SetTraceAttribute(p, 2, 3, ATTR_TRACE_LGND_VALUE, "150.0 \u00b0C"), 0);
  // Only the first trace's colour is overridden. The others keep the resource's, where "#FF4040"
  // is read as 0xFF4040.
  ASSERT_EQ(SetTraceAttribute(p, 2, 1, ATTR_TRACE_COLOR, 0x00C000), 0);
  ui::ControlSnapshot s;
  ASSERT_TRUE(ui::CopyControl(p, 2, &s));
  EXPECT_EQ(s.traceNames, (std::vector<std::string>{"PV", "SV", "Plan"}));
  EXPECT_EQ(s.traceColors, (std::vector<int>{0x00C000, 0xFF4040, 0xFFFF00}));
  // A trace whose value was never set has an empty text, so the three lists always match in length
  // here.
  EXPECT_EQ(s.traceValues, (std::vector<std::string>{"", "", "150.0 \u00b0C"}));
  std::string text;
  ASSERT_EQ(GetTraceAttribute(p, 2, 1, ATTR_TRACE_LGND_TEXT, &text), 0);
  EXPECT_EQ(text, "PV");
  // Traces count from 1; only a strip chart has them; each attribute its type.
  const struct {
    int control, trace, attribute, result;
  } refused[] = {
      {2, 0, ATTR_TRACE_LGND_VALUE, UIE_INDEX_OUT_OF_RANGE},
      {2, 4, ATTR_TRACE_LGND_VALUE, UIE_INDEX_OUT_OF_RANGE},
      {3, 1, ATTR_TRACE_LGND_VALUE, UIE_INVALID_TYPE},
      {2, 1, ATTR_TRACE_COLOR, UIE_INVALID_TYPE},  // a colour is no text
      {2, 1, ATTR_LABEL_TEXT, UIE_INVALID_ATTRIBUTE},
  };
  for (const auto &r : refused)
    EXPECT_EQ(SetTraceAttribute(p, r.control, r.trace, r.attribute, "x"), r.result) << r.trace;
}

TEST_F(ModelTest, StripChartKeepsOneScreenAndCountsEveryPoint) {
  // Two traces and 61 points a screen, the two numbers the expectations below are worked out from.
  const std::string doc =
      R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"C","controls":[{"id":2,"name":"C_CHART","kind":"strip_chart","traces":[{"name":"PV","color":"#FF0000"},{"name":"SV","color":"#0000FF"}],"pointsPerScreen":61}]}]})";
  const int p = ui::LoadPanelFromText(0, doc, 1, "chart");
  ASSERT_GT(p, 0);
  ui::ChartTake take;
  ASSERT_TRUE(ui::TakeChartPoints(p, 2, &take));  // first take: empty reset
  for (int i = 0; i < 100; ++i) {
    // One call carries one point for each trace, in trace order: first i for PV, then 1000 + i for
    // SV.
    const float pair[2] = {static_cast<float>(i), static_cast<float>(1000 + i)};
    ASSERT_EQ(0, PlotStripChart(p, 2, pair, 2, 0, 0, VAL_FLOAT));
  }
  ASSERT_TRUE(ui::TakeChartPoints(p, 2, &take));
  EXPECT_TRUE(take.reset);  // more than a screen arrived since the last take
  // The total counts all 100 points, though only the last 61 are kept. These run from 100 - 61, or
  // 39, to 99.
  EXPECT_EQ(100, take.totalPoints);
  ASSERT_EQ(2u, take.points.size());
  ASSERT_EQ(61u, take.points[0].size());
  EXPECT_EQ(39.0f, take.points[0].front());
  EXPECT_EQ(99.0f, take.points[0].back());
  EXPECT_EQ(1099.0f, take.points[1].back());

  // The type tag has to match the array passed. The points are handed over as float, and 5.5 and
  // 6.5 are exact in both types, so they compare equal.
  const double pair[2] = {5.5, 6.5};
  PlotStripChart(p, 2, pair, 2, 0, 0, VAL_DOUBLE);
  ASSERT_TRUE(ui::TakeChartPoints(p, 2, &take));
  // One new point fits the screen, so the take holds just that point for each trace and the front
  // end appends it.
  EXPECT_FALSE(take.reset);
  EXPECT_EQ(std::vector<float>{5.5f}, take.points[0]);
  EXPECT_EQ(std::vector<float>{6.5f}, take.points[1]);
  EXPECT_EQ(101, take.totalPoints);

  EXPECT_EQ(UIE_INVALID_TYPE, PlotStripChart(p, 2, pair, 1, 0, 0, VAL_DOUBLE));  // half a point
  EXPECT_EQ(0, ClearStripChart(p, 2));
  ASSERT_TRUE(ui::TakeChartPoints(p, 2, &take));
  // After a clear the front end must drop what it drew, which only a reset can tell it. The list
  // for each trace is still there, but empty.
  EXPECT_TRUE(take.reset);
  EXPECT_EQ(0, take.totalPoints);
  EXPECT_TRUE(take.points[0].empty());

  // Axis labels and the manual Y range.
  for (int i = 0; i <= 6; ++i)
    EXPECT_EQ(0, InsertAxisItem(p, 2, VAL_XAXIS, -1, (std::to_string(10 * i) + "s").c_str(), 10.0 * i));
  int count = 0;
  // The loop inserts seven labels, 0s to 60s. As with lists, -1 appends on insertion and deletes
  // all the rest on removal.
  GetNumAxisItems(p, 2, VAL_XAXIS, &count);
  EXPECT_EQ(7, count);
  EXPECT_EQ(0, DeleteAxisItem(p, 2, VAL_XAXIS, 0, -1));
  GetNumAxisItems(p, 2, VAL_XAXIS, &count);
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, SetAxisScalingMode(p, 2, VAL_LEFT_YAXIS, VAL_MANUAL, -25.0, 150.0));
  double lo = 0, hi = 0;
  // The manual range set through the scaling call is the same one the minimum and maximum
  // attributes read.
  GetCtrlAttribute(p, 2, ATTR_YMIN, &lo);
  GetCtrlAttribute(p, 2, ATTR_YMAX, &hi);
  EXPECT_EQ(-25.0, lo);
  EXPECT_EQ(150.0, hi);
  // Equal ends leave no range to draw in, so they are refused.
  EXPECT_EQ(UIE_INVALID_TYPE, SetAxisScalingMode(p, 2, VAL_LEFT_YAXIS, VAL_MANUAL, 10.0, 10.0));
  SetCtrlAttribute(p, 2, ATTR_POINTS_PER_SCREEN, 3601);
  int pps = 0;
  GetCtrlAttribute(p, 2, ATTR_POINTS_PER_SCREEN, &pps);
  EXPECT_EQ(3601, pps);
}

TEST_F(ModelTest, MenuBarDimmingAndChecksAddressItemsMenusAndTheWholeBar) {
  // Menus and items share one set of ids, and their order means nothing: item 3 sits in menu 40.
  // The line breaks inside the raw string are plain white space to JSON.
  const std::string doc =
      R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"M","menuBar":{"number":1,"name":"BAR","menus":[
        {"id":10,"name":"BAR_FILE","label":"File","items":[{"id":11,"name":"BAR_FILE_QUIT","label":"Quit","shortcut":"Ctrl+Q"}]},
        {"id":40,"name":"BAR_DEBUG","label":"Debug","items":[{"id":3,"name":"BAR_DEBUG_ENABLE","label":"Enable Debug..."}]}]}}]})";
  const int p = ui::LoadPanelFromText(0, doc, 1, "menu");
  ASSERT_GT(p, 0);
  const int bar = GetPanelMenuBar(p);
  int v = -1;
  EXPECT_EQ(0, SetMenuBarAttribute(bar, 3, ATTR_DIMMED, 1));
  GetMenuBarAttribute(bar, 3, ATTR_DIMMED, &v);
  EXPECT_EQ(1, v);
  // Dimming item 3 must not spread to an item of another menu.
  GetMenuBarAttribute(bar, 11, ATTR_DIMMED, &v);
  EXPECT_EQ(0, v);
  // Id 0 stands for the bar as a whole.
  EXPECT_EQ(0, SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 1));
  GetMenuBarAttribute(bar, 0, ATTR_DIMMED, &v);
  EXPECT_EQ(1, v);
  EXPECT_EQ(0, SetMenuBarAttribute(bar, 40, ATTR_DIMMED, 1));
  EXPECT_EQ(0, SetMenuBarAttribute(bar, 11, ATTR_CHECKED, 1));
  // The snapshot is ordered by position and not by id: menus[1] is menu 40, and menus[0].items[0]
  // is item 11.
  ui::PanelSnapshot s;
  ASSERT_TRUE(ui::CopyPanel(p, &s));
  EXPECT_TRUE(s.menuBar.dimmed);
  EXPECT_TRUE(s.menuBar.menus[1].dimmed);
  EXPECT_TRUE(s.menuBar.menus[0].items[0].checked);
  EXPECT_EQ(UIE_INVALID_MENU, SetMenuBarAttribute(bar, 99, ATTR_DIMMED, 1));
  // An unknown bar and an unknown id within a good bar give the same code.
  EXPECT_EQ(UIE_INVALID_MENU, SetMenuBarAttribute(bar + 7, 3, ATTR_DIMMED, 1));
}

TEST_F(ModelTest, ResetReturnsToTheStartState) {
  // A lambda without captures converts to the plain function pointer that the registration takes.
  RegisterCtrlCallback("Cb", [](int, int, int, void *, int, int) { return 0; });
  NewPanel(0, "second", 0, 0, 10, 10);
  ResetUserInterface();
  EXPECT_TRUE(ui::ListPanels().empty());
  // The panel from SetUp and the second one had used up handles, so getting 1 shows that the
  // counter was reset and not merely the panels removed.
  EXPECT_EQ(1, NewPanel(0, "again", 0, 0, 10, 10));  // handles start over
  testing::internal::CaptureStderr();
  // The resource names the callback registered at the start of the test. That it is not found
  // shows the reset forgets registrations too, so a program must register again before loading.
  EXPECT_EQ(
      UIE_CALLBACK_NOT_FOUND,
      ui::LoadPanelFromText(
          0,
          R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"P","controls":[{"id":2,"name":"P_B","kind":"command_button","callback":"Cb"}]}]})",
          1, "x"));
  testing::internal::GetCapturedStderr();
  // Handles are reused after a reset, so a list of changed ones would mislead a front end; `all`
  // tells it to rebuild everything.
  EXPECT_TRUE(ui::TakeDirty().all);
}

}  // namespace
