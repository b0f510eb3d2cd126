// The messages a station publishes, as text: pure functions of what they
// tell, so that the publisher's thread only sends them. Numbers are JSON's,
// with a point whatever the locale.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "controller/reading.h"
#include "profiles/profile_engine.h"
#include "runtime/system/local_time.h"  // IsoLocalTimeMillis: the time of a message


// <prefix>/reading: {"time":...,"sv":150.0,"pv":87.5,"unit":"C","decimals":1,
// "status":"monitoring"}; sv and pv in the display unit, rounded to its
// precision. status: "monitoring" for a poll of a monitoring run, "read" for
// one outside it (the start-up query, GO while offline).
std::string ReadingMessage(const Reading &reading);

// <prefix>/profile: where a profile run stands: {"name":...,"state":"running",
// "segment":2,"segments":5,"cycle":1,"cycles":1,"target":150.0,"unit":"C",
// "segment_left_s":...,"total_left_s":...} (segment and cycle count from 1;
// total_left_s null for a run that cycles until stopped).
std::string ProfileMessage(const std::string &name, const ProfileStatus &status, unsigned char celsius,
                           int oneDecimal);

// Home Assistant's discovery configs (topic, retained payload) for the
// station's PV and SV sensors and its state, in the unit its readings have.
std::vector<std::pair<std::string, std::string>> DiscoveryMessages(const std::string &topicPrefix,
                                                                   const std::string &stationName,
                                                                   unsigned char celsius);
