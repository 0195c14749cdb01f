// door/check.cpp: the sysop's dry run.
#include "door/check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "common/config_record.h"
#include "common/format.h"
#include "common/records.h"
#include "common/version.h"
#include "console/console.h"
#include "door/bbsdev.h"
#include "door/dropfiles.h"
#include "door/serial_caller.h"
#include "door/startup.h"
#include "host/files.h"
#include "host/line/channel.h"
#include "host/line/cp437.h"
#include "host/line/line_choice.h"
#include "host/settings.h"
#include "pc/pc.h"

namespace {

// The argument that asks for a dry run.
constexpr std::string_view kOption = "--check";

// Where each value of a format comes from, as the sysop finds it in the file.
struct Sources {
  // Each field is the text the report prints as where that value is found in the file.
  const char* caller;
  const char* time;
  const char* node;
  const char* graphics;
  const char* page;
  const char* port;
  const char* screen;
};

// Each row lists caller, time, node, graphics, page, port and screen, in the struct's order. Any
// name not listed, the empty one included, gets the BBSDEV.DRP row.
Sources SourcesOf(const std::string& format) {
  if (format == "PCBOARD.SYS")
    return {"bytes 84-108", "bytes 109-110", "byte 111", "byte 11", "none in the file", "byte 125", "bytes 0-1"};
  if (format == "CALLINFO.BBS")
    return {"line 1", "line 5", "line 35", "line 6", "line 23", "lines 28-29", "none in the file"};
  if (format == "DOOR.SYS") return {"line 10", "line 19", "line 4", "line 20", "line 21", "line 1", "line 6"};
  if (format == "DORINFOn.DEF")
    return {"lines 7-8", "line 9", "the file's name", "line 10", "none in the file", "line 4", "none in the file"};
  if (format == "SFDOORS.DAT")
    return {"line 2", "line 7", "line 24", "line 10", "none in the file", "lines 5-6", "none in the file"};
  if (format == "DOOR32.SYS")
    return {"line 7", "line 9", "line 11", "line 10", "none in the file", "lines 1-2", "none in the file"};
  return {"line 4", "line 11", "line 18", "line 8", "line 7", "lines 2-3", "line 19"};  // BBSDEV.DRP
}

// Names are held in CP437 and turned into UTF-8 for printing, inside single quotes.
std::string Quoted(const std::string& cp437) { return "'" + host::Cp437ToUtf8(cp437) + "'"; }

class Report {
 public:
  // Pads "name:" to 14 columns with at least one space, so values line up with the note, problem
  // and result prefixes, which are also 14 characters: "node:" gets nine spaces. An empty source
  // adds nothing.
  void Value(const std::string& name, const std::string& value, const std::string& source) {
    std::string line = name + ":";
    line.resize(std::max<std::size_t>(line.size() + 1, 14), ' ');
    lines_.push_back(line + value + (source.empty() ? "" : "  (" + source + ")"));
  }
  void Note(const std::string& text) { lines_.push_back("note:         " + text); }
  // A problem the visit would stop at, and the line it would log.
  void Problem(const std::string& logged) {
    lines_.push_back("PROBLEM:      " + logged);
    ++problems_;
  }
  // What only the visit itself can settle; the result names it.
  void Unsettled(const std::string& condition) { unsettled_ = condition; }
  // Adds the result line, prints all lines to standard output at once, and returns 0 with no
  // problems and 1 otherwise. With two problems the result reads "no visit would start (2
  // problems)".
  int Finish() {
    lines_.push_back(problems_ == 0 ? "result:       a visit would start" + (unsettled_.empty() ? "" : " " + unsettled_)
                                    : "result:       no visit would start (" + std::to_string(problems_) +
                                          (problems_ == 1 ? " problem)" : " problems)"));
    // What a BBS or a caller wrote reaches the sysop's terminal: no byte of
    // it may act there.
    for (std::string& line : lines_) line = WithoutControlCharacters(std::move(line));
    std::vector<std::string_view> views(lines_.begin(), lines_.end());
    PrintToStandardOutput(views);
    return problems_ == 0 ? 0 : 1;
  }

 private:
  std::vector<std::string> lines_;
  std::string unsettled_;
  // Counts Problem calls; any nonzero count makes the dry run fail.
  int problems_ = 0;
};

// What the drop file gave, with where it came from.
struct DropReading {
  // Set only once the drop file has been read with no error text.
  bool ok = false;
  std::string format;  // "DOOR.SYS", ..., "BBSDEV.DRP"
  std::string file;    // its path
  DropFileResult drop;
  std::optional<BbsDevResult> bbsdev;
  std::optional<host::Charset> charset;
};

// The error trap's line for a failure the visit does not test for itself.
std::string GeneralFailureLine(int number, int location) {
  return std::string(kProductName) + " ERROR" + SignedNumberText(number) + " at line" + SignedNumberText(location) +
         OnDateAtTime();
}

DropReading ReadDrop(DoorVisit& visit, const std::string& bbsdev, Report& report) {
  DropReading reading;
  // The environment's file is used only when the command line names no drop file.
  const bool from_environment = visit.dropFilePath.empty() && !bbsdev.empty();
  reading.format = from_environment ? "BBSDEV.DRP" : DropFileFormatName(visit.dropFilePath);
  try {
    BbsDevResult bbsdev_result;
    reading.drop = ReadTheDropFile(visit, bbsdev, reading.charset, &bbsdev_result);
    // ReadTheDropFile fills charset and bbsdev_result; the BBSDEV part is kept only when that is
    // the format.
    if (reading.format == "BBSDEV.DRP") reading.bbsdev = bbsdev_result;
  } catch (const host::DosError& e) {
    // The visit's error trap logs the general failure line.
    report.Problem("cannot read the drop file (" + std::string(e.what()) + "); the visit logs: " +
                   GeneralFailureLine(e.number(), 0));
    return reading;
  }
  reading.file = from_environment ? bbsdev : visit.dropFilePath;
  // The drop-file line is printed only when a file was named, by the command line or the
  // environment.
  if (from_environment)
    report.Value("drop file", reading.file, std::string(kBbsDevVariable) + ", the command line naming none");
  else if (!visit.dropFilePath.empty())
    report.Value("drop file", reading.file,
                 reading.format.empty() ? "the command line" : "the command line, read as " + reading.format);
  // An error text is the problem the visit would stop at; ok stays false.
  if (!reading.drop.errorText.empty()) {
    report.Problem(reading.drop.errorText);
    return reading;
  }
  if (reading.bbsdev && !reading.bbsdev->encodingNote.empty())
    report.Note(reading.bbsdev->encodingNote + " (logged at every visit)");
  reading.ok = true;
  return reading;
}

// The save writes the bulletins after the score file; the first that cannot
// be written costs both, with one line in the log.
void ReportBulletins(const GameConfig& config, Report& report) {
  // The order matches the save, the ANSI bulletin first.
  const std::pair<const char*, const std::string*> bulletins[] = {{"the ANSI bulletin", &config.ansiBulletinPath},
                                                                  {"the text bulletin", &config.asciiBulletinPath}};
  for (const auto& [which, bulletin] : bulletins) {
    const std::string& path = *bulletin;
    // An empty path means that bulletin is not written, so it is skipped.
    if (path.empty()) continue;
    std::string problem;
    try {
      host::ReplacementTarget(path);
      problem = host::NewFileProblem(path);
    } catch (const host::LinkRefused& e) {
      report.Problem(std::string("Error: ") + e.what() + OnDateAtTime());
      return;
    } catch (const host::DosError& e) {
      problem = e.what();
    }
    // Only the first bulletin that cannot be written is reported, since the save loses both at
    // once.
    if (problem.empty()) continue;
    report.Problem(std::string(which) + " cannot be written: " + problem +
                   "; the visit logs: Error: 'Path Not Found' writing bulletins to '" + path + "'" + OnDateAtTime());
    return;
  }
}

std::string From(const DropReading& reading, const std::string& where) {
  return reading.format + " " + where;
}

void ReportTime(const DoorVisit& visit, const DropReading& reading, Report& report) {
  const std::string source = From(reading, SourcesOf(reading.format).time);
  // given is the file's own figure in seconds, compared below with the most a visit is granted.
  // seconds is what the visit would get.
  const double given = NumericPrefix(visit.minutesLeft) * 60;
  const std::int32_t seconds = SecondsGranted(visit.minutesLeft);
  // Whole minutes first, then any remainder: 5430 seconds shows "90 minutes 30 seconds", and -90
  // shows "-1 minutes 30 seconds", the remainder's sign dropped.
  std::string value = std::to_string(seconds / 60) + " minutes";
  if (seconds % 60 != 0) value += " " + std::to_string(std::abs(seconds % 60)) + " seconds";
  // An unlimited BBSDEV.DRP visit gets no notes.
  if (reading.bbsdev && reading.bbsdev->unlimited) {
    report.Value("time left", value, source + " is empty: no limit but the game's own");
    return;
  }
  if (reading.bbsdev) {
    report.Value("time left", value, source + ": logoff at " + visit.dropFileLines[kBbsDevLogoff] + ", UTC");
  } else if (reading.format == "DORINFOn.DEF" && NumericPrefix(visit.dropFileLines[9]) <= 0) {
    report.Value("time left", value, From(reading, "line 12"));
  } else {
    report.Value("time left", value, source);
  }
  if (given > kMostMinutesLeft * 60.0) report.Note("a visit is granted " + std::to_string(kMostMinutesLeft) + " minutes at most");
  if (seconds <= 0) report.Note("no time left: the visit would end at once with \"TIME LIMIT EXCEEDED!\"");
}

std::string PageSource(const DoorVisit& visit, const DropReading& reading) {
  // SysOp's page is 23 whatever the file says.
  if (visit.callerName == "SysOp") return "always 23 for SysOp";
  const std::string_view where = SourcesOf(reading.format).page;
  // A format whose page source is not a line gives 23.
  if (!where.starts_with("line ")) return From(reading, "gives none: 23");
  const int number = std::atoi(where.substr(5).data());
  // When the file's page was too short, the visit keeps 23, so a page length that differs from the
  // file's text means that fallback was used.
  if (visit.dropFileLines[number] != visit.pageLength)
    return From(reading, std::string(where) + ", too short a page there: 23");
  return From(reading, std::string(where));
}

void ReportVisitValues(const DoorVisit& visit, const DropReading& reading, const std::string& board_source,
                       Report& report) {
  const Sources sources = SourcesOf(reading.format);
  std::string caller_source = From(reading, sources.caller);
  if (reading.format == "DOOR32.SYS" && visit.dropFileLines[7].find_first_not_of(" ") == std::string::npos)
    caller_source = From(reading, "line 6, line 7 being empty");
  report.Value("caller", Quoted(visit.callerName), caller_source);
  if (visit.callerName == "SysOp") report.Note("'SysOp' may play any number of times a day");
  report.Value("board", Quoted(visit.bbsName), board_source);
  ReportTime(visit, reading, report);
  report.Value("node", std::to_string(visit.nodeNumber), From(reading, sources.node));
  // Graphics text that is neither COLOR nor MONO is shown quoted, since no display mode is chosen
  // for it.
  const std::string graphics = visit.graphics == "COLOR" ? "COLOR (ANSI colour)"
                               : visit.graphics == "MONO" ? "MONO (plain text; the caller picks a display mode)"
                                                          : Quoted(visit.graphics) + " (no display mode is chosen)";
  report.Value("graphics", graphics, From(reading, sources.graphics));
  report.Value("page length", visit.callerName == "SysOp" ? "23" : visit.pageLength, PageSource(visit, reading));
  // Any nonzero screen value counts as on.
  const int screen = visit.localScreenOn == 0 ? 0 : 1;
  report.Value("local screen", screen ? "on" : "off", From(reading, sources.screen));
}

bool IsSerialLine(const host::LineChoice& line) {
  // A serial device or a COM handle counts as a modem line; sockets and stdio do not.
  return line.kind == host::LineChoice::Kind::SerialDevice || line.kind == host::LineChoice::Kind::ComHandle;
}

// The charset and pacing a line would have, with where each comes from.
void ReportStyle(const host::LineSettings& settings, const host::LineChoice& line, const DoorVisit& visit,
                 const DropReading& reading, Report& report) {
  const bool modem = IsSerialLine(line);
  std::vector<std::string> notes;
  const std::optional<host::Charset> stated = reading.charset;
  // notes collects the host's remarks on the settings, each printed as a note at the end.
  const host::LineStyle style = host::LineStyleFromSettings(settings, modem, notes, stated);
  const bool charset_set = settings.charset.has_value();
  std::string charset_source = charset_set ? "JACKPOTR_CHARSET"
                               : stated    ? From(reading, "line 12")
                               : modem     ? "the default for a serial line"
                                           : "the default for a socket or standard input";
  std::string charset = host::CharsetName(style.charset);
  // Auto depends on the caller's terminal, so the report says what would happen: an ANSI caller is
  // asked, anyone else gets CP437.
  if (style.charset == host::Charset::Auto)
    charset = visit.graphics == "COLOR" ? "asked of the caller's terminal before the first screen"
                                        : "CP437 (a caller without ANSI is never asked)";
  report.Value("charset", charset, charset_source);
  // A pace setting that could not be understood still counts as set, so the source names the
  // variable.
  const bool pace_set = settings.paceBps || !settings.paceNotUnderstood.empty();
  if (modem)
    report.Value("pacing", "none: the modem paces a serial line", "");
  else
    report.Value("pacing", style.paceBps == 0 ? "off" : std::to_string(style.paceBps) + " bps",
                 pace_set ? "JACKPOTR_PACE" : "the default");
  for (const std::string& note : notes) report.Note(note + " (logged at every visit)");
}

// A BBS that relays the caller through standard input and output may still
// write its live socket on DOOR32.SYS line 2 and leave it open in the door
// (WWIV's STDIO mode): the game would take the socket, the BBS the keys typed
// there too, and the caller's keys would be split between them.
void ReportSocketBesideStdio(const DoorVisit& visit, const host::LineChoice& line, double handle, Report& report) {
  const std::string fix = "set JACKPOTR_CHANNEL=stdio, or run the door in the BBS's socket mode";
  if (line.kind == host::LineChoice::Kind::Socket) {
    // Only a socket that is here can be left open beside standard input.
    const bool here = host::LookAtInheritedLine(line).found == host::InheritedLineLook::Found::AsNamed;
    // This is a problem only when the named socket is really held here, standard input is itself a
    // socket or pseudo-terminal, and standard input is not that same line.
    if (here && host::StandardInputIsSocketOrPty() && !host::StandardInputIsLine(line))
      report.Problem("the BBS runs the door on standard input and output and leaves socket:" + NumberText(handle) +
                     " (DOOR32.SYS line 2) open as well: the game would take the socket while the BBS relays the "
                     "caller through standard input, and the two would split the caller's keys; " + fix);
    return;
  }
  // Run from a shell, the socket is not here: say what WWIV's file cannot tell.
  if (handle >= 3 && NormalizeCommandLine(visit.dropFileLines[4]).starts_with("WWIV"))
    report.Note("WWIV writes its socket on line 2 in its STDIO Exec Mode too, where the caller is on standard "
                "input and output: there " + fix + " (DOOR32 (Socket)), or the two split the caller's keys");
}

// A line the BBS hands only to the door it starts is looked at, not used:
// a check run from a prompt finds nothing there, or a handle of its own.
void ReportInherited(const host::LineChoice& line, Report& report) {
  using Found = host::InheritedLineLook::Found;
  const host::InheritedLineLook look = host::LookAtInheritedLine(line);
  // Nothing is said when the line is not one passed down from the process that started this one.
  if (look.found == Found::NotInherited) return;
  const std::string name = host::LineText(line);
  const std::string kind = line.kind == host::LineChoice::Kind::Socket      ? "a socket"
                           : line.kind == host::LineChoice::Kind::ComHandle ? "a COM port"
                                                                            : "a serial device";
  // AsNamed means the check itself holds a line of the expected kind.
  if (look.found == Found::AsNamed) {
    report.Note(name + " is open here and is " + kind + ": this check has the line the door would use");
    return;
  }
  report.Note(look.found == Found::Missing
                  ? name + " is not open in this check: the BBS hands it only to the door it starts"
                  : name + " is open in this check but is " + look.what + ", not " + kind +
                        ": the check's own, unless the BBS started this check as its door");
  report.Note("the visit checks it when the BBS starts the door; if it is not " + kind +
              " there, the visit stops with \"Error: Problem opening com port\" and a line naming it");
  // The result line names this condition, since only the real visit can settle it.
  report.Unsettled("if the BBS hands the door " + kind + " as " + name);
}

// Which line the visit would use, and why; then its charset and pacing.
void ReportLine(const host::LineSettings& settings, const DoorVisit& visit, const DropReading& reading,
                Report& report) {
  // A local visit uses no line, so no charset or pacing is reported either.
  if (visit.callMode == "LOCAL") {
    report.Value("line", "none: a local visit", From(reading, SourcesOf(reading.format).port));
    return;
  }
  const PortAddress port = PortAddressFor(visit.comPortName, visit.com3Base, visit.com3Irq, visit.com4Base, visit.com4Irq);
  // Base 0 means no UART address is known for the port; for COM3 and COM4 the addresses are the
  // configuration values RunCheck copied into the visit.
  if (port.base == 0) {
    report.Problem("Error: Problem opening com port '" + visit.comPortName + "'" + OnDateAtTime());
    report.Note("port " + Quoted(visit.comPortName) + " (" + From(reading, SourcesOf(reading.format).port) +
                ") has no UART address" + (visit.comPortName == "COM3" || visit.comPortName == "COM4"
                                               ? " in the configuration"
                                               : ""));
    return;
  }
  // The port number is the last character of the name: "COM2" gives 2.
  const int number = visit.comPortName.back() - '0';
  host::LineChoice line;
  // A sysop setting for this port, or for every port, wins over what the drop file says.
  if (const std::optional<host::SysopsLine> sysops = host::SysopsLineForPort(settings, number)) {
    line = sysops->line;
    // JACKPOTR_CHANNEL covers every port; any other variable is for one port, so the source also
    // names that port.
    const bool for_all_ports = sysops->variable == "JACKPOTR_CHANNEL";
    report.Value("line", host::LineText(line),
                 for_all_ports ? sysops->variable : sysops->variable + ", for " + visit.comPortName);
  } else if (reading.format == "BBSDEV.DRP") {
    line = reading.drop.channel;
    const std::string& comm_number = visit.dropFileLines[kBbsDevCommNumber];
    report.Value("line", host::LineText(line),
                 From(reading, "lines 2-3: " + visit.dropFileLines[kBbsDevCommType] +
                                   (comm_number.empty() ? "" : " " + comm_number)));
  } else if (reading.format == "DOOR32.SYS") {
    line = reading.drop.channel;
    const double handle = NumericPrefix(visit.dropFileLines[2]);
    if (line.kind == host::LineChoice::Kind::Stdio && handle >= 3)
      report.Value("line", "socket:" + NumberText(handle) + " when the BBS hands the door that socket, else stdio",
                   From(reading, "lines 1-2"));
    else
      report.Value("line", host::LineText(line), From(reading, "lines 1-2"));
    ReportSocketBesideStdio(visit, line, handle, report);
  } else {
    // Other formats default to stdio when the door runs on a socket, pipe or pseudo-terminal, and
    // to the port's serial device otherwise; the check goes on with stdio as its line.
    const std::string device = host::LineText(host::SerialDeviceOfPort(number));
    report.Value("line", "stdio when the BBS runs the door on a socket, pipe or pseudo-terminal, else " + device,
                 "the default for " + visit.comPortName + " (" + From(reading, SourcesOf(reading.format).port) + ")");
    line = host::LineChoice::Stdio();
    report.Note("on " + device + " a serial line's charset is CP437 unless set, unpaced");
  }
  // Runs on whichever line was chosen above, before its charset and pacing are reported.
  ReportInherited(line, report);
  ReportStyle(settings, line, visit, reading, report);
}

}  // namespace

bool IsCheckRequest(std::string_view command_tail) {
  // "--check" alone or followed by a space matches; "--checkx" does not.
  return command_tail == kOption || command_tail.starts_with(std::string(kOption) + " ");
}

int RunCheck(const std::string& command_tail, const host::Settings& settings) {
  Report report;
  // Drops "--check" and the space after it; the min keeps substr in range when the tail is just
  // "--check".
  const std::string given = command_tail.substr(std::min(command_tail.size(), kOption.size() + 1));
  const std::string line = NormalizeCommandLine(given);
  report.Value("dry run", "nothing is opened but the configuration and the drop file", "");
  // With no configuration named, the usage problem ends the run at once.
  if (line.empty()) {
    report.Problem("no configuration file named: jackpotr --check CONFIG [DROPFILE]");
    return report.Finish();
  }
  DoorVisit visit;
  SplitCommandLine(visit, line, given);

  const GameConfig config = ReadGameConfig(visit.configFilePath);
  // A configuration that is not found is a problem, but the check goes on, so the drop file and
  // score file are still examined.
  if (!config.found) {
    report.Problem(config.errorText);
  } else {
    report.Value("configuration", visit.configFilePath, "the command line");
    visit.bbsName = config.bbsName;
    visit.com3Base = config.com3Base;
    visit.com3Irq = config.com3Irq;
    visit.com4Base = config.com4Base;
    visit.com4Irq = config.com4Irq;
  }
  const bool board_blank = visit.bbsName.empty();
  const DropReading reading = ReadDrop(visit, settings.bbsDevDropFile, report);
  if (reading.ok) {
    std::string board_source = "the configuration";
    if (board_blank && reading.bbsdev)
      board_source = From(reading, config.found ? "line 15, the configuration's being blank" : "line 15, no configuration read");
    else if (!config.found)
      board_source = "no configuration read";
    ReportVisitValues(visit, reading, board_source, report);
    ReportLine(settings.line, visit, reading, report);
  }
  // Bulletins are checked only when a configuration was read, since their paths come from it.
  if (config.found) ReportBulletins(config, report);
  // The score file is looked at, not opened: there, replaceable at the save,
  // and readable by this user, as the load then reads it.
  if (!pc::FileExists(kScoreFileName))
    report.Problem(std::string("Error: ") + kScoreFileName + " file not found" + OnDateAtTime());
  else if (const std::string problem = host::ReplaceProblem(kScoreFileName); !problem.empty())
    report.Problem(std::string("Error: ") + kScoreFileName + " cannot be saved: " + problem + OnDateAtTime());
  else if (const std::string lock = host::LockFileProblem(kScoreLockFileName); !lock.empty())
    report.Problem(std::string("Error: ") + kScoreFileName + " cannot be saved: " + lock + OnDateAtTime());
  else if (const std::string unreadable = host::ReadProblem(kScoreFileName); !unreadable.empty())
    report.Problem(unreadable + "; the visit logs: " + GeneralFailureLine(host::kPathFileAccessError, kStepLoadScores));
  // The score checks stop at the first failure, in order: the file missing, not replaceable, its
  // lock file, then unreadable. The exit status is 0 only when no problem of any kind was found.
  return report.Finish();
}
