// Transactions of the program's serial line on Windows: the Linux simulator
// (tr5120-sim, a still plant) behind the COM port Wine maps to it, with the
// headless front end answering popups and the history viewer recording
// errors. What needs the simulator inside the test process (faults, a
// hang-up, the frames it received) is tested by transaction_test.cpp on POSIX.
#include "app/lifecycle.h"
#include "controller/serial_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "controller/frames.h"
#include "runtime/system/clock.h"
#include "support/fresh_process.h"
#include "support/program_reads.h"
#include "support/simulated_port.h"

namespace {

const int kPort = 4;

class TransactionComTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    rt::SetClock(nullptr);  // serial time-outs run on real time
    RegisterProgramCallbacks();
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(appContext.historyPanel, 0);
    ASSERT_TRUE(sim_.StartOn(kPort));
    appContext.settings.comPort = kPort;
    ASSERT_EQ(OpenControllerPort(kPort), 0);
  }
  void TearDown() override {
    EXPECT_TRUE(headless::Popups().empty());
    EXPECT_TRUE(testing_support::HistoryEntriesWith("ERR : ").empty());
    HeadlessProgramTest::TearDown();
  }

  // Writes a set value as GO does and waits for the controller's answer.
  static bool WriteSetValue(float celsius) {
    PortTransaction t;
    appContext.setValue = celsius;
    return SendControllerCommand(CMD_WRITE_SET_VALUE, 0) && ReplyArrived();
  }

  testing_support::SimulatedPort sim_;
};

TEST_F(TransactionComTest, EveryReadOfTheAcquisitionGetsItsReply) {
  struct Case {
    int command;
    const char *reply;  // the simulated controller's defaults
  };
  const Case cases[] = {
      {CMD_READ_STATUS, "0101R04OK"},
      {CMD_READ_CONTROLLER_TYPE, "0101R01TR5120A"},
      {CMD_READ_TYPE_DETAIL, "0101R02K-TC01"},
      {CMD_READ_DECIMAL_POINT, "0101RB601"},
      {CMD_READ_UNIT, "0101RB902"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(testing_support::ReadTransaction(c.command), c.reply);
  }
}

TEST_F(TransactionComTest, AWrittenSetValueIsTheOneReadBack) {
  for (float celsius : {61.5f, 250.0f, 25.0f}) {
    SCOPED_TRACE(celsius);
    ASSERT_TRUE(WriteSetValue(celsius));
    PortTransaction t;
    float v = 0.0f;
    ASSERT_TRUE(SendControllerCommand(CMD_READ_SET_VALUE, 0) && ReplyArrived());
    ASSERT_TRUE(ReplyNumberField(appContext.replyBuffer, &v));
    EXPECT_EQ(v, celsius);
  }
}

// Two threads polling at once: every reply belongs to the command of its own
// transaction.
TEST_F(TransactionComTest, TwoThreadsNeverInterleave) {
  ASSERT_TRUE(WriteSetValue(90.0f));
  const int kRounds = 25;
  std::atomic<int> workerBad{0};
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      PortTransaction t;
      float v = 0.0f;
      if (!SendControllerCommand(CMD_READ_SET_VALUE, 0) || !ReplyArrived() ||
          !ReplyHasEcho(appContext.replyBuffer, "0101R09") || !ReplyNumberField(appContext.replyBuffer, &v) ||
          v != 90.0f)
        ++workerBad;
    }
  });
  int uiBad = 0;
  for (int i = 0; i < kRounds; ++i) {
    PortTransaction t;
    if (!SendControllerCommand(CMD_READ_STATUS, 0) || !ReplyArrived() ||
        !ReplyHasEcho(appContext.replyBuffer, "0101R04") || !ReplyTextFieldIs(appContext.replyBuffer, "OK"))
      ++uiBad;
  }
  worker.join();
  EXPECT_EQ(workerBad, 0);
  EXPECT_EQ(uiBad, 0);
}

}  // namespace
