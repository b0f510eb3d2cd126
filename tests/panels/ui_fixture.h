// Every test starts from a fresh model on the headless front end, with the
// resource files of the build.
#pragma once

#include <gtest/gtest.h>

#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUserInterface();
    headless::Install();
    SetResourceDir(TR_RUNTIME_DIR);
  }
  void TearDown() override {
    headless::Uninstall();
    ResetUserInterface();
  }
};
