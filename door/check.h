// door/check.h: jackpotr --check CONFIG [DROPFILE], the sysop's dry run.
// It reads the configuration and the drop file (BBSDEV.DRP through
// BBSDEV_DRP when no drop file is named) as a visit would, and prints each
// value with the file and line it came from, the line the visit would use and
// why, the charset and pacing, and every problem with the message the visit
// would log: also what the visit only fails on once it runs (a bulletin
// folder that cannot take the bulletin, a score file this user cannot read,
// a BBS that relays the caller through standard input while it leaves the
// drop file's socket open too), each asked of the system as this user would
// be. It opens no caller's line, score file or error log.
#pragma once
#include <string>
#include <string_view>

// Whether the command tail asks for the dry run ("--check" and what follows).
bool IsCheckRequest(std::string_view command_tail);

// Runs the dry run for the command tail; the report goes to standard output.
// Returns 0 when a visit would start, 1 when it would not.
// settings: the environment's, as a visit reads them.
namespace host {
struct Settings;
}
int RunCheck(const std::string& command_tail, const host::Settings& settings);
