// The profile file's reader and writer over nlohmann/json. The reader walks
// the document with the JSON path of where it stands, so that the first fault
// is told with its place; the writer gives every key back, the unknown ones
// after the known ones of their object.
#include "profiles/profile_file.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "runtime/system/numbers.h"
#include "runtime/toolbox/config_files.h"
#include "setpoint/units.h"

namespace {

using Json = nlohmann::ordered_json;

// The first fault met: its path and reason.
struct Fault {
  std::string text;
};

// A top-level key gets no leading dot: an empty path and "end" give "end", while "end" and
// "action" give "end.action".
std::string Join(const std::string &path, const std::string &key) { return path.empty() ? key : path + "." + key; }

// Both bounds are given in the profile's unit, so the text can follow a value the reader has not
// converted. The degree sign and its letter are separate literals because C and F are hex digits:
// written together, the escape \xB0 would swallow the letter.
std::string RangeText(bool celsius) {
  return ShortestNumber(SetValueLowerBound(celsius)) + " to " + ShortestNumber(SetValueUpperBound(celsius)) +
         (celsius ? " \xC2\xB0" "C" : " \xC2\xB0" "F");
}

// Walks one JSON object: takes the keys it knows, keeps the rest.
class ObjectReader {
 public:
  // Holds only a reference to the object, so the JSON document must outlive the reader; a
  // temporary passed here would dangle. The path is used for fault texts alone.
  ObjectReader(const Json &object, std::string path) : object_(object), path_(std::move(path)) {}

  // Unlike Find, does not mark the key as taken. ReadPositive uses it after ReadNumber has already
  // done the marking.
  bool Has(const char *key) const { return object_.contains(key); }
  // Marks the key as taken even when the object lacks it, so that Rest does not count it among the
  // unknown keys. A key looked up by any other way would be kept as unknown and stored a second
  // time. The pointer leads into the document; null means that the key is absent.
  const Json *Find(const char *key) {
    taken_.push_back(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  std::string Path(const char *key) const { return Join(path_, key); }

  // A key this type of object must not carry (a target on a soak).
  void Refuse(const char *key) { refused_.push_back(key); }

  // The keys nobody took, as JSON text; a refused key present is a fault.
  bool Rest(UnknownKeys *unknown, Fault *fault, const char *why) const {
    // Must run after the last Find and Refuse on this reader, since it judges each key by the two
    // lists as they stand. Keys come in the order of the file, and the first refused one ends the
    // walk with a fault.
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      bool known = false;
      for (const std::string &k : taken_) known = known || k == it.key();
      // Taken wins over refused: a key on both lists would pass here.
      if (known) continue;
      for (const std::string &k : refused_)
        if (k == it.key()) {
          fault->text = Join(path_, k) + ": " + why;
          return false;
        }
      // The value is kept as compact JSON text, whatever its type, and PutUnknown parses it again
      // on writing. An unknown object or list therefore survives with all it holds.
      unknown->emplace_back(it.key(), it.value().dump());
    }
    // With nothing refused the loop cannot fail, which is why the callers that never call Refuse
    // pass an empty reason.
    return true;
  }

 private:
  // Not owned; see the constructor.
  const Json &object_;
  std::string path_;
  // Keys asked for by Find, and keys that Refuse has barred for this type of object. Rest compares
  // both with what the object really holds.
  std::vector<std::string> taken_, refused_;
};

// Returns false in each case, so that a reader can record the fault and leave in one statement. An
// empty path leaves the reason bare; ReadProfile uses this for the texts of CheckProfile, which
// carry their own path.
bool FailAt(Fault *fault, const std::string &path, const std::string &reason) {
  fault->text = path.empty() ? reason : path + ": " + reason;
  return false;
}

// Accepts whole and fractional JSON numbers alike, so 5 and 5.0 read the same. A number in quotes
// is a fault, not converted.
bool ReadNumber(ObjectReader &r, const char *key, bool required, double *out, Fault *fault) {
  const Json *v = r.Find(key);
  // A missing optional key leaves *out as it was, so the value the caller's struct started with
  // stands as the default.
  if (!v) return required ? FailAt(fault, r.Path(key), "missing") : true;
  if (!v->is_number()) return FailAt(fault, r.Path(key), "must be a number");
  *out = v->get<double>();
  return true;
}

// A number > 0 (or >= 0), at most `most`.
bool ReadPositive(ObjectReader &r, const char *key, bool required, bool zeroAllowed, double most, double *out,
                  Fault *fault) {
  // The type check comes first; the range below is only judged on a value that was read.
  if (!ReadNumber(r, key, required, out, fault)) return false;
  // The optional key was missing, so *out still holds the default, which is not the file's fault
  // and is not judged.
  if (!r.Has(key)) return true;
  // The comparisons are negated so that a NaN, which compares false with everything, would be
  // refused as well.
  if (zeroAllowed ? !(*out >= 0) : !(*out > 0)) return FailAt(fault, r.Path(key), zeroAllowed ? "must be >= 0" : "must be > 0");
  if (*out > most) return FailAt(fault, r.Path(key), "must be at most " + ShortestNumber(most));
  return true;
}

// Both bounds belong to the range. A NaN fails both comparisons and so counts as outside, which
// CheckProfile relies on for profiles that did not come from a file.
bool InRange(double value, bool celsius) {
  return value >= SetValueLowerBound(celsius) && value <= SetValueUpperBound(celsius);
}

// The key is required wherever this is called for, and the unit must be known by then: the same
// number can be inside the range in one unit and outside it in the other.
bool ReadTemperature(ObjectReader &r, const char *key, bool celsius, double *out, Fault *fault) {
  if (!ReadNumber(r, key, true, out, fault)) return false;
  if (!InRange(*out, celsius))
    return FailAt(fault, r.Path(key), ShortestNumber(*out) + " is outside the set value range, " + RangeText(celsius));
  return true;
}

// One of the names, or a fault that lists them.
template <typename Enum>
bool ReadName(ObjectReader &r, const char *key, std::initializer_list<std::pair<const char *, Enum>> names,
              bool required, Enum *out, Fault *fault) {
  // The lookup marks the key as taken even if its value then turns out to be wrong.
  const Json *v = r.Find(key);
  // The list is built before the value is looked at, as both the missing and the wrong case quote
  // it.
  std::string list;
  size_t i = 0;
  for (const auto &n : names) {
    // Joins with commas and a last "or". For the four segment types, i = 0 adds nothing, i = 1 and
    // 2 add a comma, and i = 3 adds " or ". For the two units the second name gets "or" at once.
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string("\"") + n.first + "\"";
    ++i;
  }
  if (!v) return required ? FailAt(fault, r.Path(key), "missing (" + list + ")") : true;
  // The comparison is exact, case included, so "Soak" is refused. A value that is no string and a
  // string that matches no name both fall through to the same fault below.
  if (v->is_string())
    for (const auto &n : names)
      if (v->get<std::string>() == n.first) {
        *out = n.second;
        return true;
      }
  return FailAt(fault, r.Path(key), "must be " + list);
}

// Texts are optional: a missing key leaves *out untouched and is no fault. Even an empty string is
// accepted.
bool ReadText(ObjectReader &r, const char *key, std::string *out, Fault *fault) {
  const Json *v = r.Find(key);
  if (!v) return true;
  if (!v->is_string()) return FailAt(fault, r.Path(key), "must be text");
  *out = v->get<std::string>();
  return true;
}

// Fills one segment. The type is read first because it decides which other keys are required and
// which are refused. The segment should be freshly made, since a missing note leaves the old one
// in place.
bool ReadSegment(const Json &json, const std::string &path, bool celsius, ProfileSegment *s, Fault *fault) {
  if (!json.is_object()) return FailAt(fault, path, "must be an object with a \"type\"");
  ObjectReader r(json, path);
  if (!ReadName<ProfileSegmentType>(r, "type",
                                    {{"ramp-rate", SEGMENT_RAMP_RATE},
                                     {"ramp-time", SEGMENT_RAMP_TIME},
                                     {"step", SEGMENT_STEP},
                                     {"soak", SEGMENT_SOAK}},
                                    true, &s->type, fault))
    return false;
  // These three flags say which keys go with which type: a ramp-rate has target and rate, a
  // ramp-time target and duration, a step the target alone, a soak the duration alone. ProfileText
  // writes by the same table, so a change here needs the same change there, or saved files would
  // be refused on loading.
  const bool hasTarget = s->type != SEGMENT_SOAK;
  const bool hasRate = s->type == SEGMENT_RAMP_RATE;
  const bool hasDuration = s->type == SEGMENT_RAMP_TIME || s->type == SEGMENT_SOAK;
  // The flag is tested first, so a reader for a key that does not belong to the type is never
  // called and that key is not marked as taken.
  if (hasTarget && !ReadTemperature(r, "target", celsius, &s->target, fault)) return false;
  if (hasRate && !ReadPositive(r, "rate_per_min", true, false, 1e9, &s->ratePerMin, fault)) return false;
  if (hasDuration && !ReadPositive(r, "duration_s", true, false, PROFILE_MAX_SECONDS, &s->durationS, fault))
    return false;
  if (!ReadText(r, "note", &s->note, fault)) return false;
  // A key that does not fit the type is a fault instead of an unknown key to be kept. A soak with
  // a "target" would otherwise load as if the target counted for something.
  if (!hasTarget) r.Refuse("target");
  if (!hasRate) r.Refuse("rate_per_min");
  if (!hasDuration) r.Refuse("duration_s");
  // The temporary string behind c_str() lives until the whole call has returned, so the pointer
  // stays valid inside Rest.
  return r.Rest(&s->unknown, fault, (std::string("a ") + SegmentTypeName(s->type) + " segment has none").c_str());
}

// Uses p->celsius for the range check, so ReadProfile has to read the unit before it calls this. A
// missing key keeps the default start.
bool ReadStart(ObjectReader &r, Profile *p, Fault *fault) {
  const Json *v = r.Find("start");
  if (!v) return true;
  // The type is tested before get<std::string>(), which throws on a value that is no string.
  if (v->is_string() && v->get<std::string>() == "pv") {
    p->start = START_PV;
  } else if (v->is_string() && v->get<std::string>() == "sv") {
    p->start = START_SV;
  } else if (v->is_number()) {
    p->start = START_VALUE;
    p->startValue = v->get<double>();
    // The two names need no such check, since their temperature is not known until the run starts;
    // StartCelsius brings that one into the range.
    if (!InRange(p->startValue, p->celsius))
      return FailAt(fault, "start",
                    ShortestNumber(p->startValue) + " is outside the set value range, " + RangeText(p->celsius));
  } else {
    return FailAt(fault, "start", "must be \"pv\", \"sv\" or a temperature");
  }
  return true;
}

// The whole object may be missing, and the defaults then stand. Once it is there, "on" is
// required.
bool ReadHoldback(ObjectReader &top, Profile *p, Fault *fault) {
  const Json *v = top.Find("holdback");
  if (!v) return true;
  if (!v->is_object()) return FailAt(fault, "holdback", "must be an object with \"on\" and \"band\"");
  ObjectReader r(*v, "holdback");
  if (!ReadName<ProfileHoldback>(
          r, "on", {{"off", HOLDBACK_OFF}, {"ramp", HOLDBACK_RAMP}, {"soak", HOLDBACK_SOAK}, {"both", HOLDBACK_BOTH}},
          true, &p->holdbackOn, fault))
    return false;
  // A band wider than the whole set value range could never hold anything back, so the width of
  // the range, in the profile's unit, is the upper limit.
  const double most = SetValueUpperBound(p->celsius) - SetValueLowerBound(p->celsius);
  // The band is required only when holdback is on; with "off" a missing band keeps its default.
  if (!ReadPositive(r, "band", p->holdbackOn != HOLDBACK_OFF, false, most, &p->holdbackBand, fault)) return false;
  return r.Rest(&p->holdbackUnknown, fault, "");
}

// Like holdback, the object may be missing, but with it comes a required "policy". The longest
// outage stays optional and may be 0.
bool ReadRecovery(ObjectReader &top, Profile *p, Fault *fault) {
  const Json *v = top.Find("recovery");
  if (!v) return true;
  if (!v->is_object()) return FailAt(fault, "recovery", "must be an object with \"policy\" and \"max_outage_s\"");
  ObjectReader r(*v, "recovery");
  if (!ReadName<ProfileRecovery>(r, "policy",
                                 {{"continue", RECOVERY_CONTINUE},
                                  {"ramp-back", RECOVERY_RAMP_BACK},
                                  {"hold", RECOVERY_HOLD},
                                  {"abort", RECOVERY_ABORT}},
                                 true, &p->recovery, fault))
    return false;
  if (!ReadPositive(r, "max_outage_s", false, true, PROFILE_MAX_SECONDS, &p->maxOutageS, fault)) return false;
  return r.Rest(&p->recoveryUnknown, fault, "");
}

// Reads "action", which takes three shapes: the word "hold", the word "stop", or an object with a
// single "set" temperature. The unit must be known already, as the temperature is checked against
// the range.
bool ReadEnd(ObjectReader &top, Profile *p, Fault *fault) {
  const Json *v = top.Find("end");
  if (!v) return true;
  if (!v->is_object()) return FailAt(fault, "end", "must be an object with an \"action\"");
  ObjectReader r(*v, "end");
  const Json *action = r.Find("action");
  const char *expected = "must be \"hold\", \"stop\" or {\"set\": temperature}";
  // Found by hand and not through ReadName, as the value may be an object as well as a name.
  if (!action) return FailAt(fault, "end.action", "missing");
  if (action->is_string() && action->get<std::string>() == "hold") {
    p->end = END_HOLD;
  } else if (action->is_string() && action->get<std::string>() == "stop") {
    p->end = END_STOP;
  } else if (action->is_object() && action->size() == 1 && action->contains("set")) {
    // Nobody calls Rest on this inner reader, so an extra key beside "set" would be lost without
    // notice. The size test above prevents that: an action object with two keys is a fault.
    ObjectReader set(*action, "end.action");
    p->end = END_SET;
    if (!ReadTemperature(set, "set", p->celsius, &p->endValue, fault)) return false;
  } else {
    return FailAt(fault, "end.action", expected);
  }
  return r.Rest(&p->endUnknown, fault, "");
}

// Reads the count as a double, so 3 and 3.0 both give 3 while 2.5 is refused.
bool ReadCycles(ObjectReader &r, Profile *p, Fault *fault) {
  const Json *v = r.Find("cycles");
  if (!v) return true;
  const char *why = "must be a whole number from 0 (until stopped) to 1000000";
  if (!v->is_number()) return FailAt(fault, "cycles", why);
  const double n = v->get<double>();
  // The range is tested before the cast below, because casting a double that does not fit an int
  // is undefined.
  if (!(n >= 0 && n <= PROFILE_MAX_CYCLES && n == std::floor(n))) return FailAt(fault, "cycles", why);
  p->cycles = static_cast<int>(n);
  return true;
}

// Reads the document into *p in a fixed order, which also decides which of several faults is told:
// a bad "start" comes before a bad "end" wherever they stand in the file. On a fault *p is left
// half filled, so the caller must drop it, as ParseProfile does with its local one.
bool ReadProfile(const Json &doc, Profile *p, Fault *fault) {
  if (!doc.is_object()) return FailAt(fault, "", "the file must hold one JSON object");
  ObjectReader r(doc, "");
  // Checked before anything else, so that some other JSON file is told as such and not by a key it
  // happens to lack.
  const Json *format = r.Find("format");
  if (!format || !format->is_string() || format->get<std::string>() != PROFILE_FORMAT_NAME)
    return FailAt(fault, "format", "must be \"" PROFILE_FORMAT_NAME "\"");
  const Json *version = r.Find("version");
  if (!version) return FailAt(fault, "version", "missing");
  // A higher version gets its own message before the general test, because the person then needs a
  // newer program and not a corrected file. Only whole numbers count as a version: 1.0 is refused
  // below.
  if (version->is_number_integer() && version->get<int64_t>() > PROFILE_FORMAT_VERSION)
    return FailAt(fault, "version", std::to_string(version->get<int64_t>()) + " is newer than this program reads (" +
                                        std::to_string(PROFILE_FORMAT_VERSION) + ")");
  if (!version->is_number_integer() || version->get<int64_t>() != PROFILE_FORMAT_VERSION)
    return FailAt(fault, "version", "must be " + std::to_string(PROFILE_FORMAT_VERSION));
  p->version = PROFILE_FORMAT_VERSION;
  if (!ReadText(r, "name", &p->name, fault)) return false;
  bool celsius = true;
  // The unit must come before start, holdback, segments and end, whose limits all depend on
  // p->celsius. It has no default: a guess could turn 400 °F into 400 °C.
  if (!ReadName<bool>(r, "unit", {{"C", true}, {"F", false}}, true, &celsius, fault)) return false;
  p->celsius = celsius;
  if (!ReadStart(r, p, fault) || !ReadHoldback(r, p, fault) || !ReadCycles(r, p, fault) ||
      !ReadRecovery(r, p, fault))
    return false;
  const Json *segments = r.Find("segments");
  if (!segments) return FailAt(fault, "segments", "missing");
  if (!segments->is_array() || segments->empty())
    return FailAt(fault, "segments", "must be a list of at least one segment");
  // Sized once before the loop, so that each segment starts from its defaults and the pointers
  // handed to ReadSegment stay valid.
  p->segments.resize(segments->size());
  for (size_t i = 0; i < segments->size(); ++i)
    if (!ReadSegment((*segments)[i], "segments[" + std::to_string(i) + "]", p->celsius, &p->segments[i], fault))
      return false;
  if (!ReadEnd(r, p, fault)) return false;
  // Last of the readers that use r: run any earlier, it would store the keys still to be read
  // among the unknown ones.
  if (!r.Rest(&p->unknown, fault, "")) return false;
  // The readers judge each value alone. CheckProfile adds the rule that spans the segments, that a
  // repeating profile must take time, and its text already names the place.
  const std::string rules = CheckProfile(*p);
  return rules.empty() || FailAt(fault, "", rules);
}

// Line and column of a byte offset, for a parse error a person can find.
std::string Place(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  // An offset beyond the text stops at its end, as can happen when the file breaks off in the
  // middle.
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A number as the file writes it: whole numbers without a fraction.
Json NumberJson(double value) {
  // 150.0 is written as 150 and 2.5 stays 2.5; ReadNumber takes both forms, so nothing changes on
  // reading back. Below 1e15 a whole double is exact and fits an int64_t; the limit also keeps an
  // infinity away from the cast, and a NaN already fails the first comparison.
  if (value == std::floor(value) && std::fabs(value) < 1e15) return static_cast<int64_t>(value);
  return value;
}

// Has to be called after the known keys of the object are set, since it tells a clash by their
// presence and adds the rest behind them.
void PutUnknown(Json &object, const UnknownKeys &unknown) {
  for (const auto &[key, text] : unknown) {
    if (object.contains(key)) continue;  // a known key always wins
    // The text is what Rest dumped from a parsed value; with exceptions switched off the parse
    // cannot throw out of a save.
    object[key] = Json::parse(text, nullptr, false);
  }
}

}  // namespace

// *profile is written only on success and *error only on failure, so a caller's current profile
// survives a file that does not load.
bool ParseProfile(std::string_view text, Profile *profile, std::string *error) {
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error &e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax
    // error while parsing ..." told as "line 3, column 5: syntax error ...".
    const std::string what = e.what();
    // The search for "parse error", with a space, skips the "parse_error" with an underscore in
    // the bracketed tag. The next ": " then ends the library's own line and column, which Place
    // writes anew. If either is not found, the general text is used.
    const size_t colon = what.find(": ", what.find("parse error"));
    const std::string why = colon == std::string::npos ? "malformed JSON" : what.substr(colon + 2);
    *error = Place(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + why;
    return false;
  } catch (const nlohmann::json::exception &) {
    *error = "malformed JSON";
    // Other library exceptions land here, such as the out_of_range thrown for a number like 1e999
    // that no double can hold.
    return false;
  }
  // A fresh profile, so that keys missing from the file get the defaults and not values left over
  // from an earlier load.
  Profile p;
  Fault fault;
  if (!ReadProfile(doc, &p, &fault)) {
    *error = fault.text;
    return false;
  }
  *profile = std::move(p);
  return true;
}

// Reads, parses and checks in one go. *content is filled only when the profile was accepted, so
// its hash belongs to a profile that can run.
bool LoadProfileFile(const std::string &path, Profile *profile, std::string *error, std::string *content) {
  std::string text;
  const int err = ReadWholeFile(path, PROFILE_FILE_MAX_SIZE, &text);
  // The size limit has its own message, as the system's text for EFBIG would not tell the limit.
  // The shift turns 4u << 20 bytes back into 4.
  if (err == EFBIG) {
    *error = "larger than " + std::to_string(PROFILE_FILE_MAX_SIZE >> 20) + " MiB: no profile file";
    return false;
  }
  if (err != 0) {
    *error = std::string("cannot be read: ") + std::strerror(err);
    return false;
  }
  if (!ParseProfile(text, profile, error)) return false;
  // Moved only after parsing, because ParseProfile works on a view of this text.
  if (content) *content = std::move(text);
  return true;
}

// Returns the first fault in the same "path: reason" form as the reader. It needs no JSON, so it
// serves profiles edited in the program too, where no reader has checked the values before.
std::string CheckProfile(const Profile &p) {
  const bool c = p.celsius;
  // Gives "" for a value inside the range, so each use below can test and return in one statement.
  auto outside = [&](const std::string &path, double v) {
    return InRange(v, c) ? std::string() : path + ": " + ShortestNumber(v) + " is outside the set value range, " + RangeText(c);
  };
  // The planning functions index a segment without a check of their own, so an empty list must not
  // get past here.
  if (p.segments.empty()) return "segments: must be a list of at least one segment";
  if (p.start == START_VALUE)
    if (std::string f = outside("start", p.startValue); !f.empty()) return f;
  // Negated like the other tests below, so that a NaN from an edited profile is a fault too.
  if (p.holdbackOn != HOLDBACK_OFF && !(p.holdbackBand > 0)) return "holdback.band: must be > 0";
  if (p.cycles < 0 || p.cycles > PROFILE_MAX_CYCLES) return "cycles: must be a whole number from 0 (until stopped) to 1000000";
  if (!(p.maxOutageS >= 0 && p.maxOutageS <= PROFILE_MAX_SECONDS)) return "recovery.max_outage_s: must be >= 0";
  // Becomes true with a ramp-time or a soak, whose durations were just found to be above 0. Such a
  // profile takes time in each cycle, whatever its ramps do.
  bool takesTime = false;
  for (size_t i = 0; i < p.segments.size(); ++i) {
    const ProfileSegment &s = p.segments[i];
    const std::string at = "segments[" + std::to_string(i) + "]";
    if (s.type != SEGMENT_SOAK)
      if (std::string f = outside(at + ".target", s.target); !f.empty()) return f;
    if (s.type == SEGMENT_RAMP_RATE && !(s.ratePerMin > 0)) return at + ".rate_per_min: must be > 0";
    if ((s.type == SEGMENT_RAMP_TIME || s.type == SEGMENT_SOAK) && !(s.durationS > 0 && s.durationS <= PROFILE_MAX_SECONDS))
      return at + ".duration_s: must be > 0";
    takesTime = takesTime || s.type == SEGMENT_RAMP_TIME || s.type == SEGMENT_SOAK;
  }
  // A profile that repeats must take time, or its cycles would follow each
  // other without end within one poll.
  if (p.cycles != 1 && !takesTime) {
    bool moves = false;  // a ramp-rate whose target differs from the one before it, round the cycle
    for (size_t i = 0; i < p.segments.size(); ++i) {
      const ProfileSegment &s = p.segments[i];
      if (s.type != SEGMENT_RAMP_RATE) continue;
      // Goes backwards from segment i and round the end of the list, since a later cycle starts
      // where the last one ended. With a step to 100 and a ramp to 200, i = 1 and k = 1 give index
      // (1 + 2 - 1) % 2 = 0: 100 differs from 200, so the ramp takes time. A lone ramp meets
      // itself, does not move, and is refused. Adding the size before taking k away keeps the
      // unsigned index from wrapping.
      for (size_t k = 1; k <= p.segments.size(); ++k) {
        const ProfileSegment &before = p.segments[(i + p.segments.size() - k) % p.segments.size()];
        if (before.type == SEGMENT_SOAK) continue;
        moves = moves || before.target != s.target;
        // Only the nearest target counts; it is the one the ramp starts from.
        break;
      }
    }
    if (!moves) return "cycles: a profile that repeats needs a segment that takes time";
  }
  if (p.end == END_SET)
    if (std::string f = outside("end.action.set", p.endValue); !f.empty()) return f;
  return "";
}

// Builds the document in a fixed order of keys, which the ordered JSON type keeps, so saving an
// unchanged profile again gives the same text. In each object the known keys are set first and
// PutUnknown comes last.
std::string ProfileText(const Profile &p) {
  Json doc = Json::object();
  doc["format"] = PROFILE_FORMAT_NAME;
  doc["version"] = PROFILE_FORMAT_VERSION;
  doc["name"] = p.name;
  doc["unit"] = p.celsius ? "C" : "F";
  // A number stands for a fixed start and a word for the other two, the same split by JSON type
  // that ReadStart makes.
  if (p.start == START_VALUE)
    doc["start"] = NumberJson(p.startValue);
  else
    doc["start"] = p.start == START_SV ? "sv" : "pv";
  Json holdback = Json::object();
  holdback["on"] = HoldbackName(p.holdbackOn);
  // Written whether holdback is on or off, so that the band is still there when it is switched on
  // again.
  holdback["band"] = NumberJson(p.holdbackBand);
  PutUnknown(holdback, p.holdbackUnknown);
  doc["holdback"] = std::move(holdback);
  doc["cycles"] = p.cycles;
  Json recovery = Json::object();
  recovery["policy"] = RecoveryName(p.recovery);
  recovery["max_outage_s"] = NumberJson(p.maxOutageS);
  PutUnknown(recovery, p.recoveryUnknown);
  doc["recovery"] = std::move(recovery);
  Json segments = Json::array();
  for (const ProfileSegment &s : p.segments) {
    Json j = Json::object();
    j["type"] = SegmentTypeName(s.type);
    // The same table as the flags in ReadSegment: a key the type does not have must stay out, or
    // the reader would refuse the saved file.
    if (s.type != SEGMENT_SOAK) j["target"] = NumberJson(s.target);
    if (s.type == SEGMENT_RAMP_RATE) j["rate_per_min"] = NumberJson(s.ratePerMin);
    if (s.type == SEGMENT_RAMP_TIME || s.type == SEGMENT_SOAK) j["duration_s"] = NumberJson(s.durationS);
    // An empty note is left out, as the reader does not need the key.
    if (!s.note.empty()) j["note"] = s.note;
    PutUnknown(j, s.unknown);
    segments.push_back(std::move(j));
  }
  doc["segments"] = std::move(segments);
  Json end = Json::object();
  // The double braces make an object with the one key "set", the only object shape ReadEnd takes
  // for an action.
  if (p.end == END_SET)
    end["action"] = Json{{"set", NumberJson(p.endValue)}};
  else
    end["action"] = p.end == END_STOP ? "stop" : "hold";
  PutUnknown(end, p.endUnknown);
  doc["end"] = std::move(end);
  // At the top level too, the unknown keys go behind all the known ones, "end" included.
  PutUnknown(doc, p.unknown);
  // Invalid UTF-8 in a text (a note typed in another encoding) is replaced,
  // never a reason to lose the whole file.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Writes the profile as it stands without calling CheckProfile, so an edited profile should be
// checked before it comes here. The mode lets others read the file, unlike the journal's 0600.
int SaveProfileFile(const std::string &path, const Profile &profile) {
  return ReplaceFileContent(path, ProfileText(profile), 0644);
}

// JournalPathFor names the journals with this hash and each journal stores one, so a change to it
// would leave journals already on the disk unfound. An empty text gives the start value,
// "cbf29ce484222325".
std::string ProfileContentHash(std::string_view content) {
  // FNV-1a, 64 bits.
  uint64_t hash = 0xcbf29ce484222325ull;
  // Unsigned, because a plain char of 0x80 or above may be negative and would then flip the upper
  // bits of the hash as well.
  for (unsigned char c : content) {
    hash ^= c;
    // Overflow is part of the method: unsigned arithmetic wraps at 64 bits.
    hash *= 0x100000001b3ull;
  }
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right with the lowest four bits first. Leading zeros stay, so the text has 16
  // digits for any hash.
  for (int i = 15; i >= 0; --i) {
    text[static_cast<size_t>(i)] = digits[hash & 0xF];
    hash >>= 4;
  }
  return text;
}
