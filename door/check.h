// door/check.h: jackpotr --check CONFIG [DROPFILE], the sysop's dry run.
// It reads the configuration and the drop file (BBSDEV.DRP through
// BBSDEV_DRP when no drop file is named) as a visit would, and prints each
// value with the file and line it came from, the line the visit would use and
// why, the charset and pacing, and every problem with the message the visit
// would log. It opens no caller's line, score file or error log.
#pragma once
#include <string>
#include <string_view>

// Whether the command tail asks for the dry run ("--check" and what follows).
bool IsCheckRequest(std::string_view command_tail);

// Runs the dry run for the command tail; the report goes to standard output.
// Returns 0 when a visit would start, 1 when it would not.
int RunCheck(const std::string& command_tail);
