// The connection over libmosquitto. Its network thread (mosquitto_loop_start)
// reads and writes the socket, keeps the connection alive and reconnects;
// mosquitto_publish from another thread only queues the packet for it.
#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "publish/mqtt_connection.h"

const char kMqttNotBuiltText[] = "";

bool MqttBuiltIn() { return true; }

namespace {

// The broker hears from us at least this often; a station gone silent for
// 1.5 times as long is taken for dead and its will published.
constexpr int kKeepAliveSeconds = 30;
// The pause before the n-th try in a row is n * n s (the library's
// "exponential" back-off), at most kReconnectLongest: a broker restarted for
// an update is found again within seconds, one that is gone for the night
// costs a connection attempt every 10 s.
constexpr unsigned kReconnectFirst = 1, kReconnectLongest = 10;

void InitLibraryOnce() {
  static const bool done = [] {
    mosquitto_lib_init();
    return true;
  }();
  (void)done;
}

}  // namespace

struct MqttConnection::Impl {
  mosquitto *mosq = nullptr;
  StateListener listener;
  std::atomic<bool> connected{false};
  bool looping = false;  // the network thread runs
  std::string host;
  int port = 0;
  std::mutex mutex;
  std::condition_variable published;
  int lastMid = -1;
  bool lastDone = false;

  static void OnConnect(mosquitto *, void *self, int rc) {
    auto *impl = static_cast<Impl *>(self);
    if (rc != 0) return;  // refused (bad password...): the library tries again
    impl->connected = true;
    if (impl->listener) impl->listener(true);
  }
  static void OnDisconnect(mosquitto *, void *self, int) {
    auto *impl = static_cast<Impl *>(self);
    const bool was = impl->connected.exchange(false);
    if (was && impl->listener) impl->listener(false);
  }
  static void OnPublish(mosquitto *, void *self, int mid) {
    auto *impl = static_cast<Impl *>(self);
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (mid == impl->lastMid) {
      impl->lastDone = true;
      impl->published.notify_all();
    }
  }
};

MqttConnection::MqttConnection() : impl_(std::make_unique<Impl>()) {}

MqttConnection::~MqttConnection() {
  if (impl_->mosq) Close("", "");
}

bool MqttConnection::Open(const MqttConnectionSettings &s, const std::string &willTopic,
                          const std::string &willPayload, StateListener listener, std::string *error) {
  InitLibraryOnce();
  Impl &impl = *impl_;
  impl.listener = std::move(listener);
  // A client id of the library's choosing: two runs never take each other's
  // session (and will) over.
  impl.mosq = mosquitto_new(nullptr, true, &impl);
  if (!impl.mosq) {
    *error = "the MQTT client could not be made";
    return false;
  }
  mosquitto_int_option(impl.mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(impl.mosq, Impl::OnConnect);
  mosquitto_disconnect_callback_set(impl.mosq, Impl::OnDisconnect);
  mosquitto_publish_callback_set(impl.mosq, Impl::OnPublish);
  int rc = mosquitto_will_set(impl.mosq, willTopic.c_str(), static_cast<int>(willPayload.size()),
                              willPayload.data(), 1, true);
  if (rc == MOSQ_ERR_SUCCESS && !s.username.empty())
    rc = mosquitto_username_pw_set(impl.mosq, s.username.c_str(), s.password.empty() ? nullptr : s.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && s.address.tls)
    rc = mosquitto_tls_set(impl.mosq, s.caFile.empty() ? nullptr : s.caFile.c_str(),
                           s.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_reconnect_delay_set(impl.mosq, kReconnectFirst, kReconnectLongest, true);
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = std::string("the MQTT client refused its settings: ") + mosquitto_strerror(rc);
    mosquitto_destroy(impl.mosq);
    impl.mosq = nullptr;
    return false;
  }
  impl.host = s.address.host;
  impl.port = s.address.port;
  return true;
}

bool MqttConnection::Connect() {
  Impl &impl = *impl_;
  if (!impl.mosq) return false;
  if (impl.looping) return true;
  // The library's network thread reconnects a connection that broke, but
  // not one whose very first try failed: that one is ours to repeat.
  if (mosquitto_connect_async(impl.mosq, impl.host.c_str(), impl.port, kKeepAliveSeconds) != MOSQ_ERR_SUCCESS)
    return false;
  if (mosquitto_loop_start(impl.mosq) != MOSQ_ERR_SUCCESS) return false;
  impl.looping = true;
  return true;
}

int MqttConnection::Publish(const std::string &topic, const std::string &payload, int qos, bool retain) {
  Impl &impl = *impl_;
  if (!impl.mosq || !impl.connected) return -1;
  const int rc = mosquitto_publish(impl.mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                   payload.data(), qos, retain);
  return rc == MOSQ_ERR_SUCCESS ? 0 : -1;
}

void MqttConnection::Close(const std::string &lastTopic, const std::string &lastPayload) {
  Impl &impl = *impl_;
  if (!impl.mosq) return;
  if (impl.connected && !lastTopic.empty()) {
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.lastDone = false;
    int mid = -1;
    if (mosquitto_publish(impl.mosq, &mid, lastTopic.c_str(), static_cast<int>(lastPayload.size()),
                          lastPayload.data(), 1, true) == MOSQ_ERR_SUCCESS) {
      impl.lastMid = mid;
      impl.published.wait_for(lock, std::chrono::seconds(2), [&] { return impl.lastDone; });
    }
  }
  const bool wasConnected = impl.connected.load();
  mosquitto_disconnect(impl.mosq);
  // Without a connection the thread may be waiting to reconnect: it is
  // cancelled rather than waited for.
  if (impl.looping) mosquitto_loop_stop(impl.mosq, !wasConnected);
  impl.looping = false;
  impl.listener = nullptr;
  mosquitto_destroy(impl.mosq);
  impl.mosq = nullptr;
  impl.connected = false;
}
