// The simulated controller, driven over a real pseudo-terminal through our
// serial library, byte for byte.
#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <string>

#include "runtime/rs232/rs232.h"
#include "support/simulated_port.h"

namespace {

const int kPort = 7;

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.StartOn(kPort));  // PV stays where the test puts it
    path_ = sim_.path();
    ASSERT_EQ(OpenComConfig(kPort, "", 9600, 0, 8, 1, 512, 512), 0);
    SetComTime(kPort, 1.0);
  }
  // Writes the text framed with its checksum and reads the answer up to and
  // including the carriage return (or what came before a time-out).
  std::string Ask(const std::string &text, std::string frame = "") {
    if (frame.empty()) frame = "$" + text + sim::Checksum(text) + "\r";
    EXPECT_EQ(ComWrt(kPort, frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    return ReadUntilCr();
  }
  std::string ReadUntilCr() {
    std::string got;
    char c;
    while (ComRd(kPort, &c, 1) == 1) {
      got += c;
      if (c == '\r') break;
    }
    return got;
  }
  testing_support::SimulatedPort sim_;
  std::string path_;
};

TEST_F(SimulatorTest, AnswersEveryReadWithEchoAndData) {
  sim::ControllerState s;
  s.setValue = 87.5;
  s.processValue = 23.25;
  s.celsius = false;
  s.oneDecimal = false;
  sim_.setState(s);
  EXPECT_EQ(Ask("0101R09"), "%0101R090087.5\r");
  EXPECT_EQ(Ask("0101R05"), "%0101R050023.2\r");
  EXPECT_EQ(Ask("0101RB6"), "%0101RB600\r");
  EXPECT_EQ(Ask("0101RB9"), "%0101RB901\r");
  EXPECT_EQ(Ask("0101R01"), "%0101R01TR5120A\r");
  EXPECT_EQ(Ask("0101R02"), "%0101R02K-TC01\r");
  EXPECT_EQ(Ask("0101R04"), "%0101R04OK\r");
}

TEST_F(SimulatorTest, AppliesAndAcknowledgesTheWrites) {
  EXPECT_EQ(Ask("0101W090045.0"), "%0101W09\r");
  EXPECT_EQ(Ask("0101WB60000.0"), "%0101WB6\r");
  EXPECT_EQ(Ask("0101WB90001.0"), "%0101WB9\r");
  sim::ControllerState s = sim_.state();
  EXPECT_DOUBLE_EQ(s.setValue, 45.0);
  EXPECT_FALSE(s.oneDecimal);
  EXPECT_FALSE(s.celsius);
  EXPECT_EQ(Ask("0101RB6"), "%0101RB600\r");
  EXPECT_EQ(Ask("0101RB9"), "%0101RB901\r");
  Ask("0101WB60001.0");
  Ask("0101WB90002.0");
  EXPECT_EQ(Ask("0101RB6"), "%0101RB601\r");
  EXPECT_EQ(Ask("0101RB9"), "%0101RB902\r");
  EXPECT_EQ(Ask("0101R09"), "%0101R090045.0\r");
}

// A write whose data field is not six characters of digits around one point
// is a malformed frame, even with a good checksum: a controller ignores it,
// so the simulator neither acknowledges nor applies it.
TEST_F(SimulatorTest, MalformedWriteFieldsAreRefusedNotAcknowledged) {
  SetComTime(kPort, 0.2);
  const std::string refused[] = {
      "0101W090087,0",   // a comma-locale program
      "0101W09005.0",    // five characters (a set value below 10)
      "0101W0901000.0",  // seven
      "0101W09 087.0",  "0101W09087.0 ", "0101W09-012.0", "0101W09+087.0", "0101W09087.05",
      "0101W0900087.",  "0101W09.00870", "0101W09008700", "0101W090x10.0", "0101W091.0e+2",
      "0101W090nan.0",  "0101W09",       "0101WB60001,0", "0101WB9000002",
  };
  for (const std::string &text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Ask(text), "");
  }
  const sim::ControllerState untouched;
  EXPECT_DOUBLE_EQ(sim_.state().setValue, untouched.setValue);
  EXPECT_EQ(sim_.state().oneDecimal, untouched.oneDecimal);
  EXPECT_EQ(sim_.state().celsius, untouched.celsius);
  EXPECT_TRUE(sim_.waitForFrames(std::size(refused)));  // all of them arrived
  EXPECT_EQ(sim_.repliesSent(), 0u);
  // The same write with a point is taken.
  EXPECT_EQ(Ask("0101W090087.5"), "%0101W09\r");
  EXPECT_DOUBLE_EQ(sim_.state().setValue, 87.5);
}

TEST_F(SimulatorTest, BadChecksumNoiseAndUnknownCommandsGetNoAnswerButAreRecorded) {
  SetComTime(kPort, 0.2);
  EXPECT_EQ(Ask("", "$0101R09C6\r"), "");
  EXPECT_EQ(Ask("0101R77"), "");
  // Noise ahead of a frame is dropped; the frame itself is answered.
  EXPECT_EQ(Ask("", "xx$0101R09C5\r"), "%0101R090025.0\r");
  auto frames = sim_.receivedFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], "$0101R09C6\r");
  EXPECT_EQ(frames[2], "$0101R09C5\r");
  // The simulator counts a reply once its write has returned, which can be
  // just after the client has read it.
  for (int i = 0; i < 200 && sim_.repliesSent() < 1u; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(sim_.repliesSent(), 1u);
}

TEST_F(SimulatorTest, FaultModes) {
  SetComTime(kPort, 0.3);
  struct Case {
    sim::FaultKind kind;
    int count;
    std::string text;
    std::string reply;
  };
  const Case cases[] = {
      {sim::FaultKind::StrayBytes, 3, "", "###%0101RB902\r"},
      {sim::FaultKind::EmptyReply, 0, "", "%\r"},
      {sim::FaultKind::WrongEcho, 0, "", "%9999X9902\r"},
      {sim::FaultKind::OddText, 0, "03", "%0101RB903\r"},
      {sim::FaultKind::ShortReply, 1, "", "%0101RB90\r"},
      {sim::FaultKind::Raw, 0, "%abc\rrest", "%abc\r"},
      {sim::FaultKind::Silent, 0, "", ""},
      {sim::FaultKind::NoCarriageReturn, 0, "", "%0101RB902"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reply);
    sim::Fault f;
    f.kind = c.kind;
    f.count = c.count;
    f.text = c.text;
    sim_.setFault(f);
    FlushInQ(kPort);
    std::string got = Ask("0101RB9");
    EXPECT_EQ(got, c.reply);
    EXPECT_EQ(ReturnRS232Err(), got.empty() || got.back() != '\r' ? RS232_ERR_TIMEOUT : 0);
  }
  // A fault for a number of frames only, then the normal answer again.
  sim::Fault once;
  once.kind = sim::FaultKind::EmptyReply;
  once.times = 1;
  sim_.setFault(once);
  EXPECT_EQ(Ask("0101R04"), "%\r");
  EXPECT_EQ(Ask("0101R04"), "%0101R04OK\r");
}

TEST_F(SimulatorTest, DelayedReplyComesAfterTheDelay) {
  sim::Fault f;
  f.kind = sim::FaultKind::Delay;
  f.seconds = 0.3;
  sim_.setFault(f);
  SetComTime(kPort, 0.05);
  std::string frame = "$0101R04C0\r";
  ComWrt(kPort, frame.data(), static_cast<int>(frame.size()));
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), 0);  // nothing yet
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  SetComTime(kPort, 2.0);
  EXPECT_EQ(ReadUntilCr(), "%0101R04OK\r");
}

TEST_F(SimulatorTest, PacingAtALowBaudRateTakesTheWireTimeOfEveryByte) {
  // At 100 baud a byte takes 0.1 s: the 11-byte frame comes in for 1.1 s,
  // and only then does the reply start, one byte every 0.1 s.
  sim_.setPacing(true, 100);
  std::string frame = "$0101R04C0\r";
  ASSERT_EQ(ComWrt(kPort, frame.data(), static_cast<int>(frame.size())), 11);
  SetComTime(kPort, 0.5);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), 0);  // nothing before the frame's own wire time
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_TIMEOUT);
  SetComTime(kPort, 10.0);
  EXPECT_EQ(ReadUntilCr(), "%0101R04OK\r");
  // The controller's own rate again.
  sim_.setPacing(true);
  SetComTime(kPort, 2.0);
  EXPECT_EQ(Ask("0101R04"), "%0101R04OK\r");
}

TEST_F(SimulatorTest, HangUpMakesThePortReportADisconnection) {
  sim::Fault f;
  f.kind = sim::FaultKind::HangUp;
  sim_.setFault(f);
  std::string frame = "$0101R04C0\r";
  ASSERT_EQ(ComWrt(kPort, frame.data(), static_cast<int>(frame.size())), 11);
  char c;
  EXPECT_EQ(ComRd(kPort, &c, 1), RS232_ERR_DISCONNECTED);
  EXPECT_EQ(ReturnRS232Err(), RS232_ERR_DISCONNECTED);
  EXPECT_LT(ComWrt(kPort, frame.data(), 11), 0);
  EXPECT_FALSE(sim_.running());
}

// The plant on the protocol engine's own clock: the times are given, so the
// result does not depend on how fast the machine runs the test.
TEST(SimulatorPlant, PlantApproachesTheSetValueWithItsTimeConstant) {
  sim::ProtocolEngine engine;
  sim::PlantModel plant;
  plant.timeConstant = 0.2;
  plant.noise = 0;
  engine.setPlant(plant);
  engine.state().processValue = 20.0;
  engine.state().setValue = 120.0;
  const std::string frame = "$0101R05C1\r";
  auto ask = [&](double now) {
    const auto actions = engine.feed(frame.data(), frame.size(), now);
    return actions.empty() ? std::string() : actions[0].reply;
  };
  EXPECT_EQ(ask(5.0), "%0101R050020.0\r");  // starts the plant's clock
  std::string reply = ask(5.3);
  ASSERT_EQ(reply.size(), 15u);
  double pv = std::stod(reply.substr(8, 6));
  EXPECT_GT(pv, 60.0);
  EXPECT_LT(pv, 120.0);
  // 0.3 s is 1.5 time constants: 120 - 100 e^-1.5 = 97.69.
  EXPECT_EQ(reply, "%0101R050097.7\r");
}

TEST(SimulatorNoise, SameSeedSameReadings) {
  auto readings = [](uint32_t seed) {
    sim::ProtocolEngine e;
    sim::PlantModel p;
    p.noise = 0.5;
    p.seed = seed;
    e.setPlant(p);
    std::string all;
    std::string frame = "$0101R05C1\r";
    for (int i = 0; i < 5; ++i) all += e.feed(frame.data(), frame.size(), 0.0)[0].reply;
    return all;
  };
  EXPECT_EQ(readings(7), readings(7));
  EXPECT_NE(readings(7), readings(8));
}

TEST(SimulatorFaults, ParsesTheCommandLineNames) {
  sim::Fault f;
  ASSERT_TRUE(sim::ParseFault("stray:4", &f));
  EXPECT_EQ(f.kind, sim::FaultKind::StrayBytes);
  EXPECT_EQ(f.count, 4);
  ASSERT_TRUE(sim::ParseFault("delay:0.5", &f));
  EXPECT_DOUBLE_EQ(f.seconds, 0.5);
  ASSERT_TRUE(sim::ParseFault("odd:7X", &f));
  EXPECT_EQ(f.text, "7X");
  EXPECT_FALSE(sim::ParseFault("bogus", &f));
}

TEST(BuiltInSimulator, StartsOnceAndServesItsPath) {
  std::string path = StartBuiltInSimulator();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(StartBuiltInSimulator(), path);
  ASSERT_EQ(SetComPortDevice(9, path.c_str()), 0);
  ASSERT_EQ(OpenComConfig(9, "", 9600, 0, 8, 1, 512, 512), 0);
  SetComTime(9, 1.0);
  ComWrt(9, "$0101R04C0\r", 11);
  char reply[11] = {};
  EXPECT_EQ(ComRd(9, reply, 11), 11);
  EXPECT_EQ(std::string(reply, 11), "%0101R04OK\r");
  CloseCom(9);
  BuiltInSimulator().stop();
}

}  // namespace
