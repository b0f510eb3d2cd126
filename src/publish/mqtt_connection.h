// One connection to an MQTT broker, on a network thread of its own (the
// library's): it connects in the background, reconnects with a growing
// pause (1, 4, 9 s, then every 10 s) while the broker is away, and leaves a last
// will with the broker. Only the publisher (publish/publisher.h) uses it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "publish/mqtt_settings.h"

// False in a build without the MQTT library (Windows): publishing is then
// refused with kMqttNotBuiltText.
bool MqttBuiltIn();
extern const char kMqttNotBuiltText[];

class MqttConnection {
 public:
  // Told on the network thread whenever the connection comes or goes.
  using StateListener = std::function<void(bool connected)>;

  MqttConnection();
  ~MqttConnection();
  MqttConnection(const MqttConnection &) = delete;
  MqttConnection &operator=(const MqttConnection &) = delete;

  // Makes the client (nothing goes over the network yet). The will is
  // published by the broker, retained, when the connection breaks without a
  // goodbye (a crash, kill -9, a cut cable). False with the reason when the
  // settings cannot be used at all.
  bool Open(const MqttConnectionSettings &settings, const std::string &willTopic, const std::string &willPayload,
            StateListener listener, std::string *error);
  // The first connection: looks the host up and starts connecting (on the
  // calling thread), and once that began, the network thread, which from
  // then on reconnects by itself. False when the broker could not even be
  // tried (no such host, nobody listening): the caller tries again later.
  bool Connect();
  // Hands a message to the network thread: 0, or negative when there is no
  // connection (nothing was taken).
  int Publish(const std::string &topic, const std::string &payload, int qos, bool retain);
  // Publishes a last message (retained, QoS 1) and waits for the broker to
  // take it (at most about 2 s), says goodbye and ends the network thread.
  // Without a connection it only ends the thread.
  void Close(const std::string &lastTopic, const std::string &lastPayload);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
