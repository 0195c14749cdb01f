// scores/shared_file.h: how the nodes share the score file and the bulletins.
// Internal to the scores folder.
//
// The locks are taken on the lock file JACKPOTR.LCK beside the score file,
// never on the score file itself: others may be let read the score file (a
// web server, an older install's 0644), and a lock on what they can read
// would let them hold every caller up. Only the door's user and group can
// open the lock file. A reader holds a shared lock, a saving node an
// exclusive one from its re-read until the new file and the bulletins are in
// place. A new file is written whole beside the old one, flushed, and
// renamed over it (host::ReplaceWhole), so a node killed at any moment leaves
// either the old file or the new one; the lock file itself is never replaced.
#pragma once
#include <string>

#include "host/files.h"

// The score file read under the lock that sharing asks for: DenyWrite a
// shared lock, DenyReadWrite an exclusive one. `lock` holds it until it is
// closed. A lock held by others for longer than wait_ms throws host::DosError
// 70 (naming the holder where the system can); a lock file that cannot be
// used throws its own DosError, as does the score file's opening.
struct LockedScoreFile {
  host::File lock;
  std::string bytes;
};
LockedScoreFile ReadLockedScoreFile(host::Sharing sharing, int wait_ms);
// The same on a lock file already open (host::CheckSharedFile opens it).
LockedScoreFile ReadLockedScoreFile(host::File lock, host::Sharing sharing, int wait_ms);

// Takes the lock alone, for a writer that makes the score file itself.
host::File LockScoreFile(host::Sharing sharing, int wait_ms);

