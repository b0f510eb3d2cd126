// Sound files through the desktop's sound service (libcanberra on Linux).
// A missing file or no sound service is silence, never an error or a wait.
#pragma once

enum {
  SND_SYNC = 0x0000,
  SND_ASYNC = 0x0001,
  SND_NODEFAULT = 0x0002,
  SND_LOOP = 0x0008,
  SND_NOSTOP = 0x0010,
};

// Plays a sound file with the flags above; returns 1 when play started (or, in
// synchronous mode, finished), 0 otherwise. SND_NOSTOP with a sound playing
// returns 0 without playing; otherwise a new sound stops the one playing.
int PlaySoundFile(const char *path, unsigned flags);
void StopSoundFile();
// Number of PlaySoundFile calls that asked for play (tests count silence).
int SoundPlayRequests();
