// Reading the controller's operating parameters and identity.
#pragma once

// Number of the four parameters (SV, PV, decimal point, unit) obtained: 4 is success.
int AcquireControllerParameters();
void QueryControllerIdentity();
