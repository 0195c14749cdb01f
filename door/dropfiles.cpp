// door/dropfiles.cpp: the drop-file readers.
#include "door/dropfiles.h"

#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/format.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/line/line_choice.h"
#include "pc/pc.h"

namespace {

using Lines = std::array<std::string, kDropFileLines + 1>;

constexpr std::size_t kPcBoardBlock = 128;
// No field of a drop file comes near this; a longer line is cut, so that it
// neither fills memory nor pushes the lines after it out of reach.
constexpr std::size_t kMaxLineBytes = 1024;
// Reading stops here even when the 80 lines are not complete.
constexpr std::size_t kMaxTextBytes = 16 << 20;
// "COM1": the longest port name the game opens.
constexpr std::size_t kPortNameLength = 4;

enum class DropKind { None, PcBoard, CallInfo, DoorSys, DorInfo, SfDoors, Door32 };

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

bool EndsWith(std::string_view path, std::string_view tail) {
  return path.size() >= tail.size() && SameTextIgnoringCase(path.substr(path.size() - tail.size()), tail);
}

// The tests are made in this order; no path can pass two of them.
DropKind KindOfPath(std::string_view path) {
  if (EndsWith(path, "PCBOARD.SYS")) return DropKind::PcBoard;
  if (EndsWith(path, "CALLINFO.BBS")) return DropKind::CallInfo;
  if (EndsWith(path, "DOOR.SYS")) return DropKind::DoorSys;
  if (EndsWith(path, ".DEF")) return DropKind::DorInfo;
  if (EndsWith(path, "SFDOORS.DAT")) return DropKind::SfDoors;
  if (EndsWith(path, "DOOR32.SYS")) return DropKind::Door32;
  return DropKind::None;
}

DropFileResult Failure(std::string text) {
  DropFileResult result;
  result.errorText = std::move(text);
  return result;
}

// An empty, damaged or foreign file can leave the name empty; a visit for
// nobody would be saved as a player and could take the all-time record.
bool NamesTheCaller(const DoorVisit& visit) {
  return std::any_of(visit.callerName.begin(), visit.callerName.end(),
                     [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

DropFileResult NoCallerNameFailure(const std::string& path) {
  return Failure("Error: BBS Info file '" + path + "' gives no caller name" + OnDateAtTime());
}

DropFileResult UnknownPathFailure(const std::string& path) {
  if (path.empty()) return Failure("Error: BBS Info file not specified" + OnDateAtTime());
  return Failure("Error: Invalid BBS Info file, " + path + ", specified" + OnDateAtTime());
}

// A number of the file as a 16-bit integer: rounded half to even, as an
// integer assignment rounds, and held to the type's range.
std::int16_t ToInt16(double value) {
  value = std::nearbyint(value);
  value = std::clamp(value, static_cast<double>(std::numeric_limits<std::int16_t>::min()),
                     static_cast<double>(std::numeric_limits<std::int16_t>::max()));
  return static_cast<std::int16_t>(value);
}

// Boards pad a name with blanks, TABs or NUL bytes; the padding is no part of
// it, or one caller would be two players depending on the file the board wrote.
std::string Trimmed(std::string_view text) {
  constexpr std::string_view kPadding(" \t\0", 3);
  const auto first = text.find_first_not_of(kPadding);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kPadding);
  return std::string(text.substr(first, last - first + 1));
}

// A port name reaches the error log when its port cannot be opened: a text
// longer than a port name keeps only a port name's length and gets "...",
// which no port is called, and a control character in it is shown as '?'.
std::string BoundedPort(const std::string& port) {
  if (port.size() <= kPortNameLength) return WithoutControlCharacters(port);
  return WithoutControlCharacters(port.substr(0, kPortNameLength)) + "...";
}

// Some boards write the bare port number ("1") where "COM1" belongs.
std::string PortName(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty() || trimmed.size() > 3 || trimmed.find_first_not_of("0123456789") != std::string::npos)
    return BoundedPort(trimmed);
  return "COM" + std::to_string(std::stoi(trimmed));
}

// The name as every reader leaves it: a file that names nobody is an error,
// and the name is made fit to store and show.
DropFileResult Checked(DropFileResult result, DoorVisit& visit) {
  if (!NamesTheCaller(visit)) return NoCallerNameFailure(visit.dropFilePath);
  visit.callerName = CallerNameToKeep(visit.callerName);
  return result;
}

std::string ProperCased(std::string text) {
  pc::ProperCase(text);
  return text;
}

// A page must hold at least two lines besides the prompt's own: with fewer,
// the prompt's own print would count as a full page and call the prompt
// again. Such a line, like one that reads as no lines at all, leaves 23.
std::string PageLengthOr23(const std::string& line) { return NumericPrefix(line) >= 3 ? line : "23"; }

void SplitLines(std::string_view bytes, Lines& lines) {
  std::fill(lines.begin(), lines.end(), std::string());
  bytes = bytes.substr(0, std::min(bytes.find('\x1a'), bytes.size()));  // Ctrl-Z ends a DOS text file
  int number = 1;
  std::size_t pos = 0;
  while (pos < bytes.size() && number <= kDropFileLines) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    lines[number++] = std::string(bytes.substr(pos, end - pos));
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
}

void SetLocal(DoorVisit& visit) {
  visit.callMode = "LOCAL";
  visit.connectSpeed = "Local";
}

void SetRemote(DoorVisit& visit, std::string speed) {
  visit.callMode = "REMOTE";
  visit.connectSpeed = std::move(speed);
}

void FillFromPcBoard(std::string_view bytes, DoorVisit& visit) {
  // Missing bytes of a short file read as blanks in the text fields and as 0
  // in the binary ones, so that a cut-off file grants no time of its own.
  std::string block(kPcBoardBlock, ' ');
  const std::size_t present = std::min(bytes.size(), kPcBoardBlock);
  std::copy_n(bytes.begin(), present, block.begin());
  auto binary = [&](std::size_t offset) -> std::uint8_t {
    return offset < present ? static_cast<std::uint8_t>(block[offset]) : 0;
  };
  auto text = [&](std::size_t offset, std::size_t width) { return std::string_view(block).substr(offset, width); };

  visit.localScreenOn = NumericPrefix(text(0, 2)) != 0 ? -1 : 0;
  visit.graphics = text(11, 1) == "Y" ? "COLOR" : "MONO";
  if (text(18, 5) == "LOCAL")
    SetLocal(visit);
  else
    SetRemote(visit, std::string(text(18, 5)));
  visit.callerName = ProperCased(Trimmed(text(84, 25)));
  const auto minutes = static_cast<std::int16_t>(static_cast<std::uint16_t>(binary(109) | binary(110) << 8));
  visit.minutesLeft = SignedNumberText(minutes);
  visit.nodeNumber = binary(111);
  visit.comPortName = BoundedPort("COM" + std::string(text(125, 1)));
  visit.pageLength = "23";
}

void FillFromCallInfo(const Lines& line, DoorVisit& visit) {
  visit.callerName = Trimmed(line[1]);
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  const double code = NumericPrefix(line[2]);
  visit.connectSpeed = code >= 0 && code <= 4 && code == std::trunc(code) ? kSpeeds[static_cast<int>(code)] : "";
  visit.minutesLeft = line[5];
  visit.graphics = line[6];
  visit.pageLength = PageLengthOr23(line[23]);
  visit.callMode = line[28];
  visit.comPortName = PortName(line[29]);
  visit.nodeNumber = ToInt16(NumericPrefix(line[35]));
  visit.localScreenOn = 1;
}

void FillFromDoorSys(const Lines& line, DoorVisit& visit) {
  visit.comPortName = PortName(line[1].substr(0, 4));
  if (visit.comPortName == "COM0")
    SetLocal(visit);
  else
    SetRemote(visit, line[2]);
  visit.nodeNumber = ToInt16(NumericPrefix(line[4]));
  visit.localScreenOn = SameTextIgnoringCase(line[6], "Y") ? 1 : 0;
  visit.callerName = ProperCased(Trimmed(line[10]));
  visit.minutesLeft = line[19];
  visit.graphics = SameTextIgnoringCase(line[20], "GR") ? "COLOR" : "MONO";
  visit.pageLength = PageLengthOr23(line[21]);
}

// The node is in the path: characters 7 and 8 (C:\BBS12\...), else
// character 8 alone (DORINFO3.DEF, C:\DOOR3\...).
std::int16_t NodeOfDorInfoPath(std::string_view path) {
  auto characters = [&](std::size_t from, std::size_t count) {
    return from < path.size() ? path.substr(from, count) : std::string_view();
  };
  double node = NumericPrefix(characters(6, 2));
  if (node == 0) node = NumericPrefix(characters(7, 1));
  return ToInt16(node);
}

void FillFromDorInfo(const Lines& line, std::string_view path, DoorVisit& visit) {
  visit.nodeNumber = NodeOfDorInfoPath(path);
  visit.comPortName = PortName(line[4]);
  if (visit.comPortName == "COM0")
    SetLocal(visit);
  else
    SetRemote(visit, line[5].substr(0, line[5].find(' ')));  // "57600 BAUD,N,8,1", or the bare speed
  visit.callerName = ProperCased(Trimmed(Trimmed(line[7]) + " " + Trimmed(line[8])));
  // The files written today carry the caller's city on line 9 and the minutes
  // on line 12; line 9 counts only when it holds minutes.
  visit.minutesLeft = NumericPrefix(line[9]) > 0 ? line[9] : line[12];
  visit.graphics = NumericPrefix(line[10]) == 0 ? "MONO" : "COLOR";
  visit.pageLength = "23";
  visit.localScreenOn = 1;
}

void FillFromSfDoors(const Lines& line, DoorVisit& visit) {
  visit.callerName = ProperCased(Trimmed(line[2]));
  if (line[5] == "0")
    SetLocal(visit);
  else
    SetRemote(visit, line[5]);
  visit.comPortName = BoundedPort("COM" + line[6]);
  visit.minutesLeft = line[7];
  visit.graphics = SameTextIgnoringCase(line[10], "FALSE") ? "MONO" : "COLOR";
  visit.nodeNumber = ToInt16(NumericPrefix(line[24]));
  visit.pageLength = "23";
  visit.localScreenOn = 1;
}

void FillFromDoor32(const Lines& line, DoorVisit& visit, DropFileResult& result) {
  result.channel = host::LineOfDoor32Handle(NumericPrefix(line[1]), NumericPrefix(line[2]));
  SetRemote(visit, line[3]);
  visit.comPortName = "COM1";
  // The alias is the name the caller goes by on the board; proper case as in
  // every other format, so the same caller keeps one record whichever file
  // the board writes, and no alias can pass for the sysop's own "SysOp".
  std::string name = Trimmed(line[7]);
  if (name.empty()) name = Trimmed(line[6]);
  visit.callerName = ProperCased(name);
  visit.minutesLeft = line[9];
  visit.graphics = NumericPrefix(line[10]) >= 1 ? "COLOR" : "MONO";
  visit.nodeNumber = ToInt16(NumericPrefix(line[11]));
  visit.pageLength = "23";
  visit.localScreenOn = 1;
}

std::string ReadPcBoardBlock(host::File& file) {
  std::string bytes(kPcBoardBlock, '\0');
  std::size_t present = 0;
  while (present < bytes.size()) {
    const std::size_t got = file.Read(bytes.data() + present, bytes.size() - present);
    if (got == 0) break;
    present += got;
  }
  bytes.resize(present);
  return bytes;
}

// The lines of a text drop file as SplitLines takes them (CR LF, CR or LF
// ends a line, Ctrl-Z the text), the first kDropFileLines of them, each cut
// to kMaxLineBytes, joined by CR LF.
std::string ReadTextLines(host::File& file) {
  std::string kept, line;
  int lines = 0;
  bool after_cr = false;
  std::size_t read = 0;
  char chunk[4096];
  while (read < kMaxTextBytes) {
    const std::size_t got = file.Read(chunk, sizeof chunk);
    if (got == 0) break;
    read += got;
    for (const char c : std::string_view(chunk, got)) {
      if (c == '\x1a') return kept + line;
      if (c == '\n' && after_cr) {
        after_cr = false;
        continue;
      }
      after_cr = c == '\r';
      if (c != '\r' && c != '\n') {
        if (line.size() < kMaxLineBytes) line += c;
        continue;
      }
      kept += line + "\r\n";
      line.clear();
      if (++lines == kDropFileLines) return kept;
    }
    if (got < sizeof chunk) break;  // Read stops short only at the end
  }
  return kept + line;
}

}  // namespace

DropFileResult ParseDropFile(std::string_view bytes, DoorVisit& visit) {
  const DropKind kind = KindOfPath(visit.dropFilePath);
  if (kind == DropKind::None) return UnknownPathFailure(visit.dropFilePath);

  DropFileResult result;
  result.recognised = true;
  if (kind == DropKind::PcBoard) {
    FillFromPcBoard(bytes, visit);
    return Checked(result, visit);
  }
  SplitLines(bytes, visit.dropFileLines);
  const Lines& lines = visit.dropFileLines;
  switch (kind) {
    case DropKind::CallInfo: FillFromCallInfo(lines, visit); break;
    case DropKind::DoorSys: FillFromDoorSys(lines, visit); break;
    case DropKind::DorInfo: FillFromDorInfo(lines, visit.dropFilePath, visit); break;
    case DropKind::SfDoors: FillFromSfDoors(lines, visit); break;
    case DropKind::Door32: FillFromDoor32(lines, visit, result); break;
    default: break;
  }
  return Checked(result, visit);
}

namespace {

// The drop file's path to look up (without regard to case, as every name):
// as the BBS spelt it, when the command line was given. In capitals hardly
// a folder on the way matches by name on a POSIX disk, and each would be read
// through for its other spelling.
const std::string& DropFileToLookUp(const DoorVisit& visit) {
  return visit.dropFileAsGiven.empty() ? visit.dropFilePath : visit.dropFileAsGiven;
}

}  // namespace

std::string CallerNameToKeep(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\t', ' ');
  text = Trimmed(text);
  if (text.size() > kMaxCallerName) text = Trimmed(text.substr(0, kMaxCallerName));
  return WithoutControlCharacters(std::move(text));
}

DropFileResult ReadDropFile(DoorVisit& visit) {
  const DropKind kind = KindOfPath(visit.dropFilePath);
  if (kind == DropKind::None) return UnknownPathFailure(visit.dropFilePath);
  const std::string where = "Error: BBS Info file '" + visit.dropFilePath + "'";
  std::string bytes;
  try {
    // Never through another user's link, never a FIFO or a device: the
    // lines read may reach the error log, which others can read.
    host::File file = host::OpenRegularFileOrOwnLink(DropFileToLookUp(visit));
    bytes = kind == DropKind::PcBoard ? ReadPcBoardBlock(file) : ReadTextLines(file);
    file.Close();
  } catch (const host::NotARegularFile& e) {
    return Failure(where + " is not a regular file (" + e.kind() + ")" + OnDateAtTime());
  } catch (const host::DosError& e) {
    if (e.number() != host::kFileNotFound && e.number() != host::kPathNotFound) throw;
    return Failure(where + " not found" + OnDateAtTime());
  }
  return ParseDropFile(bytes, visit);
}

std::string DropFileFormatName(std::string_view path) {
  static constexpr const char* kNames[] = {"",           "PCBOARD.SYS", "CALLINFO.BBS", "DOOR.SYS",
                                           "DORINFOn.DEF", "SFDOORS.DAT", "DOOR32.SYS"};
  return kNames[static_cast<int>(KindOfPath(path))];
}
