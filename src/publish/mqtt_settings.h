// Where and how the station publishes its readings: the [MQTT] group of the
// settings (not one of the five counted values), and the checks that keep a
// broker's password out of the settings, the command line and every log.
//
//   [MQTT]
//   Broker=mqtt://broker.lab:1883       (mqtts://host:8883 with TLS)
//   CAFile=/etc/ssl/certs/lab-ca.pem    (mqtts: the authority the broker's
//                                        certificate is checked against;
//                                        without it the system's)
//   TopicPrefix=tr5120/oven3            (default tr5120/<host>-COM<n>)
//   Username=oven3
//   PasswordFile=/etc/tr5120/mqtt.pw    (first line; mode 0600, owner only)
//   HomeAssistant=1                     (discovery configs; default 0)
#pragma once

#include <string>

struct MqttSettings {
  std::string broker;  // empty: no publishing
  std::string caFile;
  std::string topicPrefix;  // empty: DefaultTopicPrefix
  std::string username;
  std::string passwordFile;
  bool homeAssistant = false;
};

struct BrokerAddress {
  bool tls = false;
  std::string host;
  int port = 1883;
};

// The [MQTT] group as the settings hold it (nothing checked yet). A value
// HomeAssistant that is no switch (1/0, on/off, true/false, yes/no) is told
// in *warning and taken as off.
MqttSettings LoadMqttSettings(std::string *warning);

// mqtt://host[:port] (1883) or mqtts://host[:port] (8883); an IPv6 host in
// brackets. A user name or password in the address is refused: a password
// there would stand in the settings and in every process listing.
bool ParseBrokerUrl(const std::string &url, BrokerAddress *out, std::string *error);

// "tr5120/<host>-COM<n>": one station per machine and port.
std::string DefaultTopicPrefix(int comPort);

// A topic prefix a station may publish under: not empty, no wildcard (+ #),
// no leading or trailing '/'.
bool ValidTopicPrefix(const std::string &prefix, std::string *error);

// The password: the file's first line without its line end. Refused unless
// the file is a regular file only its owner may read (mode 0600 or 0400):
// *error then names the file and its mode, never its content.
bool ReadPasswordFile(const std::string &path, std::string *password, std::string *error);

// Everything a connection needs, checked: the address, the prefix (the
// default filled in for comPort) and the password. False with one line in
// *error naming the setting at fault.
struct MqttConnectionSettings {
  BrokerAddress address;
  std::string caFile;
  std::string topicPrefix;
  std::string username;
  std::string password;
  bool homeAssistant = false;
  std::string stationName;  // the prefix's last part: "<host>-COM<n>"
};
bool CheckMqttSettings(const MqttSettings &settings, int comPort, MqttConnectionSettings *out, std::string *error);
