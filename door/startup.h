// door/startup.h: the game program from its command line to the end of a visit.
#pragma once
#include <string>

struct Door;
class SerialCaller;

// Runs the game for the command tail (the text after the program's name);
// returns the exit code, always 0.
int RunJackpotr(const std::string& command_tail);

// The command tail with leading blanks skipped and a to z in capitals.
std::string NormalizeCommandLine(const std::string& tail);

// The usage screen of an empty command line.
void ShowUsageScreen();

// Start-up of a visit for a non-empty, normalized command line: local
// defaults, or the configuration, the drop file and the caller's port.
// given: the command line before NormalizeCommandLine, when there was one.
void StartVisit(Door& door, const std::string& line, SerialCaller& caller, const std::string& given = {});
// The fixed sequence of one visit. It returns when the visit ended as it
// should (the door closed); any other way out throws DoorExit.
void MainFlow(Door& door);
