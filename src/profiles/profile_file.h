// The profile file: JSON text, read and written here and nowhere else.
//
//   { "format": "tr5120-profile", "version": 1, "name": "Anneal 450", "unit": "C",
//     "start": "pv", "holdback": { "band": 5.0, "on": "soak" }, "cycles": 1,
//     "recovery": { "policy": "ramp-back", "max_outage_s": 3600 },
//     "segments": [ { "type": "ramp-rate", "target": 150.0, "rate_per_min": 5.0 },
//                   { "type": "soak", "duration_s": 1800, "note": "open the vent" } ],
//     "end": { "action": "hold" } }
//
// A file that breaks a rule is refused with the JSON path of the first fault
// and the reason ("segments[2].rate_per_min: must be > 0"). Keys this
// program does not know are kept and written back on save, so a file made by
// a newer tool or annotated by hand loses nothing. Numbers are read and
// written with a point whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "profiles/profile.h"

#define PROFILE_FORMAT_NAME "tr5120-profile"
#define PROFILE_FORMAT_VERSION 1

// A profile file is text a person writes: anything larger is not one.
constexpr size_t PROFILE_FILE_MAX_SIZE = 4u << 20;
// Spans of time (durations, the longest outage) and cycles beyond these are
// typing errors, not profiles; they also keep every sum of times exact.
constexpr double PROFILE_MAX_SECONDS = 31536000;  // a year
constexpr int PROFILE_MAX_CYCLES = 1000000;

// Reads a profile from the file's text. True, or false and the path and
// reason of the first fault in *error ("unit: must be \"C\" or \"F\"").
bool ParseProfile(std::string_view text, Profile *profile, std::string *error);

// Reads the file (at most PROFILE_FILE_MAX_SIZE bytes). True, or false and
// the reason in *error. *content (when given) receives the bytes read, for
// the journal's hash.
bool LoadProfileFile(const std::string &path, Profile *profile, std::string *error,
                     std::string *content = nullptr);

// The rules a profile keeps beyond its JSON shape: every temperature the
// program would write inside the controller's set-value range in the
// profile's unit, the numbers in their ranges. The same check a loaded file
// passes; for a profile built or edited in the program. "" or the fault.
std::string CheckProfile(const Profile &profile);

// The file's text for a profile, unknown keys included, ending in a line feed.
std::string ProfileText(const Profile &profile);
// Writes the file in one step (a crash leaves the old one whole). 0 or an errno.
int SaveProfileFile(const std::string &path, const Profile &profile);

// A fingerprint of a file's bytes (16 hexadecimal digits): tells the journal
// whether the file changed since its run stopped. Not a security measure.
std::string ProfileContentHash(std::string_view content);
