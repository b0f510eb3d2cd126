#include "runtime/qt/session_end.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/panels/model_access.h"

namespace qtfe {
namespace {

// The window of the innermost loop; only the user-interface thread, which
// owns the windows and runs their procedure, reads and writes it.
HWND g_active = nullptr;

void EndForTheSession() {
  const bool insideCallback = ui::InsideCallback();
  ui::EndTaskNow();
  if (!insideCallback) return;  // the loop ends when this message returns
  std::fflush(nullptr);
  std::_Exit(0);
}

LRESULT CALLBACK SessionWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // wParam FALSE: the end was called off (another program refused).
      if (wParam && hwnd == g_active) EndForTheSession();
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

ATOM RegisterSessionWindowClass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SessionWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kSessionWindowClass;
  return RegisterClassExW(&wc);
}

}  // namespace

SessionEndWatch::SessionEndWatch() {
  static const ATOM windowClass = RegisterSessionWindowClass();
  if (!windowClass) return;
  // A top-level window (a message-only one is not told of the session's
  // end), never shown, kept off the task bar.
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kSessionWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return;
  window_ = hwnd;
  outer_ = g_active;
  g_active = hwnd;
}

SessionEndWatch::~SessionEndWatch() {
  if (!window_) return;
  g_active = static_cast<HWND>(outer_);
  DestroyWindow(static_cast<HWND>(window_));
}

}  // namespace qtfe
