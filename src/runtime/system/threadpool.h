// A small thread pool in the shape the program schedules its worker with.
#pragma once

typedef int (*ThreadFunctionPtr)(void *functionData);
typedef void (*ThreadFunctionCallbackPtr)(int poolHandle, int functionID, unsigned event, int value,
                                          void *callbackData);

enum {
  DEFAULT_THREAD_POOL_HANDLE = -1,
  THREAD_PRIORITY_LOWEST = -2,
  THREAD_PRIORITY_NORMAL = 0,
  EVENT_TP_THREAD_FUNCTION_BEGIN = 1,
  EVENT_TP_THREAD_FUNCTION_END = 2,
  OPT_TP_PROCESS_EVENTS_WHILE_WAITING = 1,
};

// Runs fn(data) on a pool thread. When the function ends (by return or by
// CmtExitThreadPoolThread) and eventMask has EVENT_TP_THREAD_FUNCTION_END,
// callback(pool, id, EVENT_TP_THREAD_FUNCTION_END, value, callbackData) runs on
// the thread whose id is callbackThreadId: the user-interface thread's id
// delivers it through the event loop; any other id runs it on the pool thread.
// Returns 0 or a negative error; *functionId receives the function's id.
int CmtScheduleThreadPoolFunctionAdv(int poolHandle, ThreadFunctionPtr fn, void *data, int priority,
                                     ThreadFunctionCallbackPtr callback, unsigned eventMask,
                                     void *callbackData, int callbackThreadId, int *functionId);
// Ends the calling pool function at once with the given value. Unwinds the
// function's frames (destructors run, locks held by guards are released).
[[noreturn]] void CmtExitThreadPoolThread(int value);
int CmtGetCurrentThreadID();
// Waits until the function with this id has ended (0), or returns at once
// with a negative code when it is unknown. Used at shutdown and by tests.
int CmtWaitForThreadPoolFunctionCompletion(int poolHandle, int functionId, int options);
// Waits until every function scheduled has ended and joins its thread: the
// orderly shutdown's last word on the pool (0; negative on a pool thread).
// Functions may be scheduled again afterwards.
int CmtDiscardThreadPool(int poolHandle);
// Number of pool functions scheduled and not yet ended.
int CmtActiveThreadPoolFunctions();

namespace rt {
// Set by the panel model: delivers fn on the user-interface thread.
void SetUiThreadPoster(void (*post)(void (*fn)(void *), void *data), int uiThreadId);
}  // namespace rt
