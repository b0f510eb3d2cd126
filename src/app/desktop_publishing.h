// The desktop as an MQTT station: with [MQTT] Broker set it publishes each
// reading, its state ("online" while it runs, "monitoring" while monitoring
// runs, "offline" at its end or, as the broker's last will, when it dies),
// and the status line tells whether the broker is connected.
#pragma once

#include "controller/reading.h"

// At start-up, once the main panel shows: nothing without [MQTT] Broker;
// settings that cannot be used give one WARNING (logged) and no publishing,
// and the program goes on as without a broker.
void StartDesktopPublishing();
// At exit, after monitoring stopped: "offline", then goodbye.
void StopDesktopPublishing();
// The reading consumer: a reading of no run or of the running one.
void PublishDesktopReading(const Reading &reading);
// The main timer: the published state follows monitoring.
void FollowPublishedState();
