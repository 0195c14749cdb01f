// door/startup.h: the game program from its command line to the end of a visit.
#pragma once
#include <string>

// Runs the game for the command tail (the text after the program's name);
// returns the exit code, always 0.
int RunJackpotr(const std::string& command_tail);

// The command tail with leading blanks skipped and a to z in capitals.
std::string NormalizeCommandLine(const std::string& tail);

// The usage screen of an empty command line.
void ShowUsageScreen();
