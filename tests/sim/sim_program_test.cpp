// The tr5120-sim program: its first output line is the port to open, it
// answers there, and commands on its standard input switch faults while it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/rs232/rs232.h"
#include "support/build_paths.h"

namespace {

// Runs tr5120-sim as a child process with pipes on its standard input and output, while the tests
// talk to it as a serial client through the port it prints. Line reads the child's output, Send
// feeds it commands, and Ask exchanges frames over the port. Finish comes last and once: it ends
// the child and returns the raw wait status, which needs the WIFEXITED macros.
struct Program {
  pid_t pid = -1;
  int in = -1;  // its standard input
  FILE *out = nullptr;
  explicit Program(const std::string &args) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      std::string cmd = testing_support::RuntimeDir() + "/tr5120-sim " + args;
      // The shell splits the arguments and handles redirections; exec then replaces it, so pid is
      // the simulator's own and the signal and exit status are not the shell's.
      execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, Line would block instead of seeing end of file after
    // the child exits.
    close(fromChild[1]);
    in = toChild[1];
    out = fdopen(fromChild[0], "r");
  }
  std::string Line() {
    char buf[256] = {};
    if (!out || !std::fgets(buf, sizeof buf, out)) return "";
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Send(const std::string &line) { (void)!write(in, line.data(), line.size()); }
  int Finish() {
    if (in >= 0) close(in);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) std::fclose(out);
    return status;
  }
};

std::string Ask(int port, const std::string &frame) {
  ComWrt(port, frame.data(), static_cast<int>(frame.size()));
  std::string got;
  char c;
  // A time-out or error ends the loop too, so the result may be partial or empty.
  while (ComRd(port, &c, 1) == 1) {
    got += c;
    if (c == '\r') break;
  }
  return got;
}

TEST(SimProgram, ServesThePortItPrintsFirstAndTakesCommands) {
  Program p("--sv 87.5 --fahrenheit --type TR5120B");
  std::string path = p.Line();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  ASSERT_EQ(SetComPortDevice(2, path.c_str()), 0);
  ASSERT_EQ(OpenComConfig(2, "", 9600, 0, 8, 1, 512, 512), 0);
  SetComTime(2, 2.0);
  // The echo 0101R09 is followed by the set value padded to six characters: 87.5 becomes 0087.5.
  EXPECT_EQ(Ask(2, "$0101R09C5\r"), "%0101R090087.5\r");
  EXPECT_EQ(Ask(2, "$0101RB9E3\r"), "%0101RB901\r");
  EXPECT_EQ(Ask(2, "$0101R01B7\r"), "%0101R01TR5120B\r");
  p.Send("fault empty\nstate\n");
  // Waiting for this line ensures the fault is in force before the next request.
  EXPECT_EQ(p.Line().rfind("SV 87.5", 0), 0u);  // the state line follows the fault switch
  EXPECT_EQ(Ask(2, "$0101R09C5\r"), "%\r");
  CloseCom(2);
  SetComPortDevice(2, nullptr);
  int status = p.Finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SimProgram, BadArgumentsExitWithTwo) {
  for (const char *args : {"--bogus", "--fault nonsense", "--sv", "--baud 0", "--baud"}) {
    Program p(std::string(args) + " 2>/dev/null");
    EXPECT_EQ(p.Line(), "") << args;
    int status = p.Finish();
    EXPECT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

}  // namespace
