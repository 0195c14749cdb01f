// scores/scores.h: players, scores and bulletins. The weekly table of players
// and the game-wide records live in the score file "JACKPOTR.SCO", shared by
// every node that runs the game in the same directory; a visit loads it at
// its start and merges its result into it at its end, under one lock, so no
// node's save is lost, and replaces it whole, so no reader ever sees half.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "console/door.h"
#include "host/files.h"


// How long a program waits for a node's hold on a shared file before it
// counts as a sharing conflict. A save takes milliseconds, but nodes that end
// together save one after the other: a save waits its turn behind a thousand
// others, and only a hold that outlasts them all (a node stopped or stuck)
// costs the visit. The load waits less, as its caller is waiting to play;
// programs beside the door (the web page, the league) retry on their next run.
constexpr int kSaveWaitMs = 60000;
constexpr int kLoadWaitMs = 30000;
constexpr int kLockWaitMs = 2000;

// ---- The score file ----
// The file's contents as read: the header and the player lines in order.
struct ScoreFileContents {
  ScoreHeader header;
  std::vector<PlayerRecord> players;
};

// The file's bytes for the header and positions 1 to count of the table.
std::string ScoreFileText(const ScoreHeader& header, const PlayerTable& table, int count);
// Reads the bytes by the reading rules; malformed contents throw host::DosError
// (62 past the end, 13 not a number, 9 more players than the table holds).
ScoreFileContents ParseScoreFile(std::string_view bytes);
// The score file's bytes, read as a drop file is: a regular file, through a
// link only when the link is this user's or root's, no larger than
// kMostScoreFileBytes.
std::string ReadScoreFileBytes(host::FileIdentity* read = nullptr);
// A caller's name as the file can hold it: a double quote would end the
// quoted field, so it is kept as an apostrophe.
std::string StoredName(std::string_view caller_name);

// Loads the table at the start of a visit and applies the weekly reset.
// Before that it ends the program with a log line naming the directory or
// the file when the save could not replace the score file (a directory that
// cannot take a new file, a read-only score file) or could not take its lock
// (a lock file it may not open, or one others may), so that no caller plays
// a visit that cannot be saved.
void LoadPlayerTable(Door& door);
// Reads the file whole into the header and the table and looks for the
// caller, as guarded step `step` (100 at the load, 102 at the save). The
// returned lock file holds the lock: shared at the load, exclusive at the
// save until the new file is in place; read is which score file it read.
struct ScoreFileHold {
  host::File lock;
  host::FileIdentity read;
};
ScoreFileHold ReadScoreFile(Door& door, int step);
// The caller's bankroll from the record found, or a newcomer's record.
void FindOrCreatePlayer(Door& door);
// Writes the header and at most 500 players in place of the file (guarded
// step 104) under the lock file held (ReadScoreFile's); the new file comes
// back open and locked. Nothing when the lock file left its name while held,
// or another score file than the one read stands at its name: nothing was
// written, and the save starts over from its re-read.
std::optional<host::File> WriteScoreFile(Door& door, const ScoreFileHold& held);

// ---- Weeks and days ----
// Empties the table and remembers last week's leader, unless another node
// did it first; the check and the write happen under one lock (step 110).
void WeeklyReset(Door& door);
// Refuses a caller who already played today and closes the door (false);
// true when the caller may play.
[[nodiscard]] bool EnforceOncePerDay(Door& door);

// ---- Game over and saving ----
void GameOver(Door& door);
// Merges the visit into the file as it stands now, ranks and writes it and the
// bulletins. A visit is saved once: a second call adds nothing.
void SaveScores(Door& door);
// Ranks positions 1 to playerCount by score, highest first; equal scores keep
// their order; currentPlayer follows the caller's record.
void SortPlayers(PlayerTable& table);

// ---- Screens ----
void ShowScoreboard(Door& door);
void ShowStats(Door& door);

// ---- Bulletins ----
std::string AnsiBulletinText(const ScoreHeader& header, const PlayerTable& table);
std::string TextBulletinText(const ScoreHeader& header, const PlayerTable& table);
// Writes both bulletins at their configured paths (an empty path: none).
void WriteBulletins(Door& door);

// ---- For the programs beside the door ----
// Reads the score file in the current directory under the shared lock a
// visit's load takes, holding it only while reading (without it where this
// user may not use the lock file: the file is replaced whole, never written
// in place); throws host::DosError as ParseScoreFile does, 53 when there is
// no file, 70 when a save holds it too long.
ScoreFileContents ReadScoreFileShared();
// The contents as the table the bulletins and screens take.
PlayerTable TableOf(const ScoreFileContents& contents);
// Puts bytes in place of the file at path in one step, as the bulletins are
// replaced: no reader ever sees half of it.
void ReplaceFileWhole(std::string_view path, std::string_view bytes);
