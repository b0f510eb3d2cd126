// Paths on Windows reach the system as UTF-16: a folder whose name the ANSI
// code page cannot hold (a user "Ωμέγα", an installation under a Chinese
// name) works like any other for the panel resources, the configuration
// folder under %APPDATA% and printing to a file. Main's argv and getenv give
// the ANSI copies of such names, which is why the run-time layer never uses
// them there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "history.h"
#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "runtime/system/platform.h"
#include "runtime/toolbox/config_files.h"
#include "support/build_paths.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

// Greek, Chinese and a German umlaut: no single ANSI code page holds them.
const wchar_t kWideName[] = L"Prüfstand \u03A9\u03BC\u03AD\u03B3\u03B1 \u6D4B\u8BD5";
const char kUtf8Name[] = "Prüfstand Ωμέγα 测试";

class WidePaths : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    folder_ = root_.Path() / kWideName;
    std::filesystem::create_directory(folder_);
  }
  // The folder's name as the program holds it: UTF-8.
  std::string Utf8Folder() const { return rt::Utf8FromPath(folder_); }

  testing_support::TempDir root_{"tr-wide"};
  std::filesystem::path folder_;
};

TEST_F(WidePaths, NamesGoBetweenUtf8AndTheSystemsUtf16Unchanged) {
  EXPECT_EQ(rt::Utf8FromPath(std::filesystem::path(kWideName)), kUtf8Name);
  EXPECT_EQ(rt::PathFromUtf8(kUtf8Name).wstring(), kWideName);
  EXPECT_NE(Utf8Folder().find(kUtf8Name), std::string::npos);
}

TEST_F(WidePaths, PanelsLoadFromAFolderOfAnyName) {
  for (const char *file : {"launchexe.uir", "history.uir"})
    std::filesystem::copy_file(rt::PathFromUtf8(testing_support::RuntimeDir()) / file, folder_ / file);
  RegisterProgramCallbacks();
  // By full path, and from the folder set as the resource folder (as the
  // executable's own folder is used: an installation under that name).
  const int main = LoadPanel(0, (Utf8Folder() + "\\launchexe.uir").c_str(), MAINPANEL);
  EXPECT_GT(main, 0) << GetUILErrorString(main);
  SetResourceDir(Utf8Folder());
  const int history = LoadPanel(0, "history.uir", HISTPANEL);
  EXPECT_GT(history, 0) << GetUILErrorString(history);
  SetResourceDir("");
}

TEST_F(WidePaths, TheConfigurationFolderFollowsAnAppDataOfAnyName) {
  const std::wstring oldAppData = _wgetenv(L"APPDATA") ? _wgetenv(L"APPDATA") : L"";
  ASSERT_EQ(_wputenv_s(L"APPDATA", folder_.wstring().c_str()), 0);
  const std::string expected = Utf8Folder() + "\\Varnell\\TR5120 Programmer";
  EXPECT_EQ(ConfigFolderPath(), expected);
  EXPECT_EQ(MakeConfigFolder(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / L"Varnell" / L"TR5120 Programmer"));
  _wputenv_s(L"APPDATA", oldAppData.c_str());
}

TEST_F(WidePaths, PrintingToAFileReadsAndWritesNamesOfAnyName) {
  std::ofstream(folder_ / L"hist.tmp", std::ios::binary) << "7/3 09:05 DONE: Monitoring started\r\n";
  const std::string from = Utf8Folder() + "\\hist.tmp";
  const std::string to = Utf8Folder() + "\\printed " + kUtf8Name + ".txt";
  EXPECT_EQ(PrintTextFile(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(testing_support::ReadFile(rt::PathFromUtf8(to)), "7/3 09:05 DONE: Monitoring started\r\n");
}

}  // namespace
