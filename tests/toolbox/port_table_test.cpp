// The port table: COM numbers for serial adapters, kept by their stable
// names, and the labels the Settings dialog shows. Device lists are given to
// it; a folder of links stands in for /dev/serial/by-id.
#include "runtime/toolbox/port_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/rs232/rs232.h"
#include "runtime/toolbox/com_ports.h"
#include "support/config_home.h"

namespace fs = std::filesystem;
using testing_support::ConfigHome;

namespace {

// Checks how a table from COM numbers to device paths is built out of stored entries, how adapters
// that are found get their numbers in it, and how an entry becomes a label. The plain tests hand
// in tables and adapter lists directly. The fixture tests resolve real links in a private folder,
// and the last of them goes the whole way: settings file, RefreshComPorts, then the device and
// label queries, with overrides laid over the table and cleared again.
const std::string kFtdi = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX2-if00-port0";
const std::string kProlific = "/dev/serial/by-id/usb-Prolific_USB-Serial_Controller-if00-port0";

SerialAdapter Adapter(const std::string &node, const std::string &stable, const char *model = "") {
  SerialAdapter a;
  a.node = node;
  a.stablePath = stable;
  a.model = model;
  return a;
}

// Puts a table on one line for comparing. Port 5 with /dev/a gives "5=/dev/a ", and the blank
// after the last entry belongs to the result, so expected strings need it too.
std::string Shown(const PortTable &t) {
  std::string out;
  for (const auto &[port, path] : t) out += std::to_string(port) + "=" + path + " ";
  return out;
}

TEST(PortTable, StoredEntriesOverTheBuiltInPorts) {
  struct Case {
    const char *name;
    // Both halves are text, so that malformed numbers such as "+7" or "x" can be given.
    std::vector<std::pair<std::string, std::string>> entries;
    std::string table;
  };
  // Without any entries COM1 to COM4 are there already, each on the ttyS device numbered one
  // lower.
  const std::string builtIn = "1=/dev/ttyS0 2=/dev/ttyS1 3=/dev/ttyS2 4=/dev/ttyS3 ";
  const Case cases[] = {
      {"none", {}, builtIn},
      {"an adapter", {{"5", kFtdi}}, builtIn + "5=" + kFtdi + " "},
      {"a built-in port moved",
       {{"1", "/dev/ttyUSB0"}},
       "1=/dev/ttyUSB0 2=/dev/ttyS1 3=/dev/ttyS2 4=/dev/ttyS3 "},
      {"what is no number 1..255 or no absolute path is left out",
       {{"0", "/dev/a"},
        {"256", "/dev/b"},
        {"+7", "/dev/c"},
        {"x", "/dev/d"},
        {"8", "ttyS7"},
        {"9", ""},
        {"255", "/dev/e"}},
       builtIn + "255=/dev/e "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(PortTableFromEntries(c.entries)), c.table);
  }
}

TEST(PortTable, AdaptersKeepTheirNumberAndNewOnesTakeTheLowestFree) {
  struct Case {
    const char *name;
    PortTable before;
    std::vector<SerialAdapter> found;
    // The expected return value of NumberAdapters: true where an entry is added, false where the
    // adapter is already known or gets no number.
    bool changed;
    std::string after;
  };
  const PortTable builtIn = PortTableFromEntries({});
  PortTable withFtdi = builtIn;
  withFtdi[5] = kFtdi;
  // Numbers 5 and 7 are taken and 6 is free, so a new adapter has to get 6 and not 8.
  PortTable gap = withFtdi;
  gap[7] = kProlific;
  PortTable full;
  // Takes the whole range 1 to 255, which leaves no number to give out.
  for (int p = 1; p <= 255; ++p) full[p] = "/dev/x" + std::to_string(p);
  const std::string b = "1=/dev/ttyS0 2=/dev/ttyS1 3=/dev/ttyS2 4=/dev/ttyS3 ";
  const Case cases[] = {
      {"nothing found", builtIn, {}, false, b},
      {"a new adapter: COM5", builtIn, {Adapter("/dev/ttyUSB0", kFtdi)}, true, b + "5=" + kFtdi + " "},
      {"the same adapter in another socket keeps COM5",
       withFtdi,
       {Adapter("/dev/ttyUSB3", kFtdi)},
       false,
       b + "5=" + kFtdi + " "},
      {"a second adapter fills the gap below a kept one",
       gap,
       {Adapter("/dev/ttyUSB1", "/dev/ttyUSB1")},
       true,
       b + "5=" + kFtdi + " 6=/dev/ttyUSB1 7=" + kProlific + " "},
      {"an adapter without a stable name is known by its node",
       [&] {
         // 9 lies above the lowest free number, 5, so an adapter that was not recognised would
         // show up as an extra entry 5.
         PortTable t = builtIn;
         t[9] = "/dev/ttyACM0";
         return t;
       }(),
       {Adapter("/dev/ttyACM0", "/dev/ttyACM0")},
       false,
       b + "9=/dev/ttyACM0 "},
      {"all numbers taken: it goes without", full, {Adapter("/dev/ttyUSB0", kFtdi)}, false, Shown(full)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // NumberAdapters changes the table in place, so it works on a copy of the constant case.
    PortTable t = c.before;
    EXPECT_EQ(NumberAdapters(&t, c.found), c.changed);
    EXPECT_EQ(Shown(t), c.after);
  }
}

// A folder of links in the place of /dev/serial/by-id, and plain files in
// the place of the device nodes.
class ByIdFolderTest : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are computed from its root, and members are
  // initialised in the order they are declared.
  ConfigHome home_;
  fs::path dev_ = home_.Root() / "dev";
  fs::path byId_ = home_.Root() / "dev" / "serial" / "by-id";
  std::string link_ = (byId_ / "usb-FTDI_FT232R_USB_UART_A10KX2-if00-port0").string();
  // Creating by-id creates dev above it as well, which the node files need. No link exists yet; a
  // test makes it with PlugInto.
  void SetUp() override {
    fs::create_directories(byId_);
    for (const char *node : {"ttyUSB0", "ttyUSB1"}) std::ofstream(dev_ / node) << "";
  }
  // Points the one link at another node. The old link is removed first because create_symlink
  // fails on a name that exists; removing a missing one is no error, so the first call works too.
  // The target is relative to the link's own folder: from dev/serial/by-id, "../../ttyUSB0" is
  // dev/ttyUSB0.
  void PlugInto(const char *node) {
    fs::remove(link_);
    fs::create_symlink(std::string("../../") + node, link_);
  }
};

TEST_F(ByIdFolderTest, TheSameAdapterInAnotherSocketIsTheSameComNumber) {
  PlugInto("ttyUSB0");
  const std::string node0 = (dev_ / "ttyUSB0").string(), node1 = (dev_ / "ttyUSB1").string();
  EXPECT_EQ(StablePathOf(node0, byId_.string()), link_);
  EXPECT_EQ(StablePathOf(node1, byId_.string()), node1);  // no link leads there
  // A missing by-id folder is no failure; the node stands for itself.
  EXPECT_EQ(StablePathOf(node0, (home_.Root() / "none").string()), node0);

  PortTable table = PortTableFromEntries({});
  std::vector<SerialAdapter> found{Adapter(node0, StablePathOf(node0, byId_.string()), "FT232R USB UART")};
  ASSERT_TRUE(NumberAdapters(&table, found));
  // The table holds the link and not the node, which is why the later move to ttyUSB1 needs no
  // change in it.
  ASSERT_EQ(table[5], link_);
  EXPECT_EQ(ComPortLabel(5, table[5], "", found), "COM5  FT232R USB UART (ttyUSB0)");

  // Unplugged: the number stays, named after its link.
  fs::remove(dev_ / "ttyUSB0");
  EXPECT_EQ(ComPortLabel(5, table[5], "", {}), "COM5  FTDI FT232R USB UART A10KX2 (absent)");

  // Plugged into another socket: another node, the same link, the same number.
  PlugInto("ttyUSB1");
  found = {Adapter(node1, StablePathOf(node1, byId_.string()), "FT232R USB UART")};
  EXPECT_FALSE(NumberAdapters(&table, found));
  EXPECT_EQ(ComPortLabel(5, table[5], "", found), "COM5  FT232R USB UART (ttyUSB1)");
}

TEST(PortTable, LabelsSayWhatTheDeviceIs) {
  ConfigHome home;
  const fs::path there = home.Root() / "ttyX";
  // The file has to exist, or the labels for this path would end in "(absent)".
  std::ofstream(there) << "";
  struct Case {
    int port;
    std::string path, description, label;
  };
  // An existing device shows its path, with the description in front if there is one. An absent
  // by-id link is named after itself: "usb-" and the port ending go and underscores become blanks,
  // but the hyphen in "USB-Serial" stays.
  const Case cases[] = {
      {1, there.string(), "", "COM1  " + there.string()},
      {2, there.string(), "Simulated controller", "COM2  Simulated controller (" + there.string() + ")"},
      {3, "/dev/tr5120-nothing-here", "", "COM3  tr5120-nothing-here (absent)"},
      {12, "/dev/serial/by-id/usb-Prolific_USB-Serial_Controller-port0", "",
       "COM12  Prolific USB-Serial Controller (absent)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ComPortLabel(c.port, c.path, c.description, {}), c.label);
  }
  EXPECT_EQ(ComPortLabel(4, "/dev/null", "", {}), "COM4  null");
}

// The table kept in [Ports] reaches the serial layer; a port given for the
// run wins over it and is never stored.
TEST_F(ByIdFolderTest, TheStoredTableFeedsTheSerialLayerAndRunOnlyPortsWin) {
  PlugInto("ttyUSB0");
  home_.WriteSettings("[Settings]\nCOM=7\n[Ports]\n7=" + link_ + "\n");
  RefreshComPorts();
  EXPECT_EQ(ComPortDevice(7), link_);
  EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
  // (A machine with adapters plugged in offers those too.)
  std::map<int, std::string> labels;
  for (const auto &c : ListComPorts({16})) labels[c.port] = c.label;
  // rfind from position 0 tests the beginning only, because "(absent)" may follow on a machine
  // without this port.
  EXPECT_EQ(labels[1].rfind("COM1  ttyS0", 0), 0u) << labels[1];
  EXPECT_EQ(labels[7], "COM7  " + (dev_ / "ttyUSB0").string());
  // The file has no entry for COM16; it gets ttyS15, one lower, as COM1 gets ttyS0.
  EXPECT_EQ(labels[16].rfind("COM16  ttyS15", 0), 0u) << labels[16];

  const std::string simulator = (dev_ / "ttyUSB1").string();
  // COM7 has a stored entry and COM9 has none, so one override hides an entry and the other stands
  // alone.
  ASSERT_EQ(SetComPortOverride(7, simulator.c_str(), "Simulated controller"), 0);
  ASSERT_EQ(SetComPortOverride(9, "/dev/pts/78", nullptr), 0);
  RefreshComPorts();  // as when the Settings dialog opens
  EXPECT_EQ(ComPortDevice(7), simulator);
  EXPECT_EQ(ComPortDevice(9), "/dev/pts/78");
  labels.clear();
  for (const auto &c : ListComPorts({})) labels[c.port] = c.label;
  EXPECT_EQ(labels[7], "COM7  Simulated controller (" + simulator + ")");
  EXPECT_EQ(labels[9], "COM9  pts/78 (absent)");
  // Never stored.
  EXPECT_EQ(home_.ReadSettings().find("/dev/pts/"), std::string::npos);
  EXPECT_EQ(home_.ReadSettings().find(simulator), std::string::npos);
  // The stored line for COM7 has to outlive the refresh made while an override covered it.
  EXPECT_NE(home_.ReadSettings().find("7=" + link_ + "\n"), std::string::npos);

  ClearComPortOverrides();
  // No refresh is needed after clearing: COM7 is back on its stored link, and COM9, which has no
  // entry, on ttyS8.
  EXPECT_EQ(ComPortDevice(7), link_);
  EXPECT_EQ(ComPortDevice(9), "/dev/ttyS8");
  // An operator's change of the table is taken at the next refresh.
  home_.WriteSettings("[Ports]\n7=/dev/ttyS6\n");
  RefreshComPorts();
  EXPECT_EQ(ComPortDevice(7), "/dev/ttyS6");
}

}  // namespace
