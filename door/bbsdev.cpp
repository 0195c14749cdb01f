// door/bbsdev.cpp: the BBSDEV.DRP reader.
#include "door/bbsdev.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/format.h"
#include "console/console.h"
#include "door/dropfiles.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/line/cp437.h"
#include "host/line/line_choice.h"
#include "pc/pc.h"

namespace {

// Far more than 19 lines of a board's values; later minor versions may add lines.
constexpr std::size_t kMostBytes = 65536;

// A reason to refuse the file, and the line it is about (0: the whole file).
struct Fault {
  // Line number the fault is reported against; 0 makes ErrorTextOf leave out the "line" part.
  int line = 0;
  std::string what;
};

using Lines = std::vector<std::string>;

// C0 controls, DEL and the C1 range count as control characters; tab is one too, being below 0x20.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The blanks Unicode counts as spaces: a field may not begin or end with one.
bool IsBlank(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Formats a code point as U+ with at least four hex digits: 0x1B gives "U+001B", 0x1F600 gives
// "U+1F600".
std::string CodeText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// What is wrong with one line's text as text: empty when it is fine.
std::string TextFault(std::string_view text) {
  // The first byte that is not UTF-8, or the first control character, is reported before any blank
  // check. An empty line passes.
  std::vector<char32_t> characters;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = host::NextUtf8Character(text, pos);
    if (c == host::kNotUtf8) return "not UTF-8";
    if (IsControl(c)) return "control character " + CodeText(c);
    characters.push_back(c);
  }
  if (!characters.empty() && IsBlank(characters.front())) return "begins with a blank";
  if (!characters.empty() && IsBlank(characters.back())) return "ends with a blank";
  return {};
}

// Splits the file into lines, each ended by LF or CR LF; the last one too.
std::optional<Fault> SplitLines(std::string_view bytes, Lines& lines) {
  if (bytes.size() > kMostBytes) return Fault{0, "is larger than 64 KB"};
  if (bytes.starts_with("\xEF\xBB\xBF")) return Fault{1, "begins with a byte order mark"};
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // number is the 1-based line being read, so faults name lines the way the format numbers them.
    const int number = static_cast<int>(lines.size()) + 1;
    const std::size_t end = bytes.find('\n', pos);
    // Bytes after the last LF form a line with no end and are refused, so the last line needs its
    // LF too.
    if (end == std::string_view::npos) return Fault{number, "has no line end"};
    std::string_view line = bytes.substr(pos, end - pos);
    // A CR is allowed only just before the LF; any other CR in the line is refused.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return Fault{number, "holds a carriage return"};
    if (line.find('\0') != std::string_view::npos) return Fault{number, "holds a NUL byte"};
    lines.emplace_back(line);
    pos = end + 1;
  }
  if (lines.size() < kBbsDevLines)
    return Fault{static_cast<int>(lines.size()) + 1,
                 "is missing: the file ends after " + std::to_string(lines.size()) + " of the 19 lines"};
  return std::nullopt;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain decimal number as the format writes them: digits, no sign, no
// leading zero, within 64 bits.
std::optional<std::uint64_t> PlainNumber(std::string_view text) {
  // Refuses empty text, any non-digit, a leading zero on more than one digit ("007" fails, "0"
  // passes) and more than 20 digits.
  if (!AllDigits(text) || (text.size() > 1 && text[0] == '0') || text.size() > 20) return std::nullopt;
  // For 20 digits, comparing the strings works as a numeric comparison because both have the same
  // length; this keeps the loop below from wrapping past 64 bits.
  if (text.size() == 20 && text > "18446744073709551615") return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Folds ASCII letters only; any other byte, including UTF-8 sequences, must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

// A language tag's shape: subtags of 1 to 8 letters and digits joined by
// hyphens, the first of 2 to 8 letters (or x or i, which lead a private or
// old tag and need one more).
bool LooksLikeLanguageTag(std::string_view tag) {
  // Splits at every hyphen and keeps empty parts, so "en--US", a leading or trailing hyphen and an
  // empty tag all fail the part check below.
  std::vector<std::string_view> parts;
  for (std::size_t pos = 0;;) {
    const std::size_t hyphen = tag.find('-', pos);
    parts.push_back(tag.substr(pos, hyphen == std::string_view::npos ? std::string_view::npos : hyphen - pos));
    if (hyphen == std::string_view::npos) break;
    pos = hyphen + 1;
  }
  auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::string_view part : parts)
    if (part.empty() || part.size() > 8 || !std::all_of(part.begin(), part.end(), alnum)) return false;
  const std::string_view first = parts.front();
  // "en", "en-US" and "x-abc" pass; "x" alone, "e" and "1a" fail.
  if (SameIgnoringCase(first, "x") || SameIgnoringCase(first, "i")) return parts.size() > 1;
  return first.size() >= 2 && std::none_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DDTHH:MM:SSZ" as milliseconds since the epoch.
std::optional<std::int64_t> UtcMoment(std::string_view text) {
  // Only the exact 20-character form with a literal T and Z is taken: no offset and no fractions.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    const std::string_view digits = text.substr(from, count);
    if (!AllDigits(digits)) return std::nullopt;
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
  };
  const auto y = number(0, 4), mo = number(5, 2), d = number(8, 2);
  const auto h = number(11, 2), mi = number(14, 2), s = number(17, 2);
  // Hours, minutes and seconds are range-checked here, seconds only up to 59. The day is checked
  // against its month and year by date.ok(), so a 30th of February is refused.
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  const auto moment = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s};
  return duration_cast<milliseconds>(moment.time_since_epoch()).count();
}

// UTF-8 text (already checked) in CP437, '?' for what CP437 lacks.
std::string InCp437(std::string_view utf8) {
  // Relies on the text having passed TextFault. Each character becomes one byte, so the result can
  // be shorter than the UTF-8 it came from.
  std::string text;
  for (std::size_t pos = 0; pos < utf8.size();)
    text += static_cast<char>(host::UnicodeToCp437(host::NextUtf8Character(utf8, pos)));
  return text;
}

std::optional<Fault> CheckVersion(const Lines& line) {
  // Line numbers are 1-based, so line n is at index n - 1.
  const std::string& version = line[kBbsDevVersion - 1];
  // The min keeps substr inside the string when the version is shorter than two characters.
  const std::string_view minor = std::string_view(version).substr(std::min<std::size_t>(2, version.size()));
  // "1.0" and "1.12" pass; "1.", "1.01" and "2.0" fail, since the minor part must be a plain
  // number.
  if (!version.starts_with("1.") || !PlainNumber(minor))
    return Fault{kBbsDevVersion, "version '" + version + "' is not 1.x"};
  // Later minor versions may add lines; 1.0 has its 19 alone.
  if (version == "1.0" && line.size() > kBbsDevLines) return Fault{kBbsDevLines + 1, "is more than version 1.0 has"};
  return std::nullopt;
}

std::optional<Fault> CheckRequired(const Lines& line) {
  static constexpr std::array<std::pair<int, const char*>, 7> kRequired = {{
      {kBbsDevAlias, "the caller's alias"},
      {kBbsDevUserKey, "the user key"},
      {kBbsDevEncoding, "the encoding"},
      {kBbsDevLanguage, "the language"},
      {kBbsDevSoftware, "the BBS software"},
      {kBbsDevBoardName, "the board's name"},
      {kBbsDevSysop, "the sysop's alias"},
  }};
  // The table is walked in order, so when several lines are empty the one listed first is named.
  for (const auto& [number, what] : kRequired)
    if (line[number - 1].empty()) return Fault{number, std::string("is empty; it must give ") + what};
  return std::nullopt;
}

std::optional<Fault> CheckTerminal(const Lines& line) {
  // Width and height must each be a plain number from 1 to 65535; the message names which of the
  // two failed.
  for (const int number : {kBbsDevWidth, kBbsDevHeight}) {
    const auto value = PlainNumber(line[number - 1]);
    if (!value || *value == 0 || *value > 65535)
      return Fault{number, "'" + line[number - 1] + "' is not a " + (number == kBbsDevWidth ? "width" : "height") +
                               " from 1 to 65535"};
  }
  // Y and N are case-sensitive: "y" is refused.
  for (const int number : {kBbsDevAnsi, kBbsDevRip, kBbsDevLocalDisplay})
    if (line[number - 1] != "Y" && line[number - 1] != "N")
      return Fault{number, "'" + line[number - 1] + "' is not Y or N"};
  const std::string& cterm = line[kBbsDevCterm - 1];
  if (!cterm.empty()) {
    for (std::size_t pos = 0;;) {
      const std::size_t dot = cterm.find('.', pos);
      if (!PlainNumber(std::string_view(cterm).substr(pos, dot == std::string::npos ? std::string::npos : dot - pos)))
        return Fault{kBbsDevCterm, "'" + cterm + "' is not a version of numbers and dots"};
      if (dot == std::string::npos) break;
      pos = dot + 1;
    }
  }
  if (!LooksLikeLanguageTag(line[kBbsDevLanguage - 1]))
    return Fault{kBbsDevLanguage, "'" + line[kBbsDevLanguage - 1] + "' is not a language tag"};
  return std::nullopt;
}

// The charset line 12 names, by the names boards write for the two the game
// speaks; none for any other.
std::optional<host::Charset> CharsetNamed(std::string_view encoding) {
  // Names match regardless of ASCII case, so "utf-8" and "cp437" are found too.
  for (const char* name : {"UTF-8", "UTF8"})
    if (SameIgnoringCase(encoding, name)) return host::Charset::Utf8;
  for (const char* name : {"IBM437", "IBM-437", "CP437", "CP-437", "437", "csPC8CodePage437"})
    if (SameIgnoringCase(encoding, name)) return host::Charset::Cp437;
  return std::nullopt;
}

std::optional<Fault> CheckAccessAndNode(const Lines& line) {
  const std::string& access = line[kBbsDevAccess - 1];
  // The two level words are compared exactly, in lower case; any other text must be a plain
  // number.
  if (access != "sysop" && access != "cosysop" && !PlainNumber(access))
    return Fault{kBbsDevAccess, "access level '" + access + "' is not sysop, cosysop or a number"};
  if (!PlainNumber(line[kBbsDevNode - 1]))
    return Fault{kBbsDevNode, "node '" + line[kBbsDevNode - 1] + "' is not a number"};
  return std::nullopt;
}

// The caller's line, from lines 2 and 3; none for a local visit.
std::optional<Fault> ChooseLine(const Lines& line, host::LineChoice& channel) {
  const std::string& type = line[kBbsDevCommType - 1];
  const std::string& number = line[kBbsDevCommNumber - 1];
  if (type == "local" || type == "stdio") {
    if (!number.empty()) return Fault{kBbsDevCommNumber, "must be empty for " + type + ", not '" + number + "'"};
    if (type == "stdio") channel = host::LineChoice::Stdio();
    return std::nullopt;
  }
  // The DOS serial types get their own message, ahead of the general list of known types.
  if (type == "uart" || type == "fossil")
    return Fault{kBbsDevCommType, type + " (a DOS serial port) is not supported: have the BBS hand over a socket, "
                                         "stdio or an open serial line"};
  if (type != "socket" && type != "serial" && type != "winserial")
    return Fault{kBbsDevCommType, "communications type '" + type +
                                      "' is not local, stdio, socket, serial, winserial, uart or fossil"};
  if (!PlainNumber(number))
    return Fault{kBbsDevCommNumber, "'" + number + "' is not a " + (type == "socket" ? "socket" : "descriptor or handle") +
                                        " number"};
  const host::BbsDevLineChoice choice = host::LineOfBbsDevComm(type, number);
  if (!choice.problem.empty()) return Fault{choice.numberWrong ? kBbsDevCommNumber : kBbsDevCommType, choice.problem};
  channel = choice.line;
  return std::nullopt;
}

std::optional<Fault> CheckFields(const Lines& line) {
  // All 19 lines are checked as text before any field is, so the checks below and FillVisit see
  // UTF-8 with no controls and no leading or trailing blanks. Checking stops at the first fault.
  for (int number = 1; number <= kBbsDevLines; ++number)
    if (std::string what = TextFault(line[number - 1]); !what.empty()) return Fault{number, what};
  if (auto fault = CheckVersion(line)) return fault;
  if (auto fault = CheckRequired(line)) return fault;
  if (auto fault = CheckTerminal(line)) return fault;
  const std::string& logoff = line[kBbsDevLogoff - 1];
  // An empty logoff time passes here and means no limit in FillVisit.
  if (!logoff.empty() && !UtcMoment(logoff))
    return Fault{kBbsDevLogoff, "logoff time '" + logoff + "' is not YYYY-MM-DDTHH:MM:SSZ"};
  return CheckAccessAndNode(line);
}

std::string ErrorTextOf(const std::string& path, const Fault& fault) {
  const std::string where = fault.line == 0 ? "" : " line " + std::to_string(fault.line);
  return "Error: BBS Info file '" + path + "'" + where + ": " + fault.what + OnDateAtTime();
}

// Minutes as text for the visit, held to what a visit is granted at most.
std::string MinutesText(std::int64_t seconds) {
  // Clamps in both directions to the most a visit is granted, then prints minutes with six
  // decimals: 90 seconds gives "1.500000", -30 gives "-0.500000".
  const std::int64_t most = std::int64_t{kMostMinutesLeft} * 60;
  seconds = std::clamp(seconds, -most, most);
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(seconds) / 60);
  return text;
}

// Runs only after every check has passed, so the dereferences of PlainNumber and UtcMoment below
// have values.
void FillVisit(const Lines& line, const host::LineChoice& channel, std::int64_t utc_now_ms, DoorVisit& visit,
               BbsDevResult& result) {
  if (line[kBbsDevCommType - 1] == "local") {
    visit.callMode = "LOCAL";
    visit.connectSpeed = "Local";
  } else {
    visit.callMode = "REMOTE";
    visit.connectSpeed = "";  // the file gives none: the status bar shows "BPS" alone
  }
  // The port name is always COM1 for this format; the actual line comes from channel.
  visit.comPortName = "COM1";
  // The alias is turned into CP437 before proper-casing, so the casing works on CP437 bytes.
  std::string name = InCp437(line[kBbsDevAlias - 1]);
  pc::ProperCase(name);
  visit.callerName = CallerNameToKeep(name);
  if (const std::string& logoff = line[kBbsDevLogoff - 1]; logoff.empty()) {
    // With no logoff time the visit is granted the most minutes, and secondsLeft stays 0.
    result.unlimited = true;
    visit.minutesLeft = std::to_string(kMostMinutesLeft);
  } else {
    // Rounds to whole seconds, halves away from zero: 1500 ms left gives 2, and -1500 gives -2. A
    // logoff time already past gives a negative count.
    result.secondsLeft = std::llround(static_cast<double>(*UtcMoment(logoff) - utc_now_ms) / 1000);
    visit.minutesLeft = MinutesText(result.secondsLeft);
  }
  visit.graphics = line[kBbsDevAnsi - 1] == "Y" ? "COLOR" : "MONO";
  // The terminal's height is its page; fewer than 3 lines cannot hold a More prompt.
  const std::uint64_t height = *PlainNumber(line[kBbsDevHeight - 1]);
  // The height is kept as the file wrote it when it is at least 3; 1 or 2 gives "23".
  visit.pageLength = height >= 3 ? line[kBbsDevHeight - 1] : "23";
  // Capped at 32767 so a larger node number fits the 16-bit field.
  visit.nodeNumber = static_cast<std::int16_t>(std::min<std::uint64_t>(*PlainNumber(line[kBbsDevNode - 1]), 32767));
  visit.localScreenOn = line[kBbsDevLocalDisplay - 1] == "Y" ? 1 : 0;
  // Another charset (a sysop's IBM850 or windows-1252) costs the caller
  // nothing: the game's screens are CP437 anyway, and the sysop is told.
  const std::string& encoding = line[kBbsDevEncoding - 1];
  const std::optional<host::Charset> named = CharsetNamed(encoding);
  result.charset = named.value_or(host::Charset::Cp437);
  // The note names visit.dropFilePath, which ParseBbsDev set before any checking.
  if (!named)
    result.encodingNote = "Note: BBS Info file '" + visit.dropFilePath + "' line 12: encoding '" + encoding +
                          "' is neither CP437 nor UTF-8; the caller is served CP437";
  result.boardName = InCp437(line[kBbsDevBoardName - 1]);
  result.drop.channel = channel;
  // recognised is set only here, on a file that passed every check.
  result.drop.recognised = true;
}

}  // namespace

// Steps run in order: record the path, split the lines, store them, check the fields, choose the
// line. Each step runs only when the ones before found no fault, and the first fault becomes
// errorText.
BbsDevResult ParseBbsDev(std::string_view bytes, const std::string& path, std::int64_t utc_now_ms,
                         DoorVisit& visit) {
  BbsDevResult result;
  visit.dropFilePath = path;
  Lines lines;
  std::optional<Fault> fault = SplitLines(bytes, lines);
  // The stored lines are cleared and refilled even when splitting failed, so whatever lines were
  // read can still be shown. Index n holds line n, index 0 is left empty, and at most
  // kDropFileLines lines are kept.
  std::fill(visit.dropFileLines.begin(), visit.dropFileLines.end(), std::string());
  for (std::size_t i = 0; i < lines.size() && i < kDropFileLines; ++i) visit.dropFileLines[i + 1] = lines[i];
  if (!fault) fault = CheckFields(lines);
  host::LineChoice channel;
  if (!fault) fault = ChooseLine(lines, channel);
  // On a fault the visit gets only dropFilePath and dropFileLines; FillVisit is skipped.
  if (fault) {
    result.drop.errorText = ErrorTextOf(path, *fault);
    return result;
  }
  FillVisit(lines, channel, utc_now_ms, visit, result);
  return result;
}

namespace {

// Builds a result that holds only an error text stamped with the date and time.
BbsDevResult Failure(const std::string& what) {
  BbsDevResult result;
  result.drop.errorText = what + OnDateAtTime();
  return result;
}

}  // namespace

BbsDevResult ReadBbsDevOfVariable(const std::string& path, DoorVisit& visit) {
  // A relative path is refused before any file is opened.
  if (!host::IsAbsolutePath(path)) return Failure(std::string("Error: ") + kBbsDevVariable + "='" + path + "' is not an absolute path");
  return ReadBbsDev(path, visit);
}

BbsDevResult ReadBbsDev(const std::string& path, DoorVisit& visit) {
  std::string bytes;
  try {
    host::File file = host::OpenRegularFileOrOwnLink(path);
    char chunk[4096];
    // One byte past the limit tells a file that is too large.
    while (bytes.size() <= kMostBytes) {
      const std::size_t got = file.Read(chunk, sizeof chunk);
      if (got == 0) break;
      bytes.append(chunk, got);
    }
    file.Close();
  } catch (const host::NotARegularFile& e) {
    return Failure("Error: BBS Info file '" + path + "' is not a regular file (" + e.kind() + ")");
  } catch (const host::DosError& e) {
    // Missing files and paths, and access errors, become error results; any other DOS error is
    // thrown again.
    if (e.number() == host::kFileNotFound || e.number() == host::kPathNotFound)
      return Failure("Error: BBS Info file '" + path + "' not found");
    if (e.number() == host::kPathFileAccessError)
      return Failure("Error: BBS Info file '" + path + "' is not a regular file");
    throw;
  }
  // Parsed against the current UTC time, which the logoff line is measured from.
  return ParseBbsDev(bytes, path, host::UtcNowMs(), visit);
}
