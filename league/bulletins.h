// league/bulletins.h: the league's standings as two bulletins for the BBS to
// show, ANSI and plain text, in the style of the game's own: CP437, CR LF,
// the same colours and centring. Both are replaced whole.
#pragma once
#include <string>

#include "league/results.h"
#include "league/settings.h"

std::string LeagueAnsiBulletin(const LeagueBoard& board);
std::string LeagueTextBulletin(const LeagueBoard& board);
// Writes both at the paths the settings name (an empty path: none); throws
// host::DosError when a path cannot be written.
void WriteLeagueBulletins(const LeagueSettings& settings, const LeagueBoard& board);
