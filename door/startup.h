// door/startup.h: the game program from its command line to the end of a visit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/line/charset.h"

struct BbsDevResult;
struct Door;
struct DoorVisit;
struct DropFileResult;
class SerialCaller;

// Runs the game for the command tail (the text after the program's name);
// returns the exit code, always 0.
int RunJackpotr(const std::string& command_tail);

// The command tail with leading blanks skipped and a to z in capitals.
std::string NormalizeCommandLine(const std::string& tail);

// The seconds a visit is granted for the drop file's minutes left (read as a
// number; a fraction counts): at most kMostMinutesLeft minutes either way.
std::int32_t SecondsGranted(const std::string& minutesLeft);

// The usage screen of an empty command line.
void ShowUsageScreen();

// The two words of a normalized command line, configFilePath and
// dropFilePath, each spelt as in given (the line before
// NormalizeCommandLine), when there was one.
void SplitCommandLine(DoorVisit& visit, const std::string& line, const std::string& given);

// The drop file the command line names (a BBSDEV.DRP among them), else the
// BBSDEV.DRP that BBSDEV_DRP names; a BBSDEV.DRP may give the board's name
// (where visit.bbsName is empty) and the caller's charset (else left as it
// is).
// bbsdev_result, when given, receives all the BBSDEV.DRP reader said.
DropFileResult ReadTheDropFile(DoorVisit& visit, std::optional<host::Charset>& charset,
                               BbsDevResult* bbsdev_result = nullptr);

// Start-up of a visit for a non-empty, normalized command line: local
// defaults, or the configuration, the drop file and the caller's port.
// given: the command line before NormalizeCommandLine, when there was one.
void StartVisit(Door& door, const std::string& line, SerialCaller& caller, const std::string& given = {});
// The fixed sequence of one visit. It returns when the visit ended as it
// should (the door closed); any other way out throws DoorExit.
void MainFlow(Door& door);
