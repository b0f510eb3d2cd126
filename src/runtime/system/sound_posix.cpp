// Sound over libcanberra, the desktop's sound service on Linux.
#include "runtime/system/sound.h"

#include <atomic>
#include <mutex>
#include <string>

#ifdef TR_HAVE_CANBERRA
#include <canberra.h>
#endif

#include "runtime/system/platform.h"
#include "runtime/system/sound_files.h"

namespace {

#ifdef TR_HAVE_CANBERRA
// One context for the process, created on first use. Every failure of the
// sound service leaves the program silent; nothing here waits for it.
std::mutex mutex;
ca_context *context = nullptr;
bool contextFailed = false;
const uint32_t kSoundId = 1;
std::atomic<bool> looping{false};
std::string loopPath;

ca_context *Context() {
  if (!context && !contextFailed) {
    if (ca_context_create(&context) != CA_SUCCESS) {
      context = nullptr;
      contextFailed = true;
    }
  }
  return context;
}

void PlayFinished(ca_context *c, uint32_t id, int errorCode, void *);

int Start(ca_context *c, const std::string &path) {
  ca_proplist *props = nullptr;
  if (ca_proplist_create(&props) != CA_SUCCESS) return 0;
  ca_proplist_sets(props, CA_PROP_MEDIA_FILENAME, path.c_str());
  ca_proplist_sets(props, CA_PROP_MEDIA_ROLE, "event");
  int r = ca_context_play_full(c, kSoundId, props, PlayFinished, nullptr);
  ca_proplist_destroy(props);
  return r == CA_SUCCESS ? 1 : 0;
}

// Looping play restarts the sound each time it ends, until StopSoundFile.
void PlayFinished(ca_context *c, uint32_t, int errorCode, void *) {
  if (errorCode != CA_SUCCESS || !looping.load()) return;
  Start(c, loopPath);
}
#endif

}  // namespace

int PlaySoundFile(const char *path, unsigned flags) {
  rt::CountPlayRequest();
#ifdef TR_HAVE_CANBERRA
  std::lock_guard<std::mutex> lock(mutex);
  ca_context *c = Context();
  if (!c) return 0;
  if (flags & SND_NOSTOP) {
    int playing = 0;
    if (ca_context_playing(c, kSoundId, &playing) == CA_SUCCESS && playing) return 0;
  }
  looping = false;
  ca_context_cancel(c, kSoundId);
  const std::string file = rt::ResolveSoundPath(path);
  if (!rt::IsRegularFile(file)) {
    // Without SND_NODEFAULT a missing file rings the desktop's event sound.
    if (!(flags & SND_NODEFAULT)) ca_context_play(c, kSoundId, CA_PROP_EVENT_ID, "bell", nullptr);
    return 0;
  }
  loopPath = file;
  looping = (flags & SND_LOOP) != 0;
  return Start(c, loopPath);
#else
  (void)flags;
  (void)path;
  return 0;
#endif
}

void StopSoundFile() {
#ifdef TR_HAVE_CANBERRA
  std::lock_guard<std::mutex> lock(mutex);
  looping = false;
  if (context) ca_context_cancel(context, kSoundId);
#endif
}
