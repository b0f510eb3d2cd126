#include "publish/publisher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "alarms/alarms.h"
#include "publish/mqtt_connection.h"
#include "publish/mqtt_messages.h"

namespace {

// What waits to be sent: a reading is made into its message on the
// publisher's thread, not on the thread that hands it over.
struct Item {
  bool isReading = false;
  Reading reading;
  std::string leaf;  // the topic under the prefix: "reading", "alarm"
  std::string payload;
  int qos = 0;
};

class Publisher {
 public:
  Publisher(MqttConnectionSettings settings, std::string state)
      : settings_(std::move(settings)), state_(std::move(state)) {}

  bool Start(std::string *error) {
    // The client is made here, so that settings it refuses are told at
    // once; the network (the host name's lookup too) is the publisher
    // thread's.
    if (!connection_.Open(settings_, Topic("state"), PUBLISHED_STATE_OFFLINE,
                          [this](bool connected) { OnConnection(connected); }, error))
      return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    connection_.Close(Topic("state"), PUBLISHED_STATE_OFFLINE);
  }

  void Push(Item item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.size() >= kPublisherQueueLimit) queue_.pop_front();
      queue_.push_back(std::move(item));
    }
    wake_.notify_one();
  }

  void SetState(const char *state) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (state_ == state) return;
      state_ = state;
      stateDirty_ = true;
    }
    wake_.notify_one();
  }

  void SetProfile(const std::string &json) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      profile_ = json;
      profileDirty_ = true;
    }
    wake_.notify_one();
  }

  bool Connected() const { return connected_.load(); }
  size_t Queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }
  unsigned long Sent() const { return sent_.load(); }
  void SetListener(std::function<void(bool)> listener) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = std::move(listener);
  }

 private:
  std::string Topic(const char *leaf) const { return settings_.topicPrefix + "/" + leaf; }

  void OnConnection(bool connected) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connected_ = connected;
      // Everything retained goes again: a broker that restarted without
      // persistence has forgotten it.
      if (connected) stateDirty_ = profileDirty_ = discoveryDirty_ = true;
    }
    wake_.notify_one();
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (listener_) listener_(connected);
  }

  bool Send(const std::string &topic, const std::string &payload, int qos, bool retain) {
    if (connection_.Publish(topic, payload, qos, retain) != 0) return false;
    ++sent_;
    return true;
  }

  // The first connection, tried after 1, 4, 9 and then every 10 s (as the
  // library's network thread does for a connection that broke). False when
  // the publisher stopped first.
  bool FirstConnection(std::unique_lock<std::mutex> &lock) {
    for (int tries = 1;; ++tries) {
      lock.unlock();
      const bool began = connection_.Connect();
      lock.lock();
      if (began) return !stop_;
      const auto pause = std::chrono::seconds(std::min(tries * tries, 10));
      if (wake_.wait_for(lock, pause, [&] { return stop_; })) return false;
    }
  }

  // The publisher's thread: sends while connected, waits otherwise.
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!FirstConnection(lock)) return;
    for (;;) {
      wake_.wait(lock, [&] {
        return stop_ || (connected_ && (stateDirty_ || profileDirty_ || discoveryDirty_ || !queue_.empty()));
      });
      if (stop_) return;
      if (stateDirty_) {
        const std::string state = state_;
        stateDirty_ = false;
        lock.unlock();
        if (!Send(Topic("state"), state, 1, true)) MarkAgain(&stateDirty_, lock);
        if (!lock.owns_lock()) lock.lock();
        continue;
      }
      if (discoveryDirty_ && settings_.homeAssistant && haveUnit_) {
        const unsigned char unit = unit_;
        discoveryDirty_ = false;
        lock.unlock();
        for (const auto &[topic, payload] : DiscoveryMessages(settings_.topicPrefix, settings_.stationName, unit))
          if (!Send(topic, payload, 1, true)) {
            MarkAgain(&discoveryDirty_, lock);
            break;
          }
        if (!lock.owns_lock()) lock.lock();
        continue;
      }
      discoveryDirty_ = false;
      if (profileDirty_) {
        const std::string profile = profile_;
        profileDirty_ = false;
        if (profile.empty()) continue;
        lock.unlock();
        if (!Send(Topic("profile"), profile, 1, true)) MarkAgain(&profileDirty_, lock);
        if (!lock.owns_lock()) lock.lock();
        continue;
      }
      if (queue_.empty()) continue;
      Item item = std::move(queue_.front());
      queue_.pop_front();
      if (item.isReading && settings_.homeAssistant && (!haveUnit_ || unit_ != item.reading.celsius)) {
        // Home Assistant learns the unit from the discovery config: a new
        // unit means new configs before the readings in it.
        haveUnit_ = true;
        unit_ = item.reading.celsius;
        discoveryDirty_ = true;
        queue_.push_front(std::move(item));
        continue;
      }
      lock.unlock();
      if (item.isReading) {
        item.leaf = "reading";
        item.payload = ReadingMessage(item.reading);
        item.isReading = false;
      }
      const bool sent = Send(Topic(item.leaf.c_str()), item.payload, item.qos, false);
      lock.lock();
      if (!sent) {
        // The connection went between our look and the send: the message
        // waits for the next one, first in line.
        queue_.push_front(std::move(item));
        AfterFailedSend(lock);
      }
    }
  }

  // A retained message that did not go: it goes on the next connection.
  void MarkAgain(bool *flag, std::unique_lock<std::mutex> &lock) {
    lock.lock();
    *flag = true;
    AfterFailedSend(lock);
  }

  // The connection's thread tells us of the loss a moment after a send
  // finds it: no spinning until it does.
  void AfterFailedSend(std::unique_lock<std::mutex> &lock) {
    wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stop_; });
  }

  MqttConnectionSettings settings_;
  MqttConnection connection_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  std::string state_, profile_;
  bool stop_ = false, stateDirty_ = true, profileDirty_ = false, discoveryDirty_ = true;
  bool haveUnit_ = false;
  unsigned char unit_ = 1;
  std::atomic<bool> connected_{false};
  std::atomic<unsigned long> sent_{0};
  std::mutex listenerMutex_;
  std::function<void(bool)> listener_;
};

std::mutex g_publisherMutex;
std::shared_ptr<Publisher> g_publisher;  // guarded by g_publisherMutex
std::function<void(bool)> g_listener;    // guarded by g_publisherMutex

std::shared_ptr<Publisher> Current() {
  std::lock_guard<std::mutex> lock(g_publisherMutex);
  return g_publisher;
}

}  // namespace

bool StartPublisher(const MqttConnectionSettings &settings, const char *initialState, std::string *error) {
  StopPublisher();
  auto publisher = std::make_shared<Publisher>(settings, initialState);
  {
    std::lock_guard<std::mutex> lock(g_publisherMutex);
    publisher->SetListener(g_listener);
  }
  if (!publisher->Start(error)) return false;
  std::lock_guard<std::mutex> lock(g_publisherMutex);
  g_publisher = publisher;
  return true;
}

void StopPublisher() {
  std::shared_ptr<Publisher> publisher;
  {
    std::lock_guard<std::mutex> lock(g_publisherMutex);
    publisher.swap(g_publisher);
  }
  if (publisher) publisher->Stop();
}

bool PublisherRunning() { return Current() != nullptr; }

bool PublisherConnected() {
  auto p = Current();
  return p && p->Connected();
}

void SetPublisherConnectionListener(std::function<void(bool connected)> listener) {
  std::lock_guard<std::mutex> lock(g_publisherMutex);
  g_listener = listener;
  if (g_publisher) g_publisher->SetListener(std::move(listener));
}

void PublishReading(const Reading &reading) {
  if (auto p = Current()) {
    Item item;
    item.isReading = true;
    item.reading = reading;
    p->Push(std::move(item));
  }
}

void PublishState(const char *state) {
  if (auto p = Current()) p->SetState(state);
}

int PublishAlarmEvents() {
  return AddAlarmConsumer([](const AlarmEvent &event) {
    if (!Current()) return;
    const nlohmann::json alarm = nlohmann::json::parse(AlarmEventJson(event), nullptr, false);
    if (!alarm.is_discarded()) PublishAlarm(alarm);
  });
}

void PublishAlarm(const nlohmann::json &alarm) {
  auto p = Current();
  if (!p) return;
  Item item;
  item.leaf = "alarm";
  item.payload = alarm.dump();
  item.qos = 1;
  p->Push(std::move(item));
}

void PublishProfile(const std::string &profileJson) {
  if (auto p = Current()) p->SetProfile(profileJson);
}

size_t PublisherQueued() {
  auto p = Current();
  return p ? p->Queued() : 0;
}

unsigned long PublisherSent() {
  auto p = Current();
  return p ? p->Sent() : 0;
}
