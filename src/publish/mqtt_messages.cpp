/*
 * Turns readings, a profile run's status and a station's name into JSON text for the broker.
 * Temperatures come in as Celsius and pass through one helper that converts and rounds them. The
 * discovery configs depend on the other messages: their value templates name the pv and sv keys of
 * a reading, so renaming a key there breaks the sensors.
 */
#include "publish/mqtt_messages.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "runtime/system/local_time.h"
#include "setpoint/units.h"

namespace {

const char *UnitLetter(unsigned char celsius) { return celsius ? "C" : "F"; }

// The value as the controller's display shows it.
double Shown(double celsiusValue, unsigned char celsius, int oneDecimal) {
  const double scale = oneDecimal ? 10.0 : 1.0;
  // Converts first, then rounds: 87.46 °C with one decimal gives 874.6, then 875, then 87.5;
  // without decimals it gives 87.
  return std::round(CelsiusToDisplay(static_cast<float>(celsiusValue), celsius) * scale) / scale;
}

// Home Assistant ids: letters, digits, '_' and '-' only.
std::string IdText(const std::string &text) {
  std::string id;
  // The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
  for (char c : text) id += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  return id;
}

}  // namespace

std::string ReadingMessage(const Reading &r) {
  // The ordered type keeps the keys as inserted; plain json would sort them.
  nlohmann::ordered_json j;
  j["time"] = IsoLocalTimeMillis(r.wallTime);
  j["sv"] = Shown(r.setValue, r.celsius, r.oneDecimal);
  j["pv"] = Shown(r.processValue, r.celsius, r.oneDecimal);
  j["unit"] = UnitLetter(r.celsius);
  j["decimals"] = r.oneDecimal ? 1 : 0;
  j["status"] = r.run != 0 ? "monitoring" : "read";
  return j.dump();
}

std::string ProfileMessage(const std::string &name, const ProfileStatus &s, unsigned char celsius,
                           int oneDecimal) {
  nlohmann::ordered_json j;
  j["name"] = name;
  j["state"] = RunStateName(s.state);
  // The engine counts segments and cycles from 0.
  j["segment"] = s.segment + 1;
  j["segments"] = s.segmentCount;
  j["cycle"] = s.cycle + 1;
  j["cycles"] = s.cycles;
  j["target"] = Shown(s.setPoint, celsius, oneDecimal);
  j["unit"] = UnitLetter(celsius);
  j["segment_left_s"] = std::round(s.segmentLeft);
  if (std::isfinite(s.totalLeft))
    j["total_left_s"] = std::round(s.totalLeft);
  else
    j["total_left_s"] = nullptr;
  return j.dump();
}

std::vector<std::pair<std::string, std::string>> DiscoveryMessages(const std::string &prefix,
                                                                   const std::string &station,
                                                                   unsigned char celsius) {
  const std::string node = "tr5120_" + IdText(station);
  nlohmann::ordered_json device;
  device["identifiers"] = {node};
  device["name"] = "TR5120 " + station;
  device["model"] = "TR5120";
  std::vector<std::pair<std::string, std::string>> out;
  // A station that runs is there, monitoring or not.
  const char *availability = "{{ 'offline' if value == 'offline' else 'online' }}";
  for (const char *value : {"pv", "sv"}) {
    nlohmann::ordered_json c;
    c["name"] = std::string(value) == "pv" ? "Process value" : "Set value";
    // The id and the config topic leave the unit out, so configs for a new unit replace the
    // retained ones instead of adding sensors.
    c["unique_id"] = node + "_" + value;
    c["state_topic"] = prefix + "/reading";
    c["value_template"] = std::string("{{ value_json.") + value + " }}";
    // The literal is split because a hex escape would swallow the C or F as further hex digits.
    c["unit_of_measurement"] = celsius ? "\xC2\xB0" "C" : "\xC2\xB0" "F";
    c["device_class"] = "temperature";
    c["state_class"] = "measurement";
    c["availability_topic"] = prefix + "/state";
    c["availability_template"] = availability;
    c["device"] = device;
    out.emplace_back("homeassistant/sensor/" + node + "/" + value + "/config", c.dump());
  }
  // No availability here: this sensor has to show "offline" as its own value.
  nlohmann::ordered_json st;
  st["name"] = "State";
  st["unique_id"] = node + "_state";
  st["state_topic"] = prefix + "/state";
  st["device"] = device;
  out.emplace_back("homeassistant/sensor/" + node + "/state/config", st.dump());
  return out;
}
