// Reading the controller's operating parameters and identity.
#pragma once

// Number of the four parameters (SV, PV, decimal point, unit) obtained: 4 is
// success. *unitAsked (when given) tells whether the unit command was written,
// that is, whether no write failed on the way: the chart's range follows then,
// whatever the replies held.
int AcquireControllerParameters(bool *unitAsked = nullptr);
void QueryControllerIdentity();
