// The port table of a POSIX machine: which device each COM number opens.
// COM1..COM4 are the built-in ports /dev/ttyS0..3 unless the table says
// otherwise; every serial adapter found gets a number of its own, kept by the
// adapter's stable name (/dev/serial/by-id/...), so that it comes back as the
// same COM number after a restart or in another USB socket. The table lives in
// the group [Ports] of settings.conf ("5=/dev/serial/by-id/usb-...").
// The pieces here work on the lists they are given; com_ports_posix.cpp
// finds the adapters and keeps the table.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// Where udev keeps the stable names of serial adapters.
#define SERIAL_BY_ID_FOLDER "/dev/serial/by-id"

struct SerialAdapter {
  std::string node;        // /dev/ttyUSB0
  std::string stablePath;  // /dev/serial/by-id/usb-..., or node when it has none
  std::string vendor, model, serial;
};

// COM number -> device path.
using PortTable = std::map<int, std::string>;

// The default device of a COM number: /dev/ttyS<n-1>.
std::string DefaultComDevice(int port);

// The table from the entries of [Ports]: the built-in ports, then every
// entry whose name is a number 1..255 and whose value an absolute path
// (anything else is left in the file and out of the table).
PortTable PortTableFromEntries(const std::vector<std::pair<std::string, std::string>> &entries);

// Gives every adapter that has no number yet the lowest free one: an adapter
// keeps the number whose path is its stable path or its node. Returns true
// when the table changed. With all 255 numbers taken an adapter goes without.
bool NumberAdapters(PortTable *table, const std::vector<SerialAdapter> &found);

// The link in `byIdFolder` that leads to `node`, or node itself when none does.
std::string StablePathOf(const std::string &node, const std::string &byIdFolder);

// What an operator reads beside "COMn" for a device path:
//   "FT232R USB UART (ttyUSB0)"        an adapter found now (its model and node)
//   "Simulated controller (pts/3)"     a device given for this run, with a description
//   "ttyS0"                            any other device that exists
//   "FTDI FT232R USB UART A10KX2 (absent)"  a device that is not there now
std::string DescribeDevice(const std::string &path, const std::string &description,
                           const std::vector<SerialAdapter> &found);

// The label of a COM number in the Settings dialog: "COM5  " + DescribeDevice.
std::string ComPortLabel(int port, const std::string &path, const std::string &description,
                         const std::vector<SerialAdapter> &found);
