/*
 * Keeps the alarm settings as text, one named value for each field, and converts between that text
 * and AlarmSettings. LoadAlarmSettings starts from the defaults and passes each value through
 * ReadOne to a parser that writes its field only on success, then hands the result to
 * ApplyAlarmSettings. SaveAlarmSettings writes the same names in the same forms, so both must
 * change together. A command has two text forms: the stored one is a JSON array, while
 * JoinCommandWords and SplitCommandWords handle a line of quoted words.
 */
#include "alarms/alarm_settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "alarms/alarms.h"
#include "history/histbuf.h"
#include "popups/popups.h"
#include "runtime/system/numbers.h"
#include "runtime/toolbox/registry.h"

#define ALARMS_KEY "SOFTWARE\\Varnell\\TR5120 Programmer\\Alarms"
#define ALARMS_ROOT HKEY_CURRENT_USER

namespace {

// A stored value above these bounds is refused, not cut down to them.
constexpr double kLongestSeconds = 86400;
constexpr int kMostPolls = 3600;

// Exactly "0" or "1": an empty text, "true" or a digit with a blank beside it is refused.
bool ParseFlag(std::string_view text, bool *out) {
  if (text == "0" || text == "1") {
    *out = text == "1";
    return true;
  }
  return false;
}

bool ParseSeconds(std::string_view text, double *out) {
  double v = 0;
  // Written as a negated range so that NaN, for which every comparison is false, is refused too.
  if (!ParseNumber(text, &v) || !(v >= 0 && v <= kLongestSeconds)) return false;
  *out = v;
  return true;
}

// For bands and rates, where zero or less makes no sense. The limits use ParseAlarmTemperature
// directly, because a temperature may well be negative.
bool ParsePositive(std::string_view text, AlarmTemperature *out) {
  AlarmTemperature t;
  if (!ParseAlarmTemperature(text, &t) || !(t.value > 0)) return false;
  *out = t;
  return true;
}

// One value of [Alarms]: absent is the default, unusable a WARNING.
template <typename Parse>
void ReadOne(const char *name, const std::string &defaultText, Parse parse) {
  std::string text;
  // Any failure to read counts as an absent value and stays silent. The field then keeps what the
  // caller put there; defaultText serves the warning only.
  if (RegReadString(ALARMS_ROOT, ALARMS_KEY, name, &text) != 0) return;
  if (parse(text)) return;
  const std::string warning =
      std::string("[Alarms] ") + name + "=" + text + " cannot be used; the alarms keep " + defaultText + ".";
  ShowMessage("WARNING", warning.c_str(), 1, LOG_WARN);
}

std::string Flag(bool on) { return on ? "1" : "0"; }
std::string Number(double v) { return ShortestNumber(v); }

}  // namespace

// The letter is optional and °C is assumed without it. The number is kept in its own unit: "842F"
// gives 842 with celsius false, not 450.
bool ParseAlarmTemperature(std::string_view text, AlarmTemperature *out) {
  AlarmTemperature t;
  if (!text.empty() && (text.back() == 'C' || text.back() == 'c' || text.back() == 'F' || text.back() == 'f')) {
    t.celsius = text.back() == 'C' || text.back() == 'c';
    text.remove_suffix(1);
  }
  // An infinite or NaN limit would make comparisons that can never raise the alarm, so both are
  // refused.
  if (!ParseNumber(text, &t.value) || !std::isfinite(t.value)) return false;
  *out = t;
  return true;
}

std::string FormatAlarmTemperature(const AlarmTemperature &t) {
  return ShortestNumber(t.value) + (t.celsius ? "C" : "F");
}

// Quotes a word that is empty or holds a blank, tab, quote or backslash, so that SplitCommandWords
// gives back the same words. The word C:\my dir becomes "C:\\my dir". An empty word becomes "",
// which also keeps the separator test on out correct.
std::string JoinCommandWords(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) {
    if (!out.empty()) out += ' ';
    if (!w.empty() && w.find_first_of(" \t\"\\") == std::string::npos) {
      out += w;
      continue;
    }
    out += '"';
    for (char c : w) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

bool SplitCommandWords(std::string_view text, std::vector<std::string> *words) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    bool quoted = false;
    // Quotes may open and close inside a word: ab"c d"e is the one word abc de. The loop takes at
    // least one character, so "" yields an empty word instead of nothing.
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      const char c = text[i++];
      if (c == '"') {
        // A backslash escapes only inside quotes, and only before a quote or another backslash. An
        // unquoted C:\tools keeps its backslash as typed.
        quoted = !quoted;
      } else if (quoted && c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) {
        word += text[i++];
      } else {
        word += c;
      }
    }
    // A quote left open refuses the whole text, and the caller's list stays as it was.
    if (quoted) return false;
    out.push_back(std::move(word));
  }
  *words = std::move(out);
  return true;
}

std::string CommandSettingText(const std::vector<std::string> &words) {
  if (words.empty()) return "";
  // Bytes that are not UTF-8 are replaced instead of throwing, so a word holding them does not
  // come back unchanged.
  const std::string json = nlohmann::json(words).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The two characters only occur inside strings here, where an escape
  // means the same character.
  std::string out;
  for (char c : json) {
    if (c == ';')
      out += "\\u003b";
    else if (c == '#')
      out += "\\u0023";
    else
      out += c;
  }
  return out;
}

bool ParseCommandSetting(std::string_view text, std::vector<std::string> *words) {
  if (text.empty()) {
    words->clear();
    return true;
  }
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  // Parsing without exceptions marks bad JSON as a discarded value, which is no array and ends
  // here. An empty array is refused as well: no command is written as an empty text.
  if (!j.is_array() || j.empty()) return false;
  std::vector<std::string> out;
  for (const auto &w : j) {
    if (!w.is_string()) return false;
    out.push_back(w.get<std::string>());
  }
  // The first word is the program and cannot be empty; later words are arguments and may be.
  if (out[0].empty()) return false;
  *words = std::move(out);
  return true;
}

void LoadAlarmSettings() {
  // d supplies the defaults named in warnings, while s collects what was read. As s starts from
  // the defaults, loading again resets each field whose value is absent.
  const AlarmSettings d;
  AlarmSettings s;
  // Each helper returns a parser bound to one field of s by pointer, which is valid because
  // ReadOne calls it before s goes away.
  auto flag = [](bool *field) { return [field](const std::string &t) { return ParseFlag(t, field); }; };
  auto seconds = [](double *field) { return [field](const std::string &t) { return ParseSeconds(t, field); }; };
  auto positive = [](AlarmTemperature *field) {
    return [field](const std::string &t) { return ParsePositive(t, field); };
  };
  ReadOne("Deviation", Flag(d.deviationOn), flag(&s.deviationOn));
  ReadOne("DeviationBand", FormatAlarmTemperature(d.deviationBand), positive(&s.deviationBand));
  ReadOne("DeviationSeconds", Number(d.deviationSeconds), seconds(&s.deviationSeconds));
  ReadOne("High", Flag(d.highOn), flag(&s.highOn));
  ReadOne("HighLimit", FormatAlarmTemperature(d.highLimit),
          [&](const std::string &t) { return ParseAlarmTemperature(t, &s.highLimit); });
  ReadOne("Low", Flag(d.lowOn), flag(&s.lowOn));
  ReadOne("LowLimit", FormatAlarmTemperature(d.lowLimit),
          [&](const std::string &t) { return ParseAlarmTemperature(t, &s.lowLimit); });
  ReadOne("Rate", Flag(d.rateOn), flag(&s.rateOn));
  ReadOne("RatePerMinute", FormatAlarmTemperature(d.ratePerMinute), positive(&s.ratePerMinute));
  ReadOne("Reached", Flag(d.reachedOn), flag(&s.reachedOn));
  // SaveAlarmSettings writes an unset band as an empty text, so that must load without a warning
  // and leave reachedBand unset.
  ReadOne("ReachedBand", "2C or 4F", [&](const std::string &t) {
    AlarmTemperature band;
    if (t.empty()) return true;  // the display's default
    if (!ParsePositive(t, &band)) return false;
    s.reachedBand = band;
    return true;
  });
  ReadOne("ReachedSeconds", Number(d.reachedSeconds), seconds(&s.reachedSeconds));
  ReadOne("LinkLost", Flag(d.linkLostOn), flag(&s.linkLostOn));
  ReadOne("LinkLostPolls", std::to_string(d.linkLostPolls), [&](const std::string &t) {
    int polls = 0;
    if (!ParseNumber(t, &polls) || polls < 1 || polls > kMostPolls) return false;
    s.linkLostPolls = polls;
    return true;
  });
  ReadOne("ProfileHeld", Flag(d.profileHeldOn), flag(&s.profileHeldOn));
  // Stored in minutes but held in seconds: "10" becomes 600, and 1440 is the largest value
  // accepted.
  ReadOne("ProfileHeldMinutes", Number(d.profileHeldSeconds / 60), [&](const std::string &t) {
    double minutes = 0;
    if (!ParseNumber(t, &minutes) || !(minutes >= 0 && minutes * 60 <= kLongestSeconds)) return false;
    s.profileHeldSeconds = minutes * 60;
    return true;
  });
  ReadOne("ProfileDone", Flag(d.profileDoneOn), flag(&s.profileDoneOn));
  ReadOne("ProfileAborted", Flag(d.profileAbortedOn), flag(&s.profileAbortedOn));
  ReadOne("Sound", Flag(d.sound), flag(&s.sound));
  ReadOne("Command", "no command", [&](const std::string &t) { return ParseCommandSetting(t, &s.command); });
  ApplyAlarmSettings(s);
}

int SaveAlarmSettings(const AlarmSettings &s) {
  // Nothing is checked against the ranges used for loading: a value outside them is written as it
  // is and draws a warning at the next load.
  const std::pair<const char *, std::string> values[] = {
      {"Deviation", Flag(s.deviationOn)},
      {"DeviationBand", FormatAlarmTemperature(s.deviationBand)},
      {"DeviationSeconds", Number(s.deviationSeconds)},
      {"High", Flag(s.highOn)},
      {"HighLimit", FormatAlarmTemperature(s.highLimit)},
      {"Low", Flag(s.lowOn)},
      {"LowLimit", FormatAlarmTemperature(s.lowLimit)},
      {"Rate", Flag(s.rateOn)},
      {"RatePerMinute", FormatAlarmTemperature(s.ratePerMinute)},
      {"Reached", Flag(s.reachedOn)},
      {"ReachedBand", s.reachedBand ? FormatAlarmTemperature(*s.reachedBand) : ""},
      {"ReachedSeconds", Number(s.reachedSeconds)},
      {"LinkLost", Flag(s.linkLostOn)},
      {"LinkLostPolls", std::to_string(s.linkLostPolls)},
      {"ProfileHeld", Flag(s.profileHeldOn)},
      {"ProfileHeldMinutes", Number(s.profileHeldSeconds / 60)},
      {"ProfileDone", Flag(s.profileDoneOn)},
      {"ProfileAborted", Flag(s.profileAbortedOn)},
      {"Sound", Flag(s.sound)},
      {"Command", CommandSettingText(s.command)},
  };
  // A failed write does not stop the others, so old and new values can end up side by side. The
  // caller gets the first negative result, or 0 if there was none.
  int firstError = 0;
  for (const auto &[name, text] : values) {
    const int result = RegWriteString(ALARMS_ROOT, ALARMS_KEY, name, text.c_str());
    if (result < 0 && firstError == 0) firstError = result;
  }
  return firstError;
}
