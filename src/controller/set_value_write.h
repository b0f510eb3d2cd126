// The one way a set value reaches the controller: the value becomes
// appContext.setValue (which the frame carries, in °C with one decimal) and
// its write and reply run as one transaction, as GO writes it. --set and a
// profile run write through here.
#pragma once

// 1 when the controller acknowledged the frame, else 0 (the serial error has
// been reported as every failed transaction reports it).
int WriteControllerSetValue(float celsius);
