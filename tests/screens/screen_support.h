// The program's main panel drawn by the Qt front end, for tests that keep a
// picture of a screen under artefacts/ for a person to look at. One
// QApplication serves every test of the process (Qt allows one).
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "runtime/qt/qt_frontend.h"
#include "support/build_paths.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/offscreen_screen.h"

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tr_tests_screens";
    static char *argv[] = {name, nullptr};
    testing_support::UseOffscreenScreen(1920, 1200);
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    testing_support::ResetProgramState();
    RegisterProgramCallbacks();
    fe_.install();
    appContext.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(appContext.mainPanel, 0);
  }
  void TearDown() override {
    fe_.uninstall();
    testing_support::ResetProgramState();
  }
  // Keeps the picture as artefacts/<name>; false when it cannot be written.
  static bool KeepPicture(const QImage &image, const char *name) {
    const QString dir = QString::fromStdString(testing_support::RuntimeDir()) + QStringLiteral("/../artefacts");
    QDir().mkpath(dir);
    return image.save(dir + "/" + name);
  }

  testing_support::ConfigHome config_;  // nothing here may touch the real one
  qtfe::QtFrontEnd fe_;
};
