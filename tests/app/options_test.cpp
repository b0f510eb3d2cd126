/*
 * Feeds made-up command lines to ParseProgramOptions and checks the status it returns, the text it
 * writes to its two streams and the values it leaves in the global programOptions. Parse builds
 * the argument vector and returns status and texts as a ParseResult. Status -1 lets the program go
 * on, 0 ends it normally and 64 reports an unusable option. programOptions is shared by the tests,
 * so each check on it directly follows the Parse it belongs to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "runtime/rs232/rs232.h"
#include "runtime/toolbox/com_ports.h"
#include "support/config_home.h"

namespace {

struct ParseResult {
  int status;
  std::string out, err;
};

// Writing leaves the position at the end of the stream, so without the rewind the loop would meet
// EOF at once and return an empty text.
std::string WholeStream(FILE *f) {
  std::string text;
  std::rewind(f);
  // c stays an int until EOF is ruled out; as a char, a byte 0xFF could pass for the end.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
  return text;
}

// argv points into program and the by-value copy args, so both must stay unchanged until the
// parser returns. The program name counts too: {"--port", "3"} gives an argc of 3.
ParseResult Parse(std::vector<std::string> args) {
  std::string program = "tr5120-programmer";
  std::vector<char *> argv{program.data()};
  for (auto &a : args) argv.push_back(a.data());
  // Temporary files rather than memory streams: Windows has no open_memstream.
  FILE *out = std::tmpfile();
  FILE *err = std::tmpfile();
  ParseResult r;
  r.status = ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = WholeStream(out);
  r.err = WholeStream(err);
  std::fclose(out);
  std::fclose(err);
  return r;
}

TEST(ProgramOptions, HelpAndVersionEndAtOnceWithoutADisplay) {
  ParseResult help = Parse({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--simulate"), std::string::npos);
  ParseResult version = Parse({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tr5120-programmer 1.06\n");
}

// Without a mode too: one status for every option that cannot be used.
TEST(ProgramOptions, MalformedOrUnknownOptionsEndWithStatusSixtyFourAndAMessage) {
  // In order: no mapping, a port that is no number, no "=", port 0, an empty device, an unknown
  // name.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--port"},
                                                                             {"--port", "x=/dev/ttyS0"},
                                                                             {"--port", "3"},
                                                                             {"--port", "0=/dev/pts/1"},
                                                                             {"--port=2="},
                                                                             {"--bogus"}}) {
    ParseResult r = Parse(args);
    EXPECT_EQ(r.status, 64) << args.back();
    EXPECT_FALSE(r.err.empty()) << args.back();
  }
}

TEST(ProgramOptions, SimulateAndPortMappingsLetTheProgramGoOn) {
  // Covers both spellings, the mapping as a separate argument and joined by "=".
  ParseResult r = Parse({"--simulate", "--port", "3=/dev/pts/7", "--port=12=/tmp/x"});
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(programOptions.simulate);
  EXPECT_TRUE(r.err.empty());
}

TEST(ProgramOptions, HelpSaysWhereTheSettingsAreKeptAndWhatTheyHold) {
  const std::string help = Parse({"--help"}).out;
  for (const char *text :
       {"$XDG_CONFIG_HOME/tr5120-programmer/settings.conf", "~/.config/tr5120-programmer/settings.conf",
        "[Settings]", "[Ports]", "/dev/serial/by-id", "for this run only", "hist.dat"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(ProgramOptions, ProfileModesTakeTheirFileAndOptions) {
  EXPECT_EQ(Parse({"--check", "a.json"}).status, -1);
  EXPECT_EQ(programOptions.mode, MODE_CHECK);
  EXPECT_EQ(programOptions.profileFile, "a.json");
  // Options stand on both sides of --run, so neither order nor the earlier --check may affect the
  // result.
  EXPECT_EQ(Parse({"--simulate", "--speed", "60", "--run", "b.json", "--fresh"}).status, -1);
  EXPECT_EQ(programOptions.mode, MODE_RUN);
  EXPECT_EQ(programOptions.profileFile, "b.json");
  EXPECT_TRUE(programOptions.fresh);
  EXPECT_EQ(programOptions.speed, 60);
  const std::string help = Parse({"--help"}).out;
  for (const char *text : {"--check FILE", "--run FILE", "--fresh", "--speed N", "[Profiles]", "WriteInterval",
                           "examples/anneal-450.json", "SIGUSR1", "65 for a profile file"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

// --port wins over the port table for the run, also when the table is read
// again (the Settings dialog does), and is never stored.
TEST(ProgramOptions, APortGivenOnTheCommandLineIsForThisRunOnly) {
  // The table must be in place before Parse; both entries name port 1, so the device returned
  // shows which one won.
  testing_support::ConfigHome config;
  config.WriteSettings("[Ports]\n1=/dev/ttyUSB9\n");  // the table moved COM1
  EXPECT_EQ(Parse({"--port", "1=/dev/pts/7"}).status, -1);
  EXPECT_EQ(ComPortDevice(1), "/dev/pts/7");
  RefreshComPorts();
  EXPECT_EQ(ComPortDevice(1), "/dev/pts/7");
  EXPECT_EQ(config.ReadSettings().find("/dev/pts/7"), std::string::npos);
}

}  // namespace
