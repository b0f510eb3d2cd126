// A build without the MQTT library (the Windows build): publishing is
// refused, with the reason, wherever it is asked for.
#include "publish/mqtt_connection.h"

const char kMqttNotBuiltText[] =
    "MQTT publishing is not part of this build of the program (it was built without libmosquitto)";

bool MqttBuiltIn() { return false; }

struct MqttConnection::Impl {};

MqttConnection::MqttConnection() : impl_(std::make_unique<Impl>()) {}
MqttConnection::~MqttConnection() = default;

bool MqttConnection::Open(const MqttConnectionSettings &, const std::string &, const std::string &, StateListener,
                          std::string *error) {
  *error = kMqttNotBuiltText;
  return false;
}

bool MqttConnection::Connect() { return false; }

int MqttConnection::Publish(const std::string &, const std::string &, int, bool) { return -1; }

void MqttConnection::Close(const std::string &, const std::string &) {}
