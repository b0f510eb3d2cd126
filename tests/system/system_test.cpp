/*
 * Checks the run-time layer's byte search, waits, thread pool and sound calls. The wait tests swap
 * in a clock that moves only by hand, and the pool tests hand a record to an end callback and read
 * it back once the pool function has completed. Clock, hooks and poster are process-wide, so a
 * test that sets one puts it back before its locals go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/system/clock.h"
#include "runtime/system/sound.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"

namespace {

TEST(FindPattern, SearchesRawBytesWithAndWithoutCase) {
  // A reply buffer: no terminator, 0xFF fill after the carriage return.
  char buffer[50];
  std::memset(buffer, 0xFF, sizeof buffer);
  // The 17 bytes leave out the literal's terminator, so 0xFF follows at once. The offsets expected
  // below come from this text: "0101r09" starts at 2, "0087.5" at 10, and the carriage return is
  // at 16.
  std::memcpy(buffer, "xx0101r09 0087.5\r", 17);
  struct Case {
    const char *pattern;
    int start, numBytes, caseSensitive, fromRight, expected;
  } cases[] = {
      {"0101R09", 0, 50, 0, 0, 2},   // case ignored: found at its real position
      {"0101R09", 0, 50, 1, 0, -1},  // case kept: the lower-case r does not match
      {"0101r09", 3, 47, 1, 0, -1},  // search starts after the match
      {"0087.5", 0, 50, 1, 0, 10},  {"\r", 0, 50, 1, 0, 16},
      {"0101R09", 0, 8, 0, 0, -1},  // the window is too short to hold the whole pattern
      {"0", 0, 50, 1, 1, 11},       // from the right: the last "0"
      {"", 0, 50, 1, 0, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindPattern(buffer, c.start, c.numBytes, c.pattern, c.caseSensitive, c.fromRight), c.expected)
        << c.pattern << " from " << c.start;
}

class ManualClock : public rt::Clock {
 public:
  double now() override { return t_; }
  // Moves the time on instead of waiting, so a wait ends at once and slept_ adds up what was asked
  // for.
  void sleep(double s) override {
    slept_ += s;
    t_ += s;
  }
  double t_ = 100.0, slept_ = 0;
};

TEST(Waits, SyncWaitWaitsOnlyForWhatIsLeftOfTheInterval) {
  ManualClock clock;
  rt::SetClock(&clock);
  const double begin = Timer();
  clock.t_ += 0.3;  // work done since begin
  // The clock stands at 100.3 and the wait runs to 101.0, which leaves 0.7.
  SyncWait(begin, 1.0);
  EXPECT_NEAR(clock.slept_, 0.7, 1e-9);
  SyncWait(begin, 0.5);  // already past: no wait at all
  EXPECT_NEAR(clock.slept_, 0.7, 1e-9);
  // The clock is a local; left set, it would be a dangling pointer for the next test.
  rt::SetClock(nullptr);
}

TEST(Waits, DelayOnTheUserInterfaceThreadFlushesRedrawsFirst) {
  ManualClock clock;
  rt::SetClock(&clock);
  int flushes = 0;
  double flushedAt = -1;
  rt::Hooks().isUiThread = [] { return true; };
  rt::Hooks().beforeUiThreadWait = [&] {
    ++flushes;
    flushedAt = clock.t_;
  };
  Delay(2.0);
  EXPECT_EQ(flushes, 1);
  EXPECT_DOUBLE_EQ(flushedAt, 100.0);  // before the wait, not after
  rt::Hooks().isUiThread = [] { return false; };
  Delay(1.0);
  EXPECT_EQ(flushes, 1);
  // The hook holds references to this test's locals, so the hooks are reset before those go.
  rt::Hooks() = rt::SystemHooks{};
  rt::SetClock(nullptr);
}

// Filled on the thread that runs the end callback and read by the test, hence the mutex. -99 is a
// value neither pool function gives.
struct EndRecord {
  std::mutex mutex;
  int calls = 0;
  int value = -99;
  int threadId = 0;
  unsigned event = 0;
};

void RecordEnd(int, int, unsigned event, int value, void *data) {
  auto *r = static_cast<EndRecord *>(data);
  std::lock_guard<std::mutex> lock(r->mutex);
  ++r->calls;
  r->value = value;
  r->event = event;
  r->threadId = CmtGetCurrentThreadID();
}

struct Guard {
  ~Guard() { ++*released; }
  std::atomic<int> *released;
};

// Has no return statement: the exit call must not come back, yet still has to unwind the stack so
// that guard counts up.
int ExitsEarly(void *data) {
  Guard guard{static_cast<std::atomic<int> *>(data)};
  CmtExitThreadPoolThread(7);
}

int ReturnsNormally(void *) { return 1; }

TEST(ThreadPool, ExitEndsTheFunctionWithItsValueAndRunsDestructors) {
  std::atomic<int> released{0};
  EndRecord end;
  int id = 0;
  ASSERT_EQ(CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, ExitsEarly, &released,
                                             THREAD_PRIORITY_LOWEST, RecordEnd, EVENT_TP_THREAD_FUNCTION_END,
                                             &end, 0, &id),
            0);
  // The pool thread writes to the locals released and end, so the test waits here before it reads
  // them or returns.
  CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0);
  EXPECT_EQ(released.load(), 1);
  std::lock_guard<std::mutex> lock(end.mutex);
  EXPECT_EQ(end.calls, 1);
  EXPECT_EQ(end.value, 7);
  EXPECT_EQ(end.event, static_cast<unsigned>(EVENT_TP_THREAD_FUNCTION_END));
  EXPECT_NE(end.threadId, CmtGetCurrentThreadID());  // no poster: ran on the pool thread
}

struct Posted {
  static inline std::mutex mutex;
  static inline std::vector<std::pair<void (*)(void *), void *>> queue;
  // The poster is a plain function pointer and cannot capture, which is why the queue is static.
  static void Post(void (*fn)(void *), void *data) {
    std::lock_guard<std::mutex> lock(mutex);
    queue.emplace_back(fn, data);
  }
};

TEST(ThreadPool, EndNoticeForTheUserInterfaceThreadGoesThroughItsPoster) {
  rt::SetUiThreadPoster(Posted::Post, CmtGetCurrentThreadID());
  EndRecord end;
  int id = 0;
  ASSERT_EQ(CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, ReturnsNormally, nullptr,
                                             THREAD_PRIORITY_NORMAL, RecordEnd, EVENT_TP_THREAD_FUNCTION_END,
                                             &end, CmtGetCurrentThreadID(), &id),
            0);
  CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, id, 0);
  {
    std::lock_guard<std::mutex> lock(end.mutex);
    EXPECT_EQ(end.calls, 0);  // not run on the pool thread
  }
  std::vector<std::pair<void (*)(void *), void *>> queue;
  {
    std::lock_guard<std::mutex> lock(Posted::mutex);
    // Emptied under the lock but called outside it, so a notice that posted again would not
    // deadlock.
    queue.swap(Posted::queue);
  }
  ASSERT_EQ(queue.size(), 1u);
  queue[0].first(queue[0].second);  // the event loop delivers it here
  std::lock_guard<std::mutex> lock(end.mutex);
  EXPECT_EQ(end.calls, 1);
  EXPECT_EQ(end.value, 1);
  EXPECT_EQ(end.threadId, CmtGetCurrentThreadID());
  rt::SetUiThreadPoster(nullptr, 0);
}

TEST(Sound, MissingFileIsSilenceNotAnError) {
  const int before = SoundPlayRequests();
  EXPECT_EQ(PlaySoundFile("/nonexistent/Get Ready.wav", SND_ASYNC | SND_NODEFAULT), 0);
  // The counter goes up for a refused play too: it counts requests, not sounds heard.
  EXPECT_EQ(SoundPlayRequests(), before + 1);
  StopSoundFile();
}

}  // namespace
