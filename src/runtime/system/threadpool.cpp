#include "runtime/system/threadpool.h"

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/system/platform.h"

namespace {

// Thrown by CmtExitThreadPoolThread and caught where the pool called the
// function: ends the function "at once" while running the destructors of
// everything on its stack (port locks among them).
struct ThreadExit {
  int value;
};

struct Function {
  std::thread thread;
  bool done = false;
};

struct EndNotice {
  ThreadFunctionCallbackPtr callback;
  int functionId;
  int value;
  void *data;
};

// Never destroyed, as the table below: a function a test (or a program
// ending without its orderly shutdown) left running still takes the lock
// and tells its end after the process's statics are gone.
std::mutex &poolMutex = *new std::mutex;
std::condition_variable &ended = *new std::condition_variable;
// Never destroyed: the threads are joined in the program's orderly shutdown
// (CmtDiscardThreadPool), not by a static destructor that would run while
// other statics a thread still uses are already gone.
std::map<int, std::unique_ptr<Function>> &functions = *new std::map<int, std::unique_ptr<Function>>;
int nextFunctionId = 1;

std::atomic<void (*)(void (*)(void *), void *)> uiPoster{nullptr};
std::atomic<int> uiThreadId{0};
std::atomic<int> nextThreadId{1};

void DeliverEndNotice(void *p) {
  std::unique_ptr<EndNotice> notice(static_cast<EndNotice *>(p));
  notice->callback(DEFAULT_THREAD_POOL_HANDLE, notice->functionId, EVENT_TP_THREAD_FUNCTION_END,
                   notice->value, notice->data);
}

void LowerPriority() { rt::LowerThisThreadPriority(); }

// Joins the threads of functions that have ended. Called with the mutex held.
void ReapEnded() {
  for (auto it = functions.begin(); it != functions.end();) {
    if (it->second->done && it->second->thread.joinable() &&
        it->second->thread.get_id() != std::this_thread::get_id()) {
      it->second->thread.join();
      it = functions.erase(it);
    } else {
      ++it;
    }
  }
}

// At the process's end, functions that have ended are joined (those still
// running are left alone: waiting for them could hang the exit). The
// program joins every one in its orderly shutdown; this is for a process
// that ends without it (a test, a failed start).
void JoinEndedAtExit() {
  std::lock_guard<std::mutex> lock(poolMutex);
  ReapEnded();
}

}  // namespace

int CmtGetCurrentThreadID() {
  thread_local int id = nextThreadId.fetch_add(1);
  return id;
}

int CmtScheduleThreadPoolFunctionAdv(int poolHandle, ThreadFunctionPtr fn, void *data, int priority,
                                     ThreadFunctionCallbackPtr callback, unsigned eventMask,
                                     void *callbackData, int callbackThreadId, int *functionId) {
  if (!fn || poolHandle != DEFAULT_THREAD_POOL_HANDLE) return -1;
  std::lock_guard<std::mutex> lock(poolMutex);
  static const bool joinAtExit = std::atexit(JoinEndedAtExit) == 0;
  (void)joinAtExit;
  ReapEnded();
  const int id = nextFunctionId++;
  auto entry = std::make_unique<Function>();
  Function *f = entry.get();
  const bool notifyEnd = callback && (eventMask & EVENT_TP_THREAD_FUNCTION_END);
  try {
    f->thread = std::thread([=] {
      if (priority <= THREAD_PRIORITY_LOWEST) LowerPriority();
      int value;
      try {
        value = fn(data);
      } catch (const ThreadExit &exit) {
        value = exit.value;
      }
      if (notifyEnd) {
        auto *notice = new EndNotice{callback, id, value, callbackData};
        auto post = uiPoster.load();
        if (post && callbackThreadId == uiThreadId.load()) {
          post(DeliverEndNotice, notice);
        } else {
          DeliverEndNotice(notice);
        }
      }
      std::lock_guard<std::mutex> doneLock(poolMutex);
      f->done = true;
      ended.notify_all();
    });
  } catch (const std::system_error &) {
    return -2;  // no thread could be started
  }
  functions.emplace(id, std::move(entry));
  if (functionId) *functionId = id;
  return 0;
}

void CmtExitThreadPoolThread(int value) { throw ThreadExit{value}; }

int CmtWaitForThreadPoolFunctionCompletion(int, int functionId, int) {
  std::unique_lock<std::mutex> lock(poolMutex);
  auto it = functions.find(functionId);
  if (it == functions.end()) return 0;  // ended and reaped long ago
  Function *f = it->second.get();
  if (f->thread.get_id() == std::this_thread::get_id()) return -1;
  ended.wait(lock, [&] { return f->done; });
  return 0;
}

int CmtDiscardThreadPool(int poolHandle) {
  if (poolHandle != DEFAULT_THREAD_POOL_HANDLE) return -1;
  std::unique_lock<std::mutex> lock(poolMutex);
  for (const auto &entry : functions)
    if (entry.second->thread.get_id() == std::this_thread::get_id()) return -1;
  ended.wait(lock, [] {
    for (const auto &entry : functions)
      if (!entry.second->done) return false;
    return true;
  });
  // Ended functions' threads have nothing left to do but return.
  for (auto &entry : functions)
    if (entry.second->thread.joinable()) entry.second->thread.join();
  functions.clear();
  return 0;
}

int CmtActiveThreadPoolFunctions() {
  std::lock_guard<std::mutex> lock(poolMutex);
  int n = 0;
  for (auto &entry : functions) n += entry.second->done ? 0 : 1;
  return n;
}

namespace rt {
void SetUiThreadPoster(void (*post)(void (*fn)(void *), void *data), int threadId) {
  uiPoster.store(post);
  uiThreadId.store(threadId);
}
}  // namespace rt
