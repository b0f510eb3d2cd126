// Every test starts from a fresh model on the headless front end, with the
// resource files of the build.
#pragma once

#include <gtest/gtest.h>

#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "support/fresh_ui.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetRunTime();
    headless::Install();
  }
  void TearDown() override {
    headless::Uninstall();
    testing_support::ResetRunTime();
  }
};
