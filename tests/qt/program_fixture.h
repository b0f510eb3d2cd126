// The program's own procedures and callbacks over the Qt front end, as the
// desktop executable runs them. HOME and XDG_CONFIG_HOME point at a temporary
// folder (nothing of the real home is read or written), and so does the
// current directory, where hist.dat lives.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "launchexe.h"
#include "qt/qt_test_support.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_frontend.h"
#include "runtime/panels/userint.h"

namespace qttest {

class QtProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(home_.isValid() && work_.isValid());
    SaveAndSet("HOME", home_.path().toStdString());
    SaveAndSet("XDG_CONFIG_HOME", (home_.path() + "/config").toStdString());
    oldDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work_.path()));
    ResetUserInterface();
    ClearCallbackRegistry();
    ResetAppContext();
    ResetHistoryState();
    ResetHistoryViewerState();
    SetResourceDir(TR_RUNTIME_DIR);
    RegisterProgramCallbacks();
    fe_ = std::make_unique<qtfe::QtFrontEnd>();
    fe_->install();
  }

  void TearDown() override {
    fe_->uninstall();
    ResetUserInterface();
    ClearCallbackRegistry();
    ResetHistoryState();
    fe_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(oldDir_);
    for (auto &[name, value] : savedEnv_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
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

  void SaveAndSet(const std::string &name, const std::string &value) {
    const char *old = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::unique_ptr<qtfe::QtFrontEnd> fe_;
  QTemporaryDir home_, work_;
  QString oldDir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace qttest
