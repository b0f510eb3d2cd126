// The COM ports an operator can choose, by number and by name. On POSIX the
// numbers come from the port table (port_table.h) kept in settings.conf; the
// serial layer (rs232.h) is told which device each number opens.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

struct ComPortChoice {
  int port = 0;
  std::string label;     // "COM5  FT232R USB UART (ttyUSB0)"
  bool present = false;  // its device is there now
};

// The ports the operator can use now lead; those whose device is away follow
// (an adapter may be plugged in later). Each group stays in ascending order.
inline void PutPresentPortsFirst(std::vector<ComPortChoice> *choices) {
  std::stable_partition(choices->begin(), choices->end(), [](const ComPortChoice &c) { return c.present; });
}

// Looks for serial adapters, gives each new one a COM number, stores the
// table when it changed, and tells the serial layer the device of every
// number (numbers given for this run keep theirs). Called at start-up and
// whenever the Settings dialog opens. 0, or the errno of a failed store (the
// numbers still hold for this run).
int RefreshComPorts();

// The numbers to offer: every number of the table, every number given for
// this run, and those of alsoOffer, each with its label and whether its
// device is there now: the present ones first, then the absent ones, each
// group ascending.
std::vector<ComPortChoice> ListComPorts(const std::vector<int> &alsoOffer);

// A device for this run only (--port N=PATH, the built-in simulator): it wins
// over the table and is never stored. description may be null. 0, or the
// serial layer's error for an invalid port number.
int SetComPortOverride(int port, const char *path, const char *description);
void ClearComPortOverrides();
