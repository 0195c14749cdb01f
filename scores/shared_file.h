// scores/shared_file.h: how the nodes share the score file and the bulletins.
// Internal to the scores folder.
//
// A reader holds a shared lock, a saving node an exclusive one from its
// re-read until the new file and the bulletins are in place. A new file is
// written whole beside the old one, flushed, and renamed over it
// (host::ReplaceWhole), so a node killed at any moment leaves either the old
// file or the new one. A node that waited for a lock while the file was being
// replaced holds a lock on the old file, which protects nothing: it opens the
// file again.
#pragma once
#include <string_view>

#include "host/files.h"

// Opens the score file for reading with the lock that sharing asks for:
// DenyWrite a shared lock, DenyReadWrite an exclusive one. A lock held by
// others for longer than wait_ms in all throws host::DosError 70.
host::File OpenScoreFile(host::Sharing sharing, int wait_ms);
