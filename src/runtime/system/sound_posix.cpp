// Sound over libcanberra, the desktop's sound service on Linux.
#include "runtime/system/sound.h"

#include <atomic>
#include <mutex>
#include <string>

#include "runtime/system/shared_library.h"

#ifdef TR_HAVE_CANBERRA
#include <canberra.h>
#endif

#include "runtime/system/platform.h"
#include "runtime/system/sound_files.h"

namespace {

#ifdef TR_HAVE_CANBERRA
// libcanberra is opened on the first sound, not linked: a run that plays
// none (the command-line modes) never loads it and the sound back ends it
// brings, and a machine without it is silent rather than unable to start.
// Its header still gives the calls' types.
const char kCanberraLibrary[] = "libcanberra.so.0";

struct Canberra {
  decltype(&ca_context_create) contextCreate;
  decltype(&ca_context_play_full) playFull;
  decltype(&ca_context_playing) playing;
  decltype(&ca_context_cancel) cancel;
  decltype(&ca_proplist_create) proplistCreate;
  decltype(&ca_proplist_sets) proplistSets;
  decltype(&ca_proplist_destroy) proplistDestroy;
};

template <typename F>
bool Bind(void *library, const char *name, F *f) {
  *f = reinterpret_cast<F>(SharedLibrarySymbol(library, name, nullptr));
  return *f != nullptr;
}

// The library's calls, or nullptr when it is missing or lacks one. Set once,
// under `mutex`; read-only afterwards (the play-finished callback reads it on
// the library's own thread).
Canberra *LoadCanberra() {
  static Canberra calls;
  void *lib = OpenSharedLibrary(kCanberraLibrary, nullptr);
  if (!lib) return nullptr;
  const bool all = Bind(lib, "ca_context_create", &calls.contextCreate) &&
                   Bind(lib, "ca_context_play_full", &calls.playFull) &&
                   Bind(lib, "ca_context_playing", &calls.playing) &&
                   Bind(lib, "ca_context_cancel", &calls.cancel) &&
                   Bind(lib, "ca_proplist_create", &calls.proplistCreate) &&
                   Bind(lib, "ca_proplist_sets", &calls.proplistSets) &&
                   Bind(lib, "ca_proplist_destroy", &calls.proplistDestroy);
  return all ? &calls : nullptr;
}

// One context for the process, created on first use. Every failure of the
// sound service (or of the library) leaves the program silent; nothing here
// waits for it.
std::mutex mutex;
const Canberra *ca = nullptr;
ca_context *context = nullptr;
bool contextFailed = false;
const uint32_t kSoundId = 1;
std::atomic<bool> looping{false};
std::string loopPath;

ca_context *Context() {
  if (!context && !contextFailed) {
    ca = LoadCanberra();
    if (!ca || ca->contextCreate(&context) != CA_SUCCESS) {
      context = nullptr;
      contextFailed = true;
    }
  }
  return context;
}

void PlayFinished(ca_context *c, uint32_t id, int errorCode, void *);

// Plays what one property names: a file (CA_PROP_MEDIA_FILENAME) or one of
// the desktop's event sounds (CA_PROP_EVENT_ID).
int Start(ca_context *c, const char *property, const std::string &value) {
  ca_proplist *props = nullptr;
  if (ca->proplistCreate(&props) != CA_SUCCESS) return 0;
  ca->proplistSets(props, property, value.c_str());
  ca->proplistSets(props, CA_PROP_MEDIA_ROLE, "event");
  int r = ca->playFull(c, kSoundId, props, PlayFinished, nullptr);
  ca->proplistDestroy(props);
  return r == CA_SUCCESS ? 1 : 0;
}

// Looping play restarts the sound each time it ends, until StopSoundFile.
void PlayFinished(ca_context *c, uint32_t, int errorCode, void *) {
  if (errorCode != CA_SUCCESS || !looping.load()) return;
  Start(c, CA_PROP_MEDIA_FILENAME, loopPath);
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
    if (ca->playing(c, kSoundId, &playing) == CA_SUCCESS && playing) return 0;
  }
  looping = false;
  ca->cancel(c, kSoundId);
  const std::string file = rt::ResolveSoundPath(path);
  if (!rt::IsRegularFile(file)) {
    // Without SND_NODEFAULT a missing file rings the desktop's event sound.
    if (!(flags & SND_NODEFAULT)) Start(c, CA_PROP_EVENT_ID, "bell");
    return 0;
  }
  loopPath = file;
  looping = (flags & SND_LOOP) != 0;
  return Start(c, CA_PROP_MEDIA_FILENAME, loopPath);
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
  if (context) ca->cancel(context, kSoundId);
#endif
}
