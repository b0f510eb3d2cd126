/*
 * Turns the state of a profile run into JSON text and back, and keeps that text in a file whose
 * name is a hash of the profile's path. Writing goes from WriteJournal through JournalText to a
 * replaced file; reading goes from ReadJournal through ParseJournal, which builds a fresh journal
 * and hands it over only when the required keys are sound. Two facts are stored by the presence of
 * a key: a ramp back in progress and a set value already written. Temperatures are in °C whatever
 * the profile's unit.
 */
#include "profiles/profile_journal.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "profiles/profile_file.h"
#include "runtime/system/local_time.h"
#include "runtime/system/platform.h"
#include "runtime/toolbox/config_files.h"

namespace {

using Json = nlohmann::ordered_json;

const char kJournalFormat[] = "tr5120-profile-journal";
constexpr int kJournalVersion = 1;
// Far more than JournalText needs; a bigger file under this name is not read in.
constexpr size_t kJournalMaxSize = 1 << 16;

// False for a missing key, a wrong type or a value that is not finite. Callers use the result
// either as a fault or as "not there".
bool Number(const Json &doc, const char *key, double *out) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number()) return false;
  *out = it->get<double>();
  return std::isfinite(*out);
}

// For counts and indexes: whole and not negative. The limit of 1e9 lies below the largest 32-bit
// int, so the cast cannot overflow.
bool Whole(const Json &doc, const char *key, int *out) {
  double v = 0;
  if (!Number(doc, key, &v) || v < 0 || v > 1e9 || v != std::floor(v)) return false;
  *out = static_cast<int>(v);
  return true;
}

bool Text(const Json &doc, const char *key, std::string *out) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

}  // namespace

// Hashes the path as text, not the file's content, so an edited profile still finds its journal.
// Another spelling of the same path would give another name, which is why the path must be
// absolute.
std::string JournalPathFor(const std::string &profilePath) {
  const std::string folder = StateFolderPath();
  if (folder.empty()) return "";
  return rt::JoinPath(folder, "run-" + ProfileContentHash(profilePath) + ".json");
}

std::string JournalText(const ProfileJournal &j) {
  const ProfilePosition &p = j.position;
  Json doc = Json::object();
  doc["format"] = kJournalFormat;
  doc["version"] = kJournalVersion;
  doc["profile"] = j.profilePath;
  doc["hash"] = j.profileHash;
  doc["name"] = j.profileName;
  doc["state"] = j.paused ? "paused" : "running";
  doc["cycle"] = p.cycle;
  doc["segment"] = p.segment;
  doc["segment_elapsed_s"] = p.elapsed;
  doc["segment_from_c"] = p.from;
  // The key is there only during a ramp back; ParseJournal takes its presence as the flag.
  if (p.rampingBack)
    doc["ramp_back"] = Json{{"from_c", p.rampFrom}, {"to_c", p.rampTo}, {"rate_c_per_s", p.rampRate},
                            {"elapsed_s", p.rampElapsed}};
  doc["run_time_s"] = j.runTime;
  // Left out until a set value has been written, so that the 0 the field starts with is not read
  // back as a temperature.
  if (j.written) doc["last_written_c"] = j.lastWrittenC;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(j.wallTime.time_since_epoch()).count();
  // For a person reading it; the program reads time_ms.
  doc["time"] = IsoLocalTime(std::chrono::system_clock::to_time_t(j.wallTime));
  doc["time_ms"] = static_cast<int64_t>(ms);
  doc["speed"] = j.speed;
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Fills a local journal first, so *journal stays as it was when anything is refused.
bool ParseJournal(const std::string &text, ProfileJournal *journal, std::string *error) {
  // Exceptions are off: broken text gives a discarded value, tested below.
  const Json doc = Json::parse(text, nullptr, false);
  auto fail = [&](const std::string &why) {
    *error = why;
    return false;
  };
  if (doc.is_discarded() || !doc.is_object()) return fail("no JSON object");
  std::string format;
  int version = 0;
  if (!Text(doc, "format", &format) || format != kJournalFormat) return fail("format: not a profile journal");
  if (!Whole(doc, "version", &version) || version != kJournalVersion) return fail("version: not 1");
  ProfileJournal j;
  std::string state;
  double ms = 0;
  ProfilePosition &p = j.position;
  if (!Text(doc, "profile", &j.profilePath) || !Text(doc, "hash", &j.profileHash)) return fail("profile: missing");
  // The result is ignored on purpose: the name may be missing.
  Text(doc, "name", &j.profileName);
  if (!Text(doc, "state", &state) || (state != "running" && state != "paused")) return fail("state: unknown");
  j.paused = state == "paused";
  if (!Whole(doc, "cycle", &p.cycle) || !Whole(doc, "segment", &p.segment)) return fail("cycle, segment: missing");
  if (!Number(doc, "segment_elapsed_s", &p.elapsed) || p.elapsed < 0 || !Number(doc, "segment_from_c", &p.from))
    return fail("segment_elapsed_s, segment_from_c: missing");
  if (auto it = doc.find("ramp_back"); it != doc.end()) {
    p.rampingBack = true;
    // A rate of 0 or less would never reach the target, so it makes the ramp back incomplete.
    if (!it->is_object() || !Number(*it, "from_c", &p.rampFrom) || !Number(*it, "to_c", &p.rampTo) ||
        !Number(*it, "rate_c_per_s", &p.rampRate) || !(p.rampRate > 0) || !Number(*it, "elapsed_s", &p.rampElapsed))
      return fail("ramp_back: incomplete");
  }
  if (!Number(doc, "run_time_s", &j.runTime)) return fail("run_time_s: missing");
  j.written = Number(doc, "last_written_c", &j.lastWrittenC);
  if (!Number(doc, "time_ms", &ms)) return fail("time_ms: missing");
  j.wallTime = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(static_cast<int64_t>(ms))));
  // A missing or unusable speed falls back to the wall clock's pace instead of costing the whole
  // journal.
  if (!Number(doc, "speed", &j.speed) || !(j.speed > 0)) j.speed = 1;
  *journal = std::move(j);
  return true;
}

int WriteJournal(const std::string &path, const ProfileJournal &journal) {
  // An empty path is what JournalPathFor gives when no state folder is known.
  if (path.empty()) return ENOENT;
  if (int err = MakeStateFolder()) return err;
  return ReplaceFileContent(path, JournalText(journal), 0600);
}

int ReadJournal(const std::string &path, ProfileJournal *journal, std::string *error) {
  if (path.empty()) return ENOENT;
  std::string text;
  if (int err = ReadWholeFile(path, kJournalMaxSize, &text)) {
    // Having no journal is the normal case for a new run, so it leaves *error alone.
    if (err != ENOENT) *error = std::strerror(err);
    return err;
  }
  return ParseJournal(text, journal, error) ? 0 : EINVAL;
}

// The goal is that no journal is left, so a file that is already gone counts as success.
int RemoveJournal(const std::string &path) {
  if (path.empty()) return 0;
  const int err = RemoveFile(path);
  return err == ENOENT ? 0 : err;
}
