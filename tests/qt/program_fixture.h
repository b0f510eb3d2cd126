// The program's own procedures and callbacks over the Qt front end, as the
// desktop executable runs them. HOME and XDG_CONFIG_HOME point at a temporary
// folder (nothing of the real home is read or written), and so does the
// current directory, where hist.dat lives.
#pragma once

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qt/qt_test_support.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_frontend.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace qttest {

class QtProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    testing_support::ResetProgramState();
    RegisterProgramCallbacks();
    fe_ = std::make_unique<qtfe::QtFrontEnd>();
    fe_->install();
  }

  void TearDown() override {
    fe_->uninstall();
    testing_support::ResetProgramState();
    fe_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Loads a panel of the program and shows it, with its handle in appContext.
  int LoadMainPanel() {
    appContext.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    appContext.menuBar = GetPanelMenuBar(appContext.mainPanel);
    DisplayPanel(appContext.mainPanel);
    return appContext.mainPanel;
  }
  int LoadHistoryPanel() {
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    DisplayPanel(appContext.historyPanel);
    return appContext.historyPanel;
  }

  template <class W>
  W *Widget(int panel, int control) {
    fe_->flushRedraws();
    qtfe::PanelWindow *w = fe_->window(panel);
    if (!w || !w->control(control)) return nullptr;
    return qobject_cast<W *>(w->control(control)->widget());
  }

  // Set for the life of the test.
  void SaveAndSet(const std::string &name, const std::string &value) {
    savedEnv_.push_back(std::make_unique<testing_support::ScopedEnv>(name.c_str(), value.c_str()));
  }

  std::unique_ptr<qtfe::QtFrontEnd> fe_;
  testing_support::ConfigHome config_;
  testing_support::TempDir work_{"tr-qt-work"};
  testing_support::WorkIn workIn_{work_.Path()};
  std::vector<std::unique_ptr<testing_support::ScopedEnv>> savedEnv_;
};

}  // namespace qttest
