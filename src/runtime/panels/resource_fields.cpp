/*
 * Reads single fields from JSON objects and checks their type and range. Almost every reader looks
 * its field up through Field: an optional one returns the caller's fallback when the field is
 * absent, a required one fails. Every problem ends in Fail, which throws a LoadError carrying the
 * place and the reason, so a value that comes back has passed its checks. The functions keep no
 * state between calls.
 */
#include "runtime/panels/resource_fields.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ui::detail {

namespace {

// Returns VAL_TRANSPARENT or a number from 0 to 0xFFFFFF. Texts of the wrong length, numbers out
// of range and other types all reach the Fail at the end.
int ParseColor(const json &v, const std::string &where, const char *key) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s == "transparent") return VAL_TRANSPARENT;
    if (s.size() == 7 && s[0] == '#') {
      int value = 0;
      for (std::size_t i = 1; i < 7; ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        else
          Fail(where, std::string("\"") + key + "\" is not a colour \"#RRGGBB\"");
        // Each digit shifts the value by four bits: "#FF8000" goes 15, 255, 4088 and so on to
        // 16744448, which is 0xFF8000. Six digits always fit an int.
        value = value * 16 + d;
      }
      return value;
    }
  } else if (v.is_number_integer()) {
    long long n = v.get<long long>();
    if (n >= 0 && n <= 0xFFFFFF) return static_cast<int>(n);
  }
  Fail(where, std::string("\"") + key + "\" is not a colour \"#RRGGBB\"");
}

}  // namespace

// With an empty place the message stands alone, without the colon.
[[noreturn]] void Fail(const std::string &where, const std::string &what, int code) {
  throw LoadError{code, where.empty() ? what : where + ": " + what};
}

[[noreturn]] void FailUnknownCallback(const std::string &where, const std::string &name) {
  Fail(where, "callback \"" + name + "\" has no registered function", UIE_CALLBACK_NOT_FOUND);
}

// The pointer leads into obj, so it is valid only while obj lives and stays unchanged. A field set
// to null counts as present, and the typed readers then refuse it.
const json *Field(const json &obj, const char *key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// The fallback is returned unchecked, so it may lie outside lo to hi. The limits themselves must
// fit an int, because the result is narrowed at the end.
int GetInt(const json &obj, const char *key, const std::string &where, int fallback, long long lo,
           long long hi) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  long long n;
  if (v->is_number_integer()) {
    // An unsigned number above LLONG_MAX is cut to LLONG_MAX, so it fails the range check instead
    // of wrapping to a negative number.
    n = v->is_number_unsigned()
            ? static_cast<long long>(std::min<unsigned long long>(v->get<unsigned long long>(), LLONG_MAX))
            : v->get<long long>();
  } else if (v->is_number_float()) {
    double d = v->get<double>();
    // Accepts 12.0 as 12 and refuses 12.5. The limit of 1e15 keeps the conversion to long long
    // within range.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15)
      Fail(where, std::string("\"") + key + "\" must be a whole number");
    n = static_cast<long long>(d);
  } else {
    Fail(where, std::string("\"") + key + "\" must be a number");
  }
  if (n < lo || n > hi)
    Fail(where, std::string("\"") + key + "\" is out of range (" + std::to_string(lo) + " to " +
                    std::to_string(hi) + ")");
  return static_cast<int>(n);
}

int RequireInt(const json &obj, const char *key, const std::string &where, long long lo, long long hi) {
  if (!Field(obj, key)) Fail(where, std::string("\"") + key + "\" is missing");
  // The fallback of 0 is never used, because the field is known to be present.
  return GetInt(obj, key, where, 0, lo, hi);
}

double GetDouble(const json &obj, const char *key, const std::string &where, double fallback) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
  double d = v->get<double>();
  // Whole numbers are accepted as well; the size limit applies to both signs.
  if (!std::isfinite(d) || std::fabs(d) > 1e12) Fail(where, std::string("\"") + key + "\" is out of range");
  return d;
}

bool GetBool(const json &obj, const char *key, const std::string &where, bool fallback) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  // The numbers 0 and 1 do not count as booleans here.
  if (!v->is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
  return v->get<bool>();
}

std::string GetString(const json &obj, const char *key, const std::string &where,
                      const std::string &fallback) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) Fail(where, std::string("\"") + key + "\" must be a text");
  return v->get<std::string>();
}

std::string RequireString(const json &obj, const char *key, const std::string &where) {
  if (!Field(obj, key)) Fail(where, std::string("\"") + key + "\" is missing");
  std::string s = GetString(obj, key, where);
  // An empty text is refused with its own message, apart from a missing field.
  if (s.empty()) Fail(where, std::string("\"") + key + "\" is empty");
  return s;
}

int GetColor(const json &obj, const char *key, const std::string &where, int fallback) {
  const json *v = Field(obj, key);
  return v ? ParseColor(*v, where, key) : fallback;
}

// "Ctrl+Q" (a letter or digit) or 0 for none.
int GetShortcut(const json &obj, const char *key, const std::string &where) {
  const json *v = Field(obj, key);
  if (!v) return 0;
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    // Five characters of prefix plus exactly one key, and the prefix must match in case.
    if (s.size() == 6 && s.compare(0, 5, "Ctrl+") == 0) {
      const char c = s[5];
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return VAL_MENUKEY_MODIFIER + c;
      // Small letters are raised to capitals, so "Ctrl+q" and "Ctrl+Q" give the same key code.
      if (c >= 'a' && c <= 'z') return VAL_MENUKEY_MODIFIER + (c - 'a' + 'A');
    }
  }
  Fail(where, std::string("\"") + key + "\" must be a shortcut such as \"Ctrl+Q\"");
}

void CheckKeys(const json &obj, const std::string &where,
               const std::function<bool(const std::string &key)> &allowed) {
  // Also the check that the entry is an object at all, which callers rely on before reading its
  // fields. The first field not allowed ends the check.
  if (!obj.is_object()) Fail(where, "must be an object");
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!allowed(it.key())) Fail(where, "unknown field \"" + it.key() + "\"");
}

void CheckKeys(const json &obj, const std::string &where, std::initializer_list<const char *> allowed) {
  // The list is captured by reference, which is enough because the predicate is used only during
  // this call.
  CheckKeys(obj, where, [&](const std::string &key) {
    for (const char *a : allowed)
      if (key == a) return true;
    return false;
  });
}

const json &RequireArray(const json &obj, const char *key, const std::string &where) {
  const json *v = Field(obj, key);
  // An absent list fails as well, so callers with an optional list test for it with Field first.
  // The reference returned points into obj.
  if (!v || !v->is_array()) Fail(where, std::string("\"") + key + "\" must be a list");
  return *v;
}

}  // namespace ui::detail
