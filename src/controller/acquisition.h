// Reading the controller's operating parameters and identity.
#pragma once

#include "controller/reading.h"

// One poll: the four parameters (SV, PV, decimal point, unit) in that order.
// Returns how many were obtained: 4 is success, and *reading (when given)
// then holds them, with the time the poll ended (reading->run is the
// caller's to set). The decimal point and the unit take effect as they
// arrive (the panel is restyled once per actual change); the set and the
// process value go nowhere but into the reading: what shows them is the
// reading's consumers'. A write that fails ends the poll at once; so does a
// first read that hears nothing at all (a silent line would only cost a
// time-out per parameter more); a single reply missing later keeps the
// other reads.
int AcquireControllerParameters(Reading *reading = nullptr);

// The controller's identity texts as they arrived: a short reply leaves its
// carriage return and 0xFF fill in the text, as the banner shows it.
struct ControllerIdentity {
  char type[8] = "";    // 7 characters
  char status[8] = "";  // 2 characters; shown, never stored in appContext
  char detail[8] = "";  // 6 characters
};

// Reads type, status and type detail, in that order, and stores type and
// detail in appContext. Stops at the first read that fails; returns how many
// of the three arrived (3 is all). With showBanner, type and status are shown
// in the status banner for 2 s between the status and the detail read, so
// that an operator can read them; a caller with no one watching (the command
// line) reads the same without that wait.
int ReadControllerIdentity(ControllerIdentity *identity, bool showBanner);
// The desktop's identity query: ReadControllerIdentity with the banner.
void QueryControllerIdentity();
