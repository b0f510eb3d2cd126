#include "runtime/console/console.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "runtime/panels/drawless_frontend.h"
#include "runtime/panels/model_access.h"
#include "runtime/system/clock.h"
#include "runtime/system/text.h"
#include "runtime/system/utility.h"

namespace console {
namespace {

class Console : public ui::DrawlessFrontEnd {
 public:
  int run() override {
    while (!ui::QuitRequested()) {
      if (ui::RunPosted() > 0) continue;
      const double now = rt::CurrentClock().now();
      if (ui::DispatchDue(now) > 0) continue;
      // Sleep until the next timer or idle event, or until something is
      // posted (a worker's end, a popup from another thread, a signal), and
      // not a moment longer or shorter: no polling.
      sleepUntilWoken(ui::NextDueTime() - now);
    }
    return ui::QuitCode();
  }
  void processEvents() override {
    ui::RunPosted();
    ui::DispatchDue(rt::CurrentClock().now());
  }

  ui::PopupResult showPopup(const ui::PopupRequest &request) override {
    Tell(request);
    return ui::CancelAnswer(request);
  }
  void showPopupAsync(const ui::PopupRequest &request,
                      std::function<void(const ui::PopupResult &)> done) override {
    Tell(request);
    done(ui::CancelAnswer(request));
  }
  // Every popup is answered as it is asked for: none is ever open.
  void cancelPopups(bool) override {}

  int printTextFile(const std::string &, std::string *errorText) override {
    if (errorText) *errorText = "Printing needs the desktop.";
    return UIE_PRINT_NO_PRINTER;
  }
  void Tell(const ui::PopupRequest &request) {
    PopupSink sink;
    {
      std::lock_guard<std::mutex> lock(sinkMutex_);
      sink = sink_;
    }
    if (sink) {
      sink(request);
      return;
    }
    const std::string line = PopupLine(request) + "\n";
    std::fputs(line.c_str(), stderr);
  }

  std::mutex sinkMutex_;
  PopupSink sink_;
};

Console &C() {
  static Console c;
  return c;
}

}  // namespace

void Install(PopupSink sink) {
  Console &c = C();
  {
    std::lock_guard<std::mutex> lock(c.sinkMutex_);
    c.sink_ = std::move(sink);
  }
  rt::SetClock(nullptr);
  ui::InstallFrontEnd(&c);
}

void Uninstall() {
  Console &c = C();
  ui::InstallFrontEnd(nullptr);
  std::lock_guard<std::mutex> lock(c.sinkMutex_);
  c.sink_ = nullptr;
}

std::string PopupLine(const ui::PopupRequest &request) {
  std::string text = request.message;
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return request.title.empty() ? text : request.title + ": " + text;
}

}  // namespace console
