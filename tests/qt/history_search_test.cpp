// Texts are UTF-8 from end to end: what the operator types into a popup or a
// field reaches the program as the same bytes the program's own texts and
// hist.dat hold, so a search for "°C" or an accented word finds its entry.
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history.h"
#include "qt/program_fixture.h"
#include "runtime/qt/qt_text.h"

namespace {

TEST(QtText, TextGoesToAndFromTheWidgetsAsUtf8) {
  const std::string texts[] = {
      "25.0 \xC2\xB0"
      "C",
      "Temp\xC3\xA9rature \xC3\xA9lev\xC3\xA9"
      "e",
      "\xE2\x96\xB2 up", "plain"};
  for (const std::string &t : texts) {
    const QString q = qtfe::toQ(t);
    EXPECT_EQ(qtfe::fromQ(q), t);
  }
  EXPECT_EQ(qtfe::toQ("\xC2\xB0"), QString(QChar(0x00B0)));
  EXPECT_EQ(qtfe::fromQ(QString(QChar(0x00B0))), "\xC2\xB0");
}

class HistorySearchTest : public qttest::QtProgramTest {};

// The search popup's text goes to FindInHistory, which selects the entry.
TEST_F(HistorySearchTest, FindsEntriesWithTheDegreeSignAndAccentedLetters) {
  const int hp = LoadHistoryPanel();
  ASSERT_GT(hp, 0);
  LogEvent(LOG_STATUS, "Program started!", 0, 0);
  LogEvent(LOG_INFO,
           "Set value 25.0 \xC2\xB0"
           "C reached",
           0, 0);  // entry 1
  LogEvent(LOG_WARN,
           "Temp\xC3\xA9rature \xC3\xA9lev\xC3\xA9"
           "e",
           0, 0);  // entry 2
  LogEvent(LOG_STATUS, "Monitoring stopped!", 0, 0);
  SetCtrlIndex(hp, HISTPANEL_LIST, 0);

  struct Case {
    QString typed;
    int selected;
  };
  const Case cases[] = {
      {QString::fromUtf8("\u00B0C"), 1},
      {QString::fromUtf8("\u00E9lev\u00E9e"), 2},
      {QString::fromUtf8("Temp\u00E9"), 2},
  };
  auto *find = Widget<QPushButton>(hp, HISTPANEL_FIND);
  ASSERT_NE(find, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ResetHistoryViewerState();
    SetCtrlIndex(hp, HISTPANEL_LIST, 0);
    qttest::PopupAnswerer operatorAnswers([&](qtfe::PopupDialog *d) {
      if (d->textField()) d->textField()->setText(c.typed);
      d->press(1);
    });
    find->click();
    ASSERT_FALSE(operatorAnswers.seen().empty());
    EXPECT_EQ(operatorAnswers.seen()[0], "Search History/Search for:");
    // Found: selected, and no "nothing from here to the end" message.
    int index = -1;
    GetCtrlIndex(hp, HISTPANEL_LIST, &index);
    EXPECT_EQ(index, c.selected);
    EXPECT_EQ(operatorAnswers.seen().size(), 1u) << operatorAnswers.seen().back();
    EXPECT_STREQ(lastSearchText, c.typed.toUtf8().constData());
  }
}

}  // namespace
