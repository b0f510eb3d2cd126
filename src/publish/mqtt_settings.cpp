/*
 * Reads the MQTT settings as plain strings and turns them into checked connection settings.
 * LoadMqttSettings only fetches; CheckMqttSettings then runs the address, prefix, CA file and
 * password checks in that order and stops at the first that fails. Each check returns false with
 * its reason in *error, which must not be null. Results are built in locals and copied out at the
 * end, so a failed check leaves the caller's output as it was.
 */
#include "publish/mqtt_settings.h"

#include <cstdio>
#include <fstream>

#include "runtime/system/numbers.h"
#include "runtime/system/platform.h"
#include "runtime/toolbox/registry.h"

// A group of its own beside the five values: a store without it is complete.
#define MQTT_KEY "SOFTWARE\\Varnell\\TR5120 Programmer\\MQTT"

namespace {

// A value that cannot be read and one that is empty look the same to the caller: both give "".
std::string Read(const char *name) {
  std::string value;
  if (RegReadString(HKEY_CURRENT_USER, MQTT_KEY, name, &value) != 0) return "";
  return value;
}

// The return value tells whether the text was understood, *on what it says; so "off" returns true
// with *on false. Unknown text leaves *on alone. The comparison is case-sensitive: "ON" is not
// understood.
bool ParseSwitch(const std::string &text, bool *on) {
  for (const char *yes : {"1", "on", "true", "yes"})
    if (text == yes) return *on = true;
  for (const char *no : {"0", "off", "false", "no"})
    if (text == no) return !(*on = false);
  return false;
}

// Four octal digits as chmod writes them: 384 gives "0600".
std::string OctalMode(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

}  // namespace

// warning may be null. An absent HomeAssistant is off without a warning, and one not understood
// keeps the default, off.
MqttSettings LoadMqttSettings(std::string *warning) {
  MqttSettings s;
  s.broker = Read("Broker");
  s.caFile = Read("CAFile");
  s.topicPrefix = Read("TopicPrefix");
  s.username = Read("Username");
  s.passwordFile = Read("PasswordFile");
  const std::string ha = Read("HomeAssistant");
  if (!ha.empty() && !ParseSwitch(ha, &s.homeAssistant) && warning)
    *warning = "[MQTT] HomeAssistant=" + ha + " is neither 1 nor 0; no Home Assistant discovery.";
  return s;
}

bool ParseBrokerUrl(const std::string &url, BrokerAddress *out, std::string *error) {
  BrokerAddress a;
  std::string rest;
  if (url.rfind("mqtt://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("mqtts://", 0) == 0) {
    rest = url.substr(8);
    a.tls = true;
    a.port = 8883;
  } else {
    *error = "the broker '" + url + "' is no mqtt://host:port or mqtts://host:port address";
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  // Tested before the host is split off, as a colon in "user:password@host" would be taken for the
  // port's. The message leaves the address out because it holds the password.
  if (rest.find('@') != std::string::npos) {
    *error = "the broker address holds a user name or password: give [MQTT] Username and PasswordFile instead";
    return false;
  }
  std::string port;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) {
      *error = "the broker '" + url + "' has an unclosed [ in its host";
      return false;
    }
    a.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') {
        *error = "the broker '" + url + "' has text after its host";
        return false;
      }
      port = rest.substr(close + 2);
    }
  } else {
    // Without brackets the last colon starts the port, which is why an IPv6 host needs them. With
    // no colon, substr up to npos takes the whole text.
    const size_t colon = rest.rfind(':');
    a.host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  if (a.host.empty() || a.host.find_first_of("/?# ") != std::string::npos) {
    *error = "the broker '" + url + "' names no host";
    return false;
  }
  // A colon with nothing after it goes to the number check too; only an address without one keeps
  // the scheme's default port.
  if (!port.empty() || (rest.size() && rest.back() == ':')) {
    if (!ParseNumber(port, &a.port) || a.port < 1 || a.port > 65535) {
      *error = "the broker '" + url + "' has no port number from 1 to 65535";
      return false;
    }
  }
  *out = a;
  return true;
}

std::string DefaultTopicPrefix(int comPort) {
  // For host "oven/3" and port 4 the result is "tr5120/oven_3-COM4". Replacing the slash also
  // keeps the station name whole, since that is cut at the last slash.
  std::string host = rt::HostName();
  // Topic levels are separated by '/', and + and # are wildcards: a host
  // name with them (it should have none) keeps them out of the topic.
  for (char &c : host)
    if (c == '/' || c == '+' || c == '#') c = '_';
  if (host.empty()) host = "localhost";
  return "tr5120/" + host + "-COM" + std::to_string(comPort);
}

bool ValidTopicPrefix(const std::string &prefix, std::string *error) {
  // The empty test must come first: front() and back() are undefined on an empty string. Slashes
  // inside are allowed.
  if (prefix.empty() || prefix.find_first_of("+#") != std::string::npos || prefix.front() == '/' ||
      prefix.back() == '/') {
    *error = "[MQTT] TopicPrefix '" + prefix + "' must not be empty, hold + or #, or begin or end with /";
    return false;
  }
  return true;
}

bool ReadPasswordFile(const std::string &path, std::string *password, std::string *error) {
  unsigned mode = 0;
  if (!rt::IsRegularFile(path)) {
    *error = "[MQTT] PasswordFile " + path + " is no file that can be read";
    return false;
  }
  if (!rt::OwnerOnlyFile(path, &mode)) {
    *error = "[MQTT] PasswordFile " + path + " may be read by others (mode " + OctalMode(mode) +
             "); it is not used until only its owner may read it (chmod 600 " + path + ")";
    return false;
  }
  std::ifstream in(rt::PathFromUtf8(path), std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) {
    *error = "[MQTT] PasswordFile " + path + " cannot be read or is empty";
    return false;
  }
  // The file is opened in binary, so a Windows line end leaves its carriage return here; kept, it
  // would become part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *password = line;
  return true;
}

// An empty broker fails here like any other bad address.
bool CheckMqttSettings(const MqttSettings &s, int comPort, MqttConnectionSettings *out, std::string *error) {
  MqttConnectionSettings c;
  if (!ParseBrokerUrl(s.broker, &c.address, error)) return false;
  c.topicPrefix = s.topicPrefix.empty() ? DefaultTopicPrefix(comPort) : s.topicPrefix;
  if (!ValidTopicPrefix(c.topicPrefix, error)) return false;
  if (!s.caFile.empty() && !rt::IsRegularFile(s.caFile)) {
    *error = "[MQTT] CAFile " + s.caFile + " is no file that can be read";
    return false;
  }
  c.caFile = s.caFile;
  c.username = s.username;
  if (!s.passwordFile.empty()) {
    if (!ReadPasswordFile(s.passwordFile, &c.password, error)) return false;
    // The reverse, a user name without a password file, is accepted.
    if (c.username.empty()) {
      *error = "[MQTT] PasswordFile is given without a Username";
      return false;
    }
  }
  c.homeAssistant = s.homeAssistant;
  // "tr5120/oven3" gives "oven3", a prefix without a slash itself. The name cannot be empty, as
  // the prefix check has refused a slash at the end.
  const size_t slash = c.topicPrefix.rfind('/');
  c.stationName = slash == std::string::npos ? c.topicPrefix : c.topicPrefix.substr(slash + 1);
  *out = c;
  return true;
}
