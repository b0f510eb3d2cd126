/*
 * Turns the sound name a player receives into the path it opens, and keeps one atomic tally of
 * play requests for the whole process.
 */
#include "runtime/system/sound_files.h"

#include <atomic>

#include "runtime/system/platform.h"
#include "runtime/system/sound.h"

namespace {
std::atomic<int> playRequests{0};
}  // namespace

namespace rt {

std::string ResolveSoundPath(const char *path) {
  if (!path) return "";
  const std::string name = path;
  if (name.empty() || IsAbsolutePath(name) || IsRegularFile(name)) return name;
  const std::string folder = ExecutableFolder();
  if (folder.empty()) return name;
  const std::string besideExe = JoinPath(folder, name);
  // Found in neither place, the name comes back unchanged and fails the players' own file check.
  return IsRegularFile(besideExe) ? besideExe : name;
}

void CountPlayRequest() { playRequests.fetch_add(1); }

}  // namespace rt

int SoundPlayRequests() { return playRequests.load(); }
