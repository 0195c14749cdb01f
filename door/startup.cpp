// door/startup.cpp: start-up of the game program and the fixed sequence of a visit.
#include "door/startup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/config_record.h"
#include "common/format.h"
#include "common/version.h"
#include "console/console.h"
#include "door/bbsdev.h"
#include "door/check.h"
#include "door/dropfiles.h"
#include "door/serial_caller.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/files.h"
#include "host/hardware/keyboard.h"
#include "host/line/line_choice.h"
#include "host/report.h"
#include "host/settings.h"
#include "host/wait.h"
#include "host/watch/watch.h"
#include "machine/machine.h"
#include "menus/menus.h"
#include "pc/pc.h"
#include "scores/dayofwk.h"
#include "scores/scores.h"

namespace {

// An error number for failures that carry none of their own.
constexpr int kInternalError = 51;

void ChooseDisplayModeFromGraphics(Door& door) {
  if (door.visit.graphics == "COLOR") SetColorMode(door);
  if (door.visit.graphics == "MONO") SetTextMode(door);
}

}  // namespace

void ReadConfiguration(Door& door) {
  const GameConfig config = ReadGameConfig(door.visit.configFilePath);
  if (!config.found) {
    door.visit.errorText = config.errorText;
    ErrorExit(door);
  }
  door.visit.bbsName = config.bbsName;
  door.visit.ansiBulletinPath = config.ansiBulletinPath;
  door.visit.asciiBulletinPath = config.asciiBulletinPath;
  door.visit.com3Base = config.com3Base;
  door.visit.com3Irq = config.com3Irq;
  door.visit.com4Base = config.com4Base;
  door.visit.com4Irq = config.com4Irq;
}

DropFileResult ReadTheDropFile(DoorVisit& visit, const std::string& bbsdev_variable,
                               std::optional<host::Charset>& charset, BbsDevResult* bbsdev_result) {
  const bool from_variable = visit.dropFilePath.empty() && !bbsdev_variable.empty();
  if (!from_variable && !IsBbsDevPath(visit.dropFilePath)) return ReadDropFile(visit);
  const BbsDevResult result =
      from_variable ? ReadBbsDevOfVariable(bbsdev_variable, visit) : ReadBbsDev(visit.dropFilePath, visit);
  if (bbsdev_result != nullptr) *bbsdev_result = result;
  if (!result.drop.errorText.empty()) return result.drop;
  if (visit.bbsName.empty()) visit.bbsName = result.boardName;
  charset = result.charset;
  return result.drop;
}

void TakeCallerPort(Door& door, SerialCaller& caller) {
  auto& visit = door.visit;
  if (caller.error() != 0) {
    visit.errorText = "Error: Problem opening com port '" + visit.comPortName + "'" + OnDateAtTime();
    ErrorExit(door, "Error: " + caller.problem() + OnDateAtTime());
  }
  caller.SetFlowControl("CTS");
  door.port = &caller;
  visit.portOpen = true;
  const host::LineChoice& line = caller.lineUsed();
  visit.portLine = host::LineText(line);
  // A line already at its end (a closed socket, /dev/null) has no caller on it.
  if (!caller.CarrierDetect()) NoCallerOnLine(door);
  for (const std::string& note : caller.notes()) AppendErrorLog(note + OnDateAtTime());
  // Before the first screen; only a caller with ANSI is asked.
  const host::Charset charset = caller.SettleCharset(door.con.ansiMode);
  AskForPasteMarks(door);
  // The sysop sees the line and charset of each visit in jpwatch's list; the
  // error log is for errors.
  auto& facts = door.facts;
  facts.line = host::LineText(line, host::LineDetail::Brief);
  facts.charset = charset;
}

namespace {

// Start-up steps 11 to 19 for a remote caller: the port and the display mode.
void OpenCallerPort(Door& door, const host::LineSettings& settings, SerialCaller& caller,
                    const host::LineChoice& drop_file_line, std::optional<host::Charset> stated_charset) {
  auto& visit = door.visit;
  visit.portNameAtStart = visit.comPortName;
  ChooseDisplayModeFromGraphics(door);
  caller.Open(settings, visit.comPortName, visit.com3Base, visit.com3Irq, visit.com4Base,
              visit.com4Irq, drop_file_line, stated_charset);
  TakeCallerPort(door, caller);
}

void StartLocal(Door& door) {
  auto& visit = door.visit;
  door.facts.line = "local";
  visit.localMode = 1;
  visit.callerName = "SysOp";
  visit.connectSpeed = "Local";
  visit.minutesLeft = "1000";
  visit.bbsName = "DOS";
  if (door.con.monoLocal) {
    SetMonoAnsiMode(door);
  } else {
    SetColorMode(door);
  }
  visit.localScreenOn = 1;
}

// The local screen and the sysop keys on the node's watch socket (jpwatch).
void OfferLocalScreen(Door& door, const host::Settings& settings) {
  door.facts.callerName = door.visit.callerName;
  door.facts.node = door.visit.nodeNumber;
  host::watch::Start(
      door.facts.node, door.facts, [](const std::string& line) { AppendErrorLog(line + OnDateAtTime()); },
      host::watch::WatchDirectoryOf(settings.watchDirectory));
}

// Until the sysop's terminal shows the whole screen no visit has begun: q,
// Esc or Ctrl-C leave, and so does a hang-up, with nothing to save. Other
// keys are dropped, not kept for a visit the sysop cannot see.
bool WaitForWholeScreen() {
  if (!host::display::TooSmall()) return true;
  host::display::SetTooSmallHint("Make it larger to start, or press q, Esc or Ctrl-C to leave.");
  struct ClearHint {
    ~ClearHint() { host::display::SetTooSmallHint(""); }
  } clear_hint;
  for (;;) {
    const std::string key = host::keyboard::ReadKey();  // takes a resize too
    if (key == "q" || key == "Q" || key == "\x1b" || key == "\x03") return false;
    if (host::HangupRequested()) return false;
    if (!key.empty()) continue;
    if (!host::display::TooSmall()) return true;
    // The deadline covers a resize signalled just before the wait began.
    if (host::WaitUntil(host::NowMs() + 500) == host::Woke::Hangup) return false;
  }
}

}  // namespace

void FinishStartUp(Door& door) {
  auto& visit = door.visit;
  if (visit.localScreenOn == -1) visit.localScreenOn = 1;
  host::keyboard::MapF8ToEscape(true);
  const std::int32_t now = pc::TimeToSeconds(host::TimeText());
  visit.visitEnd = now + SecondsGranted(visit.minutesLeft);
  const auto shape = visit.startCursor.shape;
  pc::SetCursorShape(static_cast<std::uint8_t>(shape >> 8), static_cast<std::uint8_t>(shape & 0xFF));
  if (visit.localScreenOn == 1) {
    pc::CursorOn();
  } else {
    pc::CursorOff();
  }
}

std::int32_t SecondsGranted(const std::string& minutesLeft) {
  // Held to what the status bar shows; far more would overflow the seconds of the day.
  constexpr double kMostSeconds = kMostMinutesLeft * 60.0;
  const double seconds = std::clamp(NumericPrefix(minutesLeft) * 60, -kMostSeconds, kMostSeconds);
  return static_cast<std::int32_t>(std::lround(seconds));
}

std::string NormalizeCommandLine(const std::string& tail) {
  std::string line = tail.substr(std::min(tail.find_first_not_of(' '), tail.size()));
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return line;
}

// How to call the program: the usage screen's middle, and all that --help prints.
const std::vector<std::string_view> kUsageLines = {
    "DOOR batch file command line", "JACKPOTR JACKPOTR.CFG 'Full pathname to BBS info file'", "",
    "Local testing mode command line", "JACKPOTR LOCAL"};

// --help: the usage screen's command lines, and the ways around them.
const std::vector<std::string_view> kHelpLines = {
    kUsageLines[0], kUsageLines[1],
    "JACKPOTR JACKPOTR.CFG   (BBSDEV_DRP='Full pathname to BBSDEV.DRP' in the environment)", "",
    kUsageLines[3], kUsageLines[4], "",
    "Dry run: what a visit would read and use, and every problem it would stop at",
    "JACKPOTR --check JACKPOTR.CFG ['Full pathname to BBS info file']", "",
    "JACKPOTR --version | --help | -h"};

void ShowUsageScreen() {
  pc::ClearLocalScreen();
  pc::WriteAtCursor("Improper command line!", 7, false);
  pc::WriteAtCursor("", 7, false);
  for (std::string_view line : kUsageLines) pc::WriteAtCursor(line, 7, false);
  pc::WriteAtCursor("", 7, false);
  pc::WriteAtCursor("Pausing for 5 seconds......", 7, false);
  host::SleepUntil(host::NowMs() + 5000);
  pc::PlaceCursor(11, 1);
}

void SplitCommandLine(DoorVisit& visit, const std::string& line, const std::string& given) {
  // The paths are kept as the BBS spelt them: messages name them so (on a
  // POSIX disk capitals would read as another name), and a spelling that
  // names the file exactly is found without reading through every folder on
  // the way; a file's kind is told from its name without regard to case.
  // The normalized line only lost leading blanks and took capitals, so each
  // word stands at the same place in what was given.
  const std::string as_given = given.substr(std::min(given.find_first_not_of(' '), given.size()));
  const std::string& words = as_given.size() == line.size() ? as_given : line;
  const auto blank = line.find(' ');
  visit.configFilePath = words.substr(0, blank);
  visit.dropFilePath = blank == std::string::npos ? "" : words.substr(blank + 1);
}

void BeginStartUp(Door& door) {
  auto& visit = door.visit;
  pc::DetectDesqview();
  if (const auto segment = pc::ShadowBufferSegment(); segment != 0) pc::SetVideoSegment(segment);
  visit.startCursor = pc::ReadCursor();
  visit.adapterClass = pc::DetectAdapter();
  door.con.monoLocal = pc::IsMonochromeClass(visit.adapterClass);
}

void StartVisit(Door& door, const host::Settings& settings, const std::string& line, SerialCaller& caller,
                const std::string& given) {
  auto& visit = door.visit;
  BeginStartUp(door);
  SplitCommandLine(visit, line, given);
  SeedGenerator(door);
  visit.formFeed = "\f";
  door.saveScores = SaveScores;

  if (line == "LOCAL") {
    StartLocal(door);
    FinishStartUp(door);
    return;
  }
  ReadConfiguration(door);
  std::optional<host::Charset> charset;
  BbsDevResult bbsdev;
  const DropFileResult drop = ReadTheDropFile(visit, settings.bbsDevDropFile, charset, &bbsdev);
  if (!drop.errorText.empty()) {
    visit.errorText = drop.errorText;
    ErrorExit(door);
  }
  if (!bbsdev.encodingNote.empty()) AppendErrorLog(bbsdev.encodingNote + OnDateAtTime());
  if (visit.callMode == "LOCAL") {
    visit.localMode = 1;
    visit.connectSpeed = "Local";
    ChooseDisplayModeFromGraphics(door);
  } else {
    OpenCallerPort(door, settings.line, caller, drop.channel, charset);
  }
  FinishStartUp(door);
}

void MainFlow(Door& door) {
  auto& visit = door.visit;
  auto& game = door.game;
  SetSymbolNames(door);
  SeedGenerator(door);
  door.todayText = host::DateText();
  door.todayNumber = DayNumber(door.todayText);
  if (visit.callerName == "SysOp") visit.pageLength = "23";
  game.jackpotWon = false;
  game.shadeMedium = "\xB1";
  game.shadeLight = "\xB0";
  game.bellOn = true;
  game.bellText = "\a";
  LoadPlayerTable(door);
  FindOrCreatePlayer(door);
  if (!EnforceOncePerDay(door) || !ShowOpeningScreen(door)) return;  // the door is closed
  PlayRound(door);
  GameOver(door);
  CloseDoor(door);
}

int RunJackpotr(const std::string& command_tail) {
  switch (OptionOf(command_tail)) {
    case Option::Version: PrintToStandardOutput({VersionLine("jackpotr")}); return 0;
    case Option::Help: PrintToStandardOutput(kHelpLines); return 0;
    case Option::None: break;
  }
  // Every setting the door takes from its environment, read here once.
  const host::Settings settings = host::SettingsFromEnvironment();
  host::clock::Configure(settings);
  if (IsCheckRequest(command_tail)) return RunCheck(command_tail, settings);
  host::InstallHangupHandler();
  const std::string line = NormalizeCommandLine(command_tail);

  // The local screen: the terminal the game runs on when the sysop tests it,
  // the console named by JACKPOTR_CONSOLE on a caller's visit.
  if (line.empty() || line == "LOCAL") {
    host::display::AttachToStandardStreams();
  } else if (!settings.console.empty()) {
    host::display::AttachToDevice(settings.console);
  }
  Door door;  // outlives the watch socket, which reads its facts
  RunEnd restore;

  if (line.empty()) {
    if (!host::display::Attached()) {
      // No screen to show it on: where a script or a service log sees it,
      // without the pause meant for reading a screen.
      std::string text = "Improper command line!\n\n";
      for (std::string_view usage : kUsageLines) (text += usage) += '\n';
      std::fputs(text.c_str(), stderr);
      return 0;
    }
    ShowUsageScreen();
    return 0;
  }
  if (line == "LOCAL" && !WaitForWholeScreen()) return 0;
  SerialCaller caller;  // the Door points at it; nothing uses it once the visit is over
  PlayVisit(door, settings, [&] { StartVisit(door, settings, line, caller, command_tail); });
  return 0;
}

RunEnd::~RunEnd() {
  host::watch::Stop();
  host::display::Detach();
  host::WriteReports();
}

void PlayVisit(Door& door, const host::Settings& settings, const std::function<void()>& start) {
  if (settings.escapeTimeMs) door.con.callerKeys.escapeTimeMs = *settings.escapeTimeMs;
  try {
    try {
      start();
      OfferLocalScreen(door, settings);
      MainFlow(door);
    } catch (const host::DosError& e) {
      ErrorTrap(door, e.number(), 0);
    } catch (const std::bad_alloc&) {
      ErrorTrap(door, 7, 0);
    } catch (const std::exception&) {
      ErrorTrap(door, kInternalError, 0);
    }
  } catch (const DoorExit&) {
  }
}
