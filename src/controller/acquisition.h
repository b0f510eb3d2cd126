// Reading the controller's operating parameters and identity.
#pragma once

// Number of the four parameters (SV, PV, decimal point, unit) obtained: 4 is
// success. *unitAsked (when given) tells whether the unit command was written,
// that is, whether no write failed on the way: the chart's range follows then,
// whatever the replies held.
int AcquireControllerParameters(bool *unitAsked = nullptr);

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
