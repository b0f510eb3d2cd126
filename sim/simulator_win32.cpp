// The simulator's line on Windows: none. Windows has no pseudo-terminals, so
// the simulated controller cannot make a line of its own there; the tests
// reach the Linux simulator (tr5120-sim) through a COM port that Wine maps
// to its pseudo-terminal, and the protocol engine itself is the same.
#include "sim/simulator.h"

namespace sim {

std::string Simulator::start() { return ""; }

bool Simulator::startOnDevice(const std::string &) { return false; }

void Simulator::stop() { running_ = false; }

void Simulator::closeLine() {}

bool Simulator::running() const { return false; }

bool Simulator::writeAll(const std::string &) { return false; }

void Simulator::run() {}

bool Simulator::lineSettings(LineSettings *) const { return false; }

}  // namespace sim
