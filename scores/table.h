// scores/table.h: helpers of the player table that loading and saving share.
// Internal to the scores folder.
#pragma once
#include "common/records.h"

// Adds an empty record after the last and returns its position. A full table
// (501 read from a file that should never hold more than 500) makes room in
// its last place instead, which the write would drop anyway.
int AppendPosition(PlayerTable& table);

struct Door;
struct ScoreFileContents;
// Ends the visit with the missing-file error when there is no score file.
void RequireScoreFile(Door& door);
// What a read of the file leaves in the Door: the header, the table, and
// where the caller's record is (the last one with the caller's very name).
void TakeContents(Door& door, const ScoreFileContents& contents);
