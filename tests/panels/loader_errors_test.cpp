// A faulty resource is refused with a negative result and exactly one line
// on standard error, and leaves nothing of the panel in the model.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "runtime/panels/resource_loader.h"
#include "ui_fixture.h"

namespace {

int Dummy(int, int, int, void *, int, int) { return 0; }

// Builds a document holding one panel, number 1, named P. `controls` is the inside of the list, so
// several objects are joined by commas without brackets. `panelExtra` is spliced in straight after
// the name and must bring its own leading comma, as `,"closeCtrl":7` does; without it the text
// would no longer be JSON, and a case would fail for the wrong reason.
std::string Doc(const std::string &controls, const std::string &panelExtra = "") {
  return R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"P")" + panelExtra +
         R"(,"controls":[)" + controls + "]}]}";
}

// One row of the fault table. `number` is the panel asked for; it differs from the document's
// panel 1 only where the wrong number is itself the fault. `text` owns its characters because most
// rows build it from the temporary that Doc returns.
struct BadCase {
  const char *what;
  std::string text;
  int number;
  int code;
  const char *message;  // part of the line on stderr
};

// Gives each test a scratch folder and the shared check ExpectRefused. The base class is set up
// first and torn down last, so the callback and the folder live wholly within the time the base
// class keeps the toolkit ready.
class LoaderErrorsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterCtrlCallback("Known", Dummy);
    // The test name in the path keeps the tests of this fixture apart, so the TearDown of one
    // cannot remove the files of another that runs at the same time.
    dir_ = std::filesystem::temp_directory_path() /
           ("tr_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Takes whole subfolders with it, which the test that creates folder.uir as a directory needs,
    // and does not mind a folder that is already gone.
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  // Runs a load and checks the common promise: the code, one line, no panel.
  void ExpectRefused(const std::function<int()> &load, int code, const std::string &message,
                     const std::string &what) {
    // GoogleTest allows one stderr capture at a time, so `load` must not start its own. The
    // capture ends right after the call, and only what the load wrote is counted.
    testing::internal::CaptureStderr();
    const int r = load();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, r) << what;
    // Counts line ends: silence or an unfinished line gives 0, a second message gives 2, and both
    // fail.
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << what << ": " << err;
    EXPECT_NE(err.find(message), std::string::npos) << what << ": " << err;
    // Holds only if the model was empty before the load, so this helper cannot be used once a
    // panel has been loaded successfully.
    EXPECT_TRUE(ui::ListPanels().empty()) << what;
  }
  std::filesystem::path dir_;
};

TEST_F(LoaderErrorsTest, FaultyTextIsRefusedWithOneClearLine) {
  // A faultless control. The two duplicate rows add a second one that collides in a single
  // respect: id 2 again but name P_B, or name P_A again but id 3.
  const std::string ok = R"({"id":2,"name":"P_A","kind":"numeric"})";
  // Each row carries one fault, and since most share UIE_BAD_RESOURCE, the message is what shows
  // that the intended check refused it. Compare "interval" on a led, a known field of another
  // kind, with "lable", which no kind has.
  const BadCase cases[] = {
      {"not JSON", "{\"format\": \"tr-panels\", ", 1, UIE_BAD_RESOURCE, "not valid JSON"},
      {"empty", "", 1, UIE_BAD_RESOURCE, "not valid JSON"},
      {"wrong format tag", R"({"format":"x","version":1,"panels":[]})", 1, UIE_BAD_RESOURCE, "format"},
      {"no such panel", Doc(ok), 9, UIE_RESOURCE_NOT_FOUND, "no panel number 9"},
      {"unknown kind", Doc(R"({"id":2,"name":"P_A","kind":"slider"})"), 1, UIE_BAD_RESOURCE,
       "unknown control kind \"slider\""},
      {"duplicate id", Doc(ok + "," + R"({"id":2,"name":"P_B","kind":"led"})"), 1, UIE_BAD_RESOURCE,
       "duplicate control id 2"},
      {"duplicate name", Doc(ok + "," + R"({"id":3,"name":"P_A","kind":"led"})"), 1, UIE_BAD_RESOURCE,
       "duplicate control name P_A"},
      {"unknown callback", Doc(R"({"id":2,"name":"P_A","kind":"command_button","callback":"Nope"})"), 1,
       UIE_CALLBACK_NOT_FOUND, "callback \"Nope\""},
      {"text for a number", Doc(R"({"id":2,"name":"P_A","kind":"numeric","top":"ten"})"), 1, UIE_BAD_RESOURCE,
       "\"top\" must be a number"},
      {"number for a text", Doc(R"({"id":2,"name":"P_A","kind":"string","value":5})"), 1, UIE_BAD_RESOURCE,
       "\"value\" must be a text"},
      {"text value of a numeric", Doc(R"({"id":2,"name":"P_A","kind":"knob","value":"5"})"), 1,
       UIE_BAD_RESOURCE, "\"value\" must be a number"},
      {"ring value not an item",
       Doc(R"({"id":2,"name":"P_A","kind":"ring","items":[{"label":"a","value":1}],"value":3})"), 1,
       UIE_BAD_RESOURCE, "not the value of any item"},
      {"field of another kind", Doc(R"({"id":2,"name":"P_A","kind":"led","interval":1})"), 1,
       UIE_BAD_RESOURCE, "\"interval\" does not apply"},
      {"misspelt field", Doc(R"({"id":2,"name":"P_A","kind":"led","lable":"x"})"), 1, UIE_BAD_RESOURCE,
       "unknown field \"lable\""},
      {"bad colour", Doc(R"({"id":2,"name":"P_A","kind":"led","onColor":"red"})"), 1, UIE_BAD_RESOURCE,
       "colour"},
      {"close control missing", Doc(ok, R"(,"closeCtrl":7)"), 1, UIE_BAD_RESOURCE, "closeCtrl"},
      {"huge coordinate", Doc(R"({"id":2,"name":"P_A","kind":"led","left":1e300})"), 1, UIE_BAD_RESOURCE,
       "\"left\""},
      {"controls not a list",
       R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"P","controls":5}]})", 1,
       UIE_BAD_RESOURCE, "\"controls\" must be a list"},
      {"duplicate panel number",
       R"({"format":"tr-panels","version":1,"panels":[{"number":1,"name":"A"},{"number":1,"name":"B"}]})", 1,
       UIE_BAD_RESOURCE, "duplicate panel number 1"},
      {"bad shortcut", Doc(R"({"id":2,"name":"P_A","kind":"command_button","shortcut":"Alt+Q"})"), 1,
       UIE_BAD_RESOURCE, "shortcut"},
      {"min above max", Doc(R"({"id":2,"name":"P_A","kind":"knob","min":5,"max":1})"), 1, UIE_BAD_RESOURCE,
       "\"min\" is above \"max\""},
  };
  // SetUp does not run between rows, so they share one model. A row that left a panel behind would
  // make the rows after it fail too.
  for (const auto &c : cases)
    ExpectRefused([&] { return ui::LoadPanelFromText(0, c.text, c.number, "test.uir"); }, c.code, c.message,
                  c.what);
}

TEST_F(LoaderErrorsTest, MissingUnreadableAndBrokenFilesAreRefused) {
  ExpectRefused([&] { return LoadPanel(0, (dir_ / "absent.uir").c_str(), 1); }, UIE_FILE_NOT_FOUND,
                "absent.uir: file not found", "missing");
  // A folder where a file is expected cannot be read.
  std::filesystem::create_directories(dir_ / "folder.uir");
  // The path exists, so the answer is the read error and not UIE_FILE_NOT_FOUND.
  ExpectRefused([&] { return LoadPanel(0, (dir_ / "folder.uir").c_str(), 1); }, UIE_FILE_READ,
                "folder.uir: cannot read", "unreadable");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load below opens it.
  std::ofstream(dir_ / "broken.uir") << "{ this is not json";
  ExpectRefused([&] { return LoadPanel(0, (dir_ / "broken.uir").c_str(), 1); }, UIE_BAD_RESOURCE,
                "broken.uir: not valid JSON", "broken");
  // A null name shares its code with a missing file; only the message tells them apart.
  ExpectRefused([&] { return LoadPanel(0, nullptr, 1); }, UIE_FILE_NOT_FOUND, "no file name", "no name");
}

TEST_F(LoaderErrorsTest, ARefusedLoadLeavesTheModelAsItWas) {
  const int good = ui::LoadPanelFromText(0, Doc(R"({"id":2,"name":"P_A","kind":"led"})"), 1, "a");
  ASSERT_GT(good, 0);
  // Empties the change record that the good load filled, so that what is taken further down can
  // only come from the refused one.
  ui::TakeDirty();
  testing::internal::CaptureStderr();
  // The first control is sound and the fault sits in the second. A loader that added controls as
  // it read them would leave half a panel here.
  EXPECT_EQ(
      UIE_CALLBACK_NOT_FOUND,
      ui::LoadPanelFromText(
          0,
          Doc(R"({"id":2,"name":"P_A","kind":"led"},{"id":3,"name":"P_B","kind":"command_button","callback":"Nope"})"),
          1, "b"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::vector<int>{good}, ui::ListPanels());
  // Nothing may be marked as changed either, or the front end would be told to draw a panel that
  // was never added.
  const ui::DirtySet d = ui::TakeDirty();
  EXPECT_TRUE(d.panels.empty());
  EXPECT_TRUE(d.controls.empty());
  // A child of a panel that does not exist is refused as well.
  testing::internal::CaptureStderr();
  // The first argument is the parent. `good` is the only panel there is, so `good + 100` names
  // none, although the document itself is sound.
  EXPECT_EQ(UIE_INVALID_PANEL,
            ui::LoadPanelFromText(good + 100, Doc(R"({"id":2,"name":"P_A","kind":"led"})"), 1, "c"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::vector<int>{good}, ui::ListPanels());
}

}  // namespace
