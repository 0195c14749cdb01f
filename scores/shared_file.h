// scores/shared_file.h: how the nodes share the score file and the bulletins.
// Internal to the scores folder.
//
// A reader holds a shared lock, a saving node an exclusive one from its
// re-read until the new file and the bulletins are in place. A new file is
// written whole beside the old one, flushed, and renamed over it, so a node
// killed at any moment leaves either the old file or the new one. A node that
// waited for a lock while the file was being replaced holds a lock on the old
// file, which protects nothing: it opens the file again.
#pragma once
#include <string_view>

#include "host/files.h"

// Opens the score file for reading with the lock that sharing asks for:
// DenyWrite a shared lock, DenyReadWrite an exclusive one. A lock held by
// others for longer than wait_ms in all throws host::DosError 70.
host::File OpenScoreFile(host::Sharing sharing, int wait_ms);

// Puts bytes in place of the file at path in one step; returns the new file,
// still open and exclusively locked. Flushed, the new file is on the disk
// before it takes the name, so not even a crash of the machine leaves half
// of it; the bulletins, made again at every save, need not wait for that.
enum class Flush { ToDisk, No };
host::File ReplaceWhole(std::string_view path, std::string_view bytes, Flush flush);
