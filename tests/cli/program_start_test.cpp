// What the executable loads. The command-line modes start without the window
// toolkit and the sound library: a script pays for neither at each call and
// needs no display. The desktop is a library found beside the executable
// only (never in the working folder or on a search path the environment
// sets); when it cannot be opened the desktop ends with one line naming it
// and the status of a build without a desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_program.h"
#include "support/build_paths.h"
#include "support/config_home.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ChildResult;
using testing_support::ScopedEnv;

// The files the dynamic loader opened, from its LD_DEBUG=files trace.
std::vector<std::string> LoadedFiles(const std::string &trace) {
  std::vector<std::string> files;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("file=");
    if (at == std::string::npos) continue;
    const size_t end = line.find_first_of(" \t[", at);
    files.push_back(line.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5));
  }
  return files;
}

TEST(ProgramStart, TheCommandLineLoadsNoToolkitOrSoundLibrary) {
#ifdef TR_QT_LINKED_IN
  GTEST_SKIP() << "this build links the Qt front end into the executable";
#endif
  testing_support::ConfigHome config;
  config.SeedCompleteStore();
  testing_support::TempDir work("tr-cli-start");
  const std::vector<std::vector<std::string>> runs = {
      {"--version"}, {"--help"}, {"--read", "--simulate"}, {"--set", "80", "--simulate"}};
  for (const auto &args : runs) {
    SCOPED_TRACE(args.front());
    ChildResult r;
    {
      ScopedEnv trace("LD_DEBUG", "files");
      r = ChildProgram::Run(args, work.Path());
    }
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> files = LoadedFiles(r.err);
    // The trace names at least the C++ library: an empty one proves nothing.
    ASSERT_FALSE(files.empty()) << r.err;
    for (const std::string &file : files) {
      EXPECT_EQ(file.find("libQt"), std::string::npos) << file;
      EXPECT_EQ(file.find("canberra"), std::string::npos) << file;
      EXPECT_EQ(file.find("tr5120-desktop"), std::string::npos) << file;
    }
  }
}

#ifdef TR_DESKTOP_MODULE_FILE
// A copy of the executable alone in a folder of its own; the working folder
// holds a real desktop library and the library search path points at it,
// neither of which may be taken.
TEST(ProgramStart, ADesktopLibraryThatCannotBeOpenedEndsTheDesktopWithOneLineAndTwo) {
  namespace fs = std::filesystem;
  testing_support::ConfigHome config;
  config.SeedCompleteStore();
  testing_support::TempDir bin("tr-lone-exe");
  testing_support::TempDir work("tr-cli-work");
  const fs::path exe = fs::path(bin.Path()) / "tr5120-programmer";
  const fs::path library = fs::path(bin.Path()) / TR_DESKTOP_MODULE_FILE;
  fs::copy_file(fs::path(testing_support::RuntimeDir()) / "tr5120-programmer", exe);
  fs::copy_file(fs::path(testing_support::RuntimeDir()) / TR_DESKTOP_MODULE_FILE,
                fs::path(work.Path()) / TR_DESKTOP_MODULE_FILE);
  ScopedEnv searchPath("LD_LIBRARY_PATH", work.Path().c_str());

  struct Case {
    const char *name;
    const char *put;  // what lies beside the executable: nothing, these bytes, or this library
    bool isFile;
    const char *reason;  // part of the loader's text
  } cases[] = {
      {"missing", nullptr, false, "No such file"},
      {"not a library", "not a library\n", false, ""},
      {"no entry", TR_NO_ENTRY_LIBRARY, true, "tr5120_desktop_main"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(library);
    if (c.put && c.isFile) fs::copy_file(c.put, library);
    if (c.put && !c.isFile) testing_support::WriteFile(library, c.put);
    const ChildResult r = ChildProgram::Run({"--simulate"}, work.Path(), exe.string());
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("tr5120-programmer: the desktop cannot start: " + library.string() + ": ", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.out, "");
  }
}
#endif

}  // namespace
