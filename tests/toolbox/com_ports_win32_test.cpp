// The COM ports an operator may choose on Windows: those the system lists,
// those given for this run, and those asked for, each with its label.
#include <windows.h>

#include "runtime/toolbox/com_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/rs232/rs232.h"
#include "support/private_registry.h"

namespace {

TEST(ComPortsWin32, PresentGivenAndOfferedPortsAreListedWithTheirLabels) {
  testing_support::PrivateRegistry registry;
  ASSERT_TRUE(registry.Ready());
  registry.SetString(HKEY_LOCAL_MACHINE, "\\Device\\VCP0", "COM3", L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  registry.SetString(HKEY_LOCAL_MACHINE, "\\Device\\Odd", "LPT1", L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  EXPECT_EQ(RefreshComPorts(), 0);
  ASSERT_EQ(SetComPortOverride(5, "\\\\.\\COM9", "Simulated controller"), 0);
  const auto list = ListComPorts({7, 0, 300});
  std::vector<std::string> labels;
  for (const auto &c : list) labels.push_back(std::to_string(c.port) + ": " + c.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"3: COM3  \\Device\\VCP0", "5: COM5  Simulated controller",
                                              "7: COM7  (absent)"}));
  // A port given for the run opens its device; without it, its own COM device.
  EXPECT_EQ(ComPortDevice(5), "\\\\.\\COM9");
  ClearComPortOverrides();
  EXPECT_EQ(ComPortDevice(5), "\\\\.\\COM5");
}

}  // namespace
