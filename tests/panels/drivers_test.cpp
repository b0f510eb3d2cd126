// The toolbox's animation and password drivers on the resource panels.
#include "launchexe.h"
#include "runtime/toolbox/toolbox.h"
#include "ui_fixture.h"

namespace {

using namespace std::chrono_literals;

// Ignores its event and returns 0; the tests only need some function to stand behind the callback
// names.
int Dummy(int, int, int, void *, int, int) { return 0; }

class DriversTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Both names are registered before a test loads a panel, so they are known by the time
    // launchexe.uir is read.
    for (const char *n : {"PassOkCB", "PassCancelCB"}) RegisterCtrlCallback(n, Dummy);
  }
};

TEST_F(DriversTest, TheIntroPlaysItsSixteenFramesOnceAndStopsOnTheLast) {
  const int intro = LoadPanel(0, "launchexe.uir", INTROPANEL);
  ASSERT_GT(intro, 0);  // the frame files need not exist
  // Conversion returns the control's own id, so the resource constant goes on naming the control
  // afterwards.
  ASSERT_EQ(INTROPANEL_ANIMATION, AnimateCtrl_ConvertFromPictRing(intro, INTROPANEL_ANIMATION));
  ASSERT_EQ(0, AnimateCtrl_SetAttribute(intro, INTROPANEL_ANIMATION, ATTR_ANIMATE_FRAME_INTERVAL, 0.0625));
  ASSERT_EQ(0,
            AnimateCtrl_SetAttribute(intro, INTROPANEL_ANIMATION, ATTR_ANIMATE_PLAY_MODE, ANIMATE_PLAY_ONCE));
  DisplayPanel(intro);
  // Starts from -1 so that a read that fails cannot pass for frame 0.
  auto frame = [&] {
    int f = -1;
    EXPECT_EQ(0, AnimateCtrl_GetAttribute(intro, INTROPANEL_ANIMATION, ATTR_ANIMATE_CURRENT_FRAME, &f));
    return f;
  };
  EXPECT_EQ(0, frame());
  // At 0.0625 s a frame, 0.5 s is 8 frames.
  headless::Advance(500ms);
  EXPECT_EQ(8, frame());
  // Another 5 s would be 80 frames; playing once, it stays on 15, the last of 16 counted from 0.
  headless::Advance(5000ms);
  EXPECT_EQ(15, frame());
  ui::ControlSnapshot s;
  ASSERT_TRUE(ui::CopyControl(intro, INTROPANEL_ANIMATION, &s));
  EXPECT_TRUE(s.isAnimation);
  EXPECT_TRUE(s.playOnce);
  EXPECT_EQ(0.0625, s.frameInterval);
  EXPECT_EQ(16u, s.frames.size());

  AnimateCtrl_SetAttribute(intro, INTROPANEL_ANIMATION, ATTR_ANIMATE_PLAY_MODE, ANIMATE_PLAY_LOOP);
  // The finished animation has to be set running again, and it starts over at frame 0: 18 frames
  // on is 18 - 16 = 2, where going on from 15 would give 1.
  AnimateCtrl_SetAttribute(intro, INTROPANEL_ANIMATION, ATTR_ANIMATE_RUNNING, 1);
  headless::Advance(1125ms);  // 18 frames: wraps to frame 2
  EXPECT_EQ(2, frame());

  const int about = NewPanel(0, "", 0, 0, 10, 10);
  const int button = NewCtrl(about, CTRL_COMMAND_BUTTON, "OK", 0, 0);
  EXPECT_EQ(UIE_INVALID_TYPE, AnimateCtrl_ConvertFromPictRing(about, button));
  // An interval of zero is refused with the same code as a control of the wrong kind.
  EXPECT_EQ(UIE_INVALID_TYPE,
            AnimateCtrl_SetAttribute(intro, INTROPANEL_ANIMATION, ATTR_ANIMATE_FRAME_INTERVAL, 0.0));
}

TEST_F(DriversTest, ThePasswordFieldMasksAndRefusesASeventhCharacter) {
  const int pass = LoadPanel(0, "launchexe.uir", PASSPANEL);
  ASSERT_GT(pass, 0);
  ASSERT_EQ(PASSPANEL_PASSWORD, PasswordCtrl_ConvertFromString(pass, PASSPANEL_PASSWORD));
  ASSERT_EQ(0, PasswordCtrl_SetAttribute(pass, PASSPANEL_PASSWORD, ATTR_PASSWORD_MAX_LENGTH, 6));
  InstallPopup(pass);
  EXPECT_EQ(0, headless::ChangeText(pass, PASSPANEL_PASSWORD, "abc123"));
  // A text that is too long is refused whole, not cut to six characters; the value read next is
  // still the earlier one.
  EXPECT_EQ(UIE_INPUT_REFUSED, headless::ChangeText(pass, PASSPANEL_PASSWORD, "abc1234"));
  char value[16];
  ASSERT_EQ(0, PasswordCtrl_GetAttribute(pass, PASSPANEL_PASSWORD, ATTR_PASSWORD_VALUE, value, sizeof value));
  EXPECT_STREQ("abc123", value);
  std::string mask;
  // The mask goes into a std::string without a size, while the value above needs a char buffer and
  // its size.
  PasswordCtrl_GetAttribute(pass, PASSPANEL_PASSWORD, ATTR_PASSWORD_MASK_CHARACTER, &mask);
  EXPECT_EQ("*", mask);
  ui::ControlSnapshot s;
  // The snapshot has to agree with what the driver's attributes report, and its kind shows that
  // the string control has become a password control.
  ASSERT_TRUE(ui::CopyControl(pass, PASSPANEL_PASSWORD, &s));
  EXPECT_EQ(CTRL_PASSWORD, s.kind);
  EXPECT_EQ("*", s.mask);
  EXPECT_EQ(6, s.maxEntryLength);
  int max = 0;
  PasswordCtrl_GetAttribute(pass, PASSPANEL_PASSWORD, ATTR_PASSWORD_MAX_LENGTH, &max);
  EXPECT_EQ(6, max);
  // Only string controls convert.
  EXPECT_EQ(UIE_INVALID_TYPE, PasswordCtrl_ConvertFromString(pass, PASSPANEL_OK));
  EXPECT_EQ(UIE_INVALID_TYPE, PasswordCtrl_GetAttribute(pass, PASSPANEL_OK, ATTR_PASSWORD_VALUE, value, 16));
}

}  // namespace
