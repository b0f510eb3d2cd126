// Reading the fields of a resource file's JSON objects, for the resource
// loader: each reader checks the field's type and range and throws LoadError
// with a message that names the place ("panel MAINPANEL, control
// MAINPANEL_GO: \"top\" must be a number").
#pragma once

#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "runtime/panels/userint.h"

namespace ui::detail {

using nlohmann::json;

struct LoadError {
  int code;
  std::string message;
};

[[noreturn]] void Fail(const std::string &where, const std::string &what, int code = UIE_BAD_RESOURCE);

// A callback name with no registered function.
[[noreturn]] void FailUnknownCallback(const std::string &where, const std::string &name);

// Positions and sizes are kept within what a screen can sensibly hold, so
// that no arithmetic on them can overflow.
constexpr long long kCoordMax = 100000;

// The field, or nullptr when the object has none of that name.
const json *Field(const json &obj, const char *key);

// Optional fields give `fallback` when absent; Require* fail.
int GetInt(const json &obj, const char *key, const std::string &where, int fallback,
           long long lo = -kCoordMax, long long hi = kCoordMax);
int RequireInt(const json &obj, const char *key, const std::string &where, long long lo, long long hi);
double GetDouble(const json &obj, const char *key, const std::string &where, double fallback);
bool GetBool(const json &obj, const char *key, const std::string &where, bool fallback);
std::string GetString(const json &obj, const char *key, const std::string &where,
                      const std::string &fallback = "");
// Present and not empty.
std::string RequireString(const json &obj, const char *key, const std::string &where);
// "#RRGGBB", "transparent", or a number 0..0xFFFFFF.
int GetColor(const json &obj, const char *key, const std::string &where, int fallback);
// "Ctrl+Q" (a letter or digit) as a key code, or 0 when absent.
int GetShortcut(const json &obj, const char *key, const std::string &where);
const json &RequireArray(const json &obj, const char *key, const std::string &where);

// The object has no field but those allowed.
void CheckKeys(const json &obj, const std::string &where,
               const std::function<bool(const std::string &key)> &allowed);
void CheckKeys(const json &obj, const std::string &where, std::initializer_list<const char *> allowed);

}  // namespace ui::detail
