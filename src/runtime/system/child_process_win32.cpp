/*
 * Starts a Windows program from one quoted command line, feeds it text through a pipe and reports
 * how it ended. StartProgram creates the pipe and the process on the caller's thread, then hands
 * the process handle, the pipe's write end and the callback to a detached thread that writes,
 * waits and closes both handles. A failure before that thread exists is reported on the caller's
 * thread.
 */
#include <windows.h>

#include <thread>

#include "runtime/system/child_process.h"
#include "runtime/system/wide_text.h"

namespace rt {

namespace {

// One argument as the C run-time's command-line parser reads it back
// unchanged: in quotes, a quote escaped, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring &arg) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote gives 1 * 2 + 1 = 3 backslashes and then the quote; before
    // other characters the count is unchanged.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Backslashes at the end stand before the closing quote, so they are doubled, or the last one
  // would escape it.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::string LastErrorText() {
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                 sizeof text, nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s;
}

}  // namespace

void StartProgram(const std::vector<std::string> &argv, const std::string &input,
                  std::function<void(const std::string &failure)> done) {
  if (argv.empty() || argv[0].empty()) {
    done("no program to start");
    return;
  }
  std::wstring commandLine;
  for (const std::string &a : argv) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += Quoted(Widen(a));
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    done("cannot start " + argv[0] + ": " + LastErrorText());
    return;
  }
  // A child that inherited the write end would keep its own input open and never see its end.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // No shell: CreateProcessW starts the program itself.
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  // Taken before CloseHandle, which may replace the thread's last error.
  const std::string why = started ? "" : LastErrorText();
  CloseHandle(readEnd);
  if (!started) {
    CloseHandle(writeEnd);
    done("cannot start " + argv[0] + ": " + why);
    return;
  }
  CloseHandle(process.hThread);
  std::thread([process = process.hProcess, writeEnd, input, done = std::move(done)] {
    DWORD written = 0;
    size_t at = 0;
    while (at < input.size() &&
           WriteFile(writeEnd, input.data() + at, static_cast<DWORD>(input.size() - at), &written, nullptr) &&
           written > 0)
      at += written;
    // This ends the program's input; it comes before the wait because a program that reads to the
    // end would otherwise never exit.
    CloseHandle(writeEnd);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    done(code == 0 ? "" : "exited with status " + std::to_string(code));
  }).detach();
}

}  // namespace rt
