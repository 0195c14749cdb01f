// door/served.cpp: a door server's caller, from what the server found in the
// rlogin hello and the board's settings to the end of the visit.
//
// The visit is a telnet caller's on COM1 in all but its source: the line is
// the server's socket (rlogin, so no telnet is decoded and the window-size
// messages are taken out), the board's charset, pace and time stand where the
// environment and a drop file would, and the caller's name carries the board.
#include "door/served.h"

#include <cctype>

#include "common/format.h"
#include "console/console.h"
#include "door/dropfiles.h"
#include "door/serial_caller.h"
#include "door/startup.h"
#include "host/clock.h"
#include "host/line/channel.h"
#include "host/line/cp437.h"
#include "host/settings.h"
#include "host/wait.h"
#include "machine/machine.h"
#include "pc/pc.h"
#include "scores/scores.h"

namespace {

// Terminals that show no ANSI get text; every other is taken to (a BBS's
// "ansi-bbs", "ansi", "xterm", "vt100", ...).
bool ShowsAnsi(const std::string& terminal) {
  std::string name;
  for (const char c : terminal) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !(name.empty() || name == "dumb" || name == "tty" || name == "ascii" || name == "unknown");
}

// The score file and the screens are CP437: an alias a BBS sends in UTF-8
// ("Café") becomes the same letters there, dropping what CP437 lacks; one
// that is not UTF-8 is taken to be CP437 already.
std::string AliasInCp437(const std::string& alias) {
  if (!host::IsUtf8(alias)) return alias;
  std::string cp437;
  host::Utf8ToCp437().Decode(alias, cp437);
  return cp437;
}

// The board's time as the visit's minutes left, a fraction where it has one.
std::string MinutesText(std::int32_t seconds) {
  if (seconds % 60 == 0) return std::to_string(seconds / 60);
  std::string text = std::to_string(static_cast<double>(seconds) / 60.0);
  text.erase(text.find_last_not_of('0') + 1);
  return text;
}

void StartServedVisit(Door& door, const ServedCaller& served, SerialCaller& caller) {
  auto& visit = door.visit;
  BeginStartUp(door);
  SeedGenerator(door);
  visit.formFeed = "\f";
  door.saveScores = SaveScores;
  visit.configFilePath = served.configFilePath;
  if (!served.configFilePath.empty()) ReadConfiguration(door);
  // The caller goes back to his own board at the end.
  visit.bbsName = served.boardName.empty() ? served.boardTag : served.boardName;
  visit.callerName = ServedPlayerName(served.boardTag, served.alias);
  // A name of blanks alone would be one player for every such caller of the board.
  if (CallerNameToKeep(served.alias).empty()) {
    visit.errorText =
        "Error: board '" + CallerNameToKeep(served.boardTag) + "' gives no caller name" + OnDateAtTime();
    ErrorExit(door);
  }
  visit.callMode = "REMOTE";
  visit.connectSpeed = served.speed == 0 ? "" : std::to_string(served.speed);
  visit.comPortName = "COM1";
  visit.portNameAtStart = visit.comPortName;
  visit.graphics = ShowsAnsi(served.terminal) ? "COLOR" : "MONO";
  visit.minutesLeft = MinutesText(served.secondsGranted);
  visit.nodeNumber = served.node;
  visit.localScreenOn = 1;  // the screen jpwatch shows
  if (served.reader) {
    SetReaderMode(door);
  } else if (visit.graphics == "COLOR") {
    SetColorMode(door);
  } else {
    SetTextMode(door);
  }
  host::LineStyle style = host::DefaultLineStyle(false, served.charset);
  if (served.paceBps) style.paceBps = *served.paceBps;
  caller.OpenOn(visit.comPortName, PortAddressFor(visit.comPortName, 0, 0, 0, 0),
                host::LineChoice::Rlogin(served.socket), style);
  TakeCallerPort(door, caller);
  FinishStartUp(door);
}

}  // namespace

std::string ServedPlayerName(const std::string& boardTag, const std::string& alias) {
  std::string name = AliasInCp437(alias);
  pc::ProperCase(name);
  return CallerNameToKeep("[" + boardTag + "]" + name);
}

int RunServedVisit(const ServedCaller& served) {
  // The settings of the server's environment that hold for every visit (the
  // clock, the watch folder, the keys' escape time); its line settings are a
  // BBS's and are never looked at here.
  const host::Settings settings = host::SettingsFromEnvironment();
  host::clock::Configure(settings);
  host::InstallHangupHandler();
  Door door;  // outlives the watch socket, which reads its facts
  RunEnd restore;
  SerialCaller caller;
  PlayVisit(door, settings, [&] { StartServedVisit(door, served, caller); });
  return 0;
}
