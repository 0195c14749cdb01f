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
// either the old file or the new one. The programs never replace the lock
// file; one that someone removes or replaces is met by locking the file at
// the name again (host::TakeLockFile), and a save that held the old one
// merges again under the new (host::LockFileReplaced).
//
// Sharing the score file between nodes, in full:
//
// The locks are on the lock file `JACKPOTR.LCK` beside the score file (`host::OpenLockFile`), never
// on the score file: whoever may read a file may flock it, and others may be let read the score
// file (a web server; an older install's 0644), so a lock on it would let them hold every caller
// up. The lock file is made 0600, or 0660 where the group shares the folder (set-group-ID, or a
// score file the group may write), whatever the umask; one of ours is set so again at each opening,
// another user's that others may open, or one we may not open (the text names its owner), refuses
// the visit before the play; made by root, it is given the score file's owner and group. A lock is
// kept only on the file at the lock file's name: one taken on a file a clean-up job removed or
// replaced meanwhile is taken again on the one there now, and a save whose lock file left its name
// while it held it writes nothing and merges again from a fresh read under the new one (checked
// just before its rename), so the score file opened under the lock is the latest. So does a save
// that finds another score file at the name than the one it read: a node that came in while the
// lock file was gone saved meanwhile. A save
// holds one exclusive lock from its re-read through merge, sort and write, so no node's save is
// lost; the file is replaced whole: the new contents are written beside it, synced, and renamed
// over it, so a node killed at any instant leaves the old or the new file. `jpsetup` takes the same
// exclusive lock to make a score file, `jpscores` and `jpleague export` the shared one to read it;
// a reader that may not open the lock file (a web server's user) reads without it, which is safe as
// the file is only ever replaced whole. jpleague's own run lock (`JPLEAGUE.RUN`) is such a lock
// file too. A waiting node sleeps in flock() and is woken the moment the lock is let go. Nodes
// whose callers hang up together save one after the other, a few milliseconds each, so a save waits
// up to 60 s for its turn (a thousand at once take about 10 s here, bench/save_pileup_bench.cpp),
// the load up to 30 s as its caller is waiting to play, and jpscores and jpleague 2 s (their next
// run reads the file again). Only a hold that outlasts that (a node stopped or stuck) is a sharing
// conflict, error 70, which ends the visit with the locked line at once: there is no second wait.
// The bound is on the program's clock, and the caller's time goes on running while the save waits,
// so a caller whose time ran out meanwhile is let go by the first line printed after the save. The
// weekly reset re-checks `nextReset` under the same lock, and, once its new score file is in place
// and while it still holds the lock on both the old and the new file, adds the ending week to the
// hall of fame (`JACKPOTR.HOF`, replaced whole): a node that resets after it finds the week begun,
// so a week is added once; a hall of fame that is missing, damaged or cannot be written costs one
// error-log line, never the visit. Before the caller plays, the load checks that such a replacement
// could succeed (the kernel's access check says the directory takes a new file and the score file
// is writable, the file system has inodes left, the sticky rule allows it) and ends with a log line
// naming the directory or file otherwise, so no visit is played that cannot be saved; the lock file
// must be usable too. After the locked line of a conflict the log names the holder on a line of its
// own, "The lock is held by process 4242 of user bbs2", from /proc/locks (nothing on Windows, which
// does not tell).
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
  host::FileIdentity read;  // which score file the bytes are of
};
LockedScoreFile ReadLockedScoreFile(host::Sharing sharing, int wait_ms);
// The same on a lock file already open (host::CheckSharedFile opens it).
LockedScoreFile ReadLockedScoreFile(host::File lock, host::Sharing sharing, int wait_ms);

// Takes the lock alone, for a writer that makes the score file itself.
host::File LockScoreFile(host::Sharing sharing, int wait_ms);

