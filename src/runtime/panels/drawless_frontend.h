// What every front end that draws nothing does alike (the headless one of
// the tests, the console of the command-line modes): no pictures, redraws
// that only take the changes, text sizes estimated from the text.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "runtime/panels/frontend.h"

namespace ui {

class DrawlessFrontEnd : public FrontEnd {
 public:
  // Nothing is drawn, so there is no picture to give: UIE_NO_PICTURES.
  int saveControlImage(int panel, int control, const std::string &path, std::string *errorText) override;
  // There is no desktop to show it on: the folder is noted (the last one,
  // LastFolderOpened) and the call succeeds, as it would with nobody looking.
  int openFolder(const std::string &folder, std::string *errorText) override;
  // Taking the changed set keeps it from growing.
  void flushRedraws() override;
  void measureText(const std::string &text, const std::string &font, int *height, int *width) override;
  // Something was posted, scheduled or asked to quit: the loop's sleep ends.
  void wake() final;
  void quit(int) final { wake(); }

 protected:
  // The loop's sleep: until woken, or `seconds` have passed (infinity: only
  // until woken). A wake-up that came before the sleep ends it at once.
  void sleepUntilWoken(double seconds);

 private:
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
};

// The folder the last openFolder of a drawless front end was given ("" none).
std::string LastFolderOpened();

}  // namespace ui
