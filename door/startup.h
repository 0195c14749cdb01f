// door/startup.h: the game program from its command line to the end of a visit.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/line/charset.h"

namespace host {
struct Settings;
}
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
// BBSDEV.DRP that BBSDEV_DRP names (bbsdev_variable, as the settings have
// it); a BBSDEV.DRP may give the board's name (where visit.bbsName is empty)
// and the caller's charset (else left as it is).
// bbsdev_result, when given, receives all the BBSDEV.DRP reader said.
DropFileResult ReadTheDropFile(DoorVisit& visit, const std::string& bbsdev_variable,
                               std::optional<host::Charset>& charset, BbsDevResult* bbsdev_result = nullptr);

// Start-up of a visit for a non-empty, normalized command line: local
// defaults, or the configuration, the drop file and the caller's port.
// given: the command line before NormalizeCommandLine, when there was one.
void StartVisit(Door& door, const host::Settings& settings, const std::string& line, SerialCaller& caller,
                const std::string& given = {});
// The one way to play a visit, whatever its source: start (which fills the
// Door from its source and opens the caller's line), the local screen on the
// watch socket, the main flow, in the settings that hold for every source
// (the watch folder, the keys' escape time). Every way out ends here.
void PlayVisit(Door& door, const host::Settings& settings, const std::function<void()>& start);

// Takes down what a run set up (the watch socket, the local screen) and
// writes the reports at exit; declared after the Door, whose facts the watch
// socket reads to the end.
struct RunEnd {
  RunEnd() = default;
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;
  ~RunEnd();
};

// The steps of start-up each source of a visit takes. BeginStartUp: the
// local screen's adapter and cursor. ReadConfiguration: the configuration
// file, or the error exit. TakeCallerPort: a remote caller's port once
// opened (the error exit when it failed), the line's charset settled.
// FinishStartUp: the moment the visit's time runs out, the cursor.
void BeginStartUp(Door& door);
void ReadConfiguration(Door& door);
void TakeCallerPort(Door& door, SerialCaller& caller);
void FinishStartUp(Door& door);

// The fixed sequence of one visit. It returns when the visit ended as it
// should (the door closed); any other way out throws DoorExit.
void MainFlow(Door& door);
