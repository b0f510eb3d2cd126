// The program's arguments on Windows come from the wide command line: main's
// argv holds the ANSI code page's copy, in which a folder or a name in Greek
// or Chinese is question marks. The test starts itself again with such an
// argument; the child writes what it was given, as UTF-8, to a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/system/platform.h"
#include "runtime/system/wide_text.h"
#include "support/temp_dir.h"

namespace {

const char kChildFile[] = "TR_COMMAND_LINE_CHILD_FILE";

TEST(CommandLine, ArgumentsArriveAsUtf8) {
  // In the child: the arguments after the program's own, one a line.
  if (const std::string file = rt::EnvironmentVariable(kChildFile); !file.empty()) {
    std::ofstream out(rt::PathFromUtf8(file), std::ios::binary);
    const std::vector<std::string> args = rt::CommandLineArguments(0, nullptr);
    for (size_t i = 1; i < args.size(); ++i) out << args[i] << '\n';
    return;
  }
  testing_support::TempDir dir("tr-args");
  const std::string file = rt::Utf8FromPath(dir.Path() / "args.txt");
  wchar_t self[MAX_PATH * 4];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
  std::wstring commandLine = std::wstring(L"\"") + self +
                             L"\" --gtest_filter=CommandLine.ArgumentsArriveAsUtf8 "
                             L"\"C:\\Pr\u00FCfstand \u03A9\u03BC\u03AD\u03B3\u03B1\\\u6D4B\u8BD5.csv\" --set=150\u00B0C";
  ASSERT_TRUE(SetEnvironmentVariableW(rt::Widen(kChildFile).c_str(), rt::Widen(file).c_str()));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(rt::Widen(kChildFile).c_str(), nullptr);
  ASSERT_TRUE(started) << GetLastError();
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
  std::ifstream in(rt::PathFromUtf8(file), std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(),
            "--gtest_filter=CommandLine.ArgumentsArriveAsUtf8\n"
            "C:\\Prüfstand Ωμέγα\\测试.csv\n"
            "--set=150°C\n");
}

}  // namespace
