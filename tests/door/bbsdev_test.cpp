// BBSDEV.DRP: every field of good and bad files, and reading it from disk.
// Each system's own lines 2 and 3 (a descriptor or a handle): bbsdev_posix_test.cpp
// and tests/win32/bbsdev_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/bbsdev.h"
#include "door/startup.h"
#include "host/clock.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Used both as the path argument and inside the expected messages; the tests that read from disk
// use real absolute paths instead.
const std::string kPath = "/bbs/node2/BBSDEV.DRP";
// Every expected error text ends with this same suffix, whatever the case.
const std::string kWhen = " on 03-20-1995 at 14:05:09";
// 2026-12-15 10:00:00 UTC
constexpr std::int64_t kNowUtcMs = 1797328800000;

std::vector<std::string> GoodLines() {
  return {"1.0",  "socket", "3", "Jane Doe", "user-key-1", "80", "24", "Y", "N", "1.318", "2026-12-15T11:00:00Z",
          "UTF-8", "en-CA", "ENiGMA 1/2 0.3.0", "Test BBS", "Sysop", "100", "2", "Y"};
}

// Each line, the last included, is followed by end, so a file missing its final line end has to be
// built by trimming the result.
std::string FileOf(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// number is 1-based, as in the error messages, and must be from 1 to 19: With(4, "x") replaces
// index 3, the caller's name.
std::vector<std::string> With(int number, const std::string& value) {
  std::vector<std::string> lines = GoodLines();
  lines[static_cast<std::size_t>(number - 1)] = value;
  return lines;
}

struct Parsed {
  BbsDevResult result;
  DoorVisit visit;
};

// A fresh DoorVisit for each parse, so what a refused file leaves untouched stays default.
Parsed Parse(const std::string& bytes) {
  Parsed parsed;
  parsed.result = ParseBbsDev(bytes, kPath, kNowUtcMs, parsed.visit);
  return parsed;
}

std::string LineError(int line, const std::string& what) {
  return "Error: BBS Info file '" + kPath + "' line " + std::to_string(line) + ": " + what + kWhen;
}

}  // namespace

TEST(BbsDev, AGoodFileFillsTheVisit) {
  ResetHost();
  // LF and CR LF line ends must give identical results.
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    const Parsed p = Parse(FileOf(GoodLines(), end));
    ASSERT_EQ(p.result.drop.errorText, "");
    EXPECT_TRUE(p.result.drop.recognised);
    EXPECT_EQ(p.result.drop.channel, host::LineChoice::Socket(3));
    EXPECT_EQ(p.visit.callMode, "REMOTE");
    EXPECT_EQ(p.visit.comPortName, "COM1");
    EXPECT_EQ(p.visit.callerName, "Jane Doe");
    EXPECT_EQ(p.visit.graphics, "COLOR");
    EXPECT_EQ(p.visit.pageLength, "24");
    EXPECT_EQ(p.visit.nodeNumber, 2);
    EXPECT_EQ(p.visit.localScreenOn, 1);
    EXPECT_EQ(p.result.charset, host::Charset::Utf8);
    EXPECT_EQ(p.result.boardName, "Test BBS");
    EXPECT_FALSE(p.result.unlimited);
    // Logoff 11:00:00 less now 10:00:00 gives 3600 seconds.
    EXPECT_EQ(SecondsGranted(p.visit.minutesLeft), 3600);  // logoff an hour from now, UTC
    EXPECT_EQ(p.visit.dropFilePath, kPath);
    // The raw lines are kept as well, indexed by named constants such as kBbsDevLogoff.
    EXPECT_EQ(p.visit.dropFileLines[kBbsDevLogoff], "2026-12-15T11:00:00Z");
  }
}

// One field changed from the good file, and what the visit then has.
TEST(BbsDev, EachFieldsGoodValues) {
  ResetHost();
  struct Case {
    int line;
    std::string value;
    std::function<void(const Parsed&)> check;
  };
  // A null check means the case only has to parse without error; the name cases expect the name
  // re-cased and converted, with a character that cannot be shown becoming '?'.
  const std::vector<Case> cases = {
      {1, "1.1", [](const Parsed& p) { EXPECT_EQ(p.visit.callerName, "Jane Doe"); }},
      {1, "1.10", [](const Parsed& p) { EXPECT_EQ(p.visit.callerName, "Jane Doe"); }},
      {2, "stdio", nullptr},  // with line 3 emptied below
      {4, "JANE DOE", [](const Parsed& p) { EXPECT_EQ(p.visit.callerName, "Jane Doe"); }},  // as DOOR.SYS gives it
      {4, "zo\xC3\xAB o'brien", [](const Parsed& p) { EXPECT_EQ(p.visit.callerName, "Zo\x89 O'Brien"); }},
      {4, "\xE6\x9D\x8E Wei", [](const Parsed& p) { EXPECT_EQ(p.visit.callerName, "? Wei"); }},
      {7, "2", [](const Parsed& p) { EXPECT_EQ(p.visit.pageLength, "23"); }},
      {7, "65535", [](const Parsed& p) { EXPECT_EQ(p.visit.pageLength, "65535"); }},
      {8, "N", [](const Parsed& p) { EXPECT_EQ(p.visit.graphics, "MONO"); }},
      {10, "", [](const Parsed& p) { EXPECT_EQ(p.result.drop.errorText, ""); }},
      {10, "0", [](const Parsed& p) { EXPECT_EQ(p.result.drop.errorText, ""); }},
      {11, "",
       [](const Parsed& p) {
         EXPECT_TRUE(p.result.unlimited);
         // With a logoff instead of an empty line, 10:00:59 gives 59 seconds and 09:59:00 gives
         // -60 against the 10:00:00 now, while a far future or far past logoff is held to plus or
         // minus kMostMinutesLeft minutes.
         EXPECT_EQ(SecondsGranted(p.visit.minutesLeft), kMostMinutesLeft * 60);
       }},
      {11, "9999-12-31T23:59:59Z", [](const Parsed& p) { EXPECT_EQ(SecondsGranted(p.visit.minutesLeft), kMostMinutesLeft * 60); }},
      {11, "2026-12-15T10:00:59Z", [](const Parsed& p) { EXPECT_EQ(SecondsGranted(p.visit.minutesLeft), 59); }},
      {11, "2026-12-15T09:59:00Z", [](const Parsed& p) { EXPECT_EQ(SecondsGranted(p.visit.minutesLeft), -60); }},
      {11, "2024-02-29T00:00:00Z", [](const Parsed& p) { EXPECT_EQ(SecondsGranted(p.visit.minutesLeft), -kMostMinutesLeft * 60); }},
      {12, "IBM437", [](const Parsed& p) { EXPECT_EQ(p.result.charset, host::Charset::Cp437); }},
      {12, "utf-8", [](const Parsed& p) { EXPECT_EQ(p.result.charset, host::Charset::Utf8); }},
      {13, "x-klingon", nullptr},
      {13, "zh-Hant-TW", nullptr},
      {15, "Caf\xC3\xA9 BBS", [](const Parsed& p) { EXPECT_EQ(p.result.boardName, "Caf\x82 BBS"); }},
      {17, "sysop", nullptr},
      {17, "cosysop", nullptr},
      {17, "18446744073709551615", nullptr},
      {18, "0", [](const Parsed& p) { EXPECT_EQ(p.visit.nodeNumber, 0); }},
      {18, "99999", [](const Parsed& p) { EXPECT_EQ(p.visit.nodeNumber, 32767); }},
      {19, "N", [](const Parsed& p) { EXPECT_EQ(p.visit.localScreenOn, 0); }},
  };
  // Each case changes one line of the good file, which must still parse without error before its
  // own check runs.
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " '" + c.value + "'");
    std::vector<std::string> lines = With(c.line, c.value);
    if (c.value == "stdio") lines[2] = "";
    const Parsed p = Parse(FileOf(lines));
    ASSERT_EQ(p.result.drop.errorText, "");
    if (c.check) c.check(p);
  }
  // A later minor version may append lines; 1.0 may not.
  std::vector<std::string> longer = With(1, "1.1");
  // A twentieth line, which version 1.1 accepts.
  longer.push_back("a line of version 1.1");
  EXPECT_EQ(Parse(FileOf(longer)).result.drop.errorText, "");
  longer[0] = "1.0";
  EXPECT_EQ(Parse(FileOf(longer)).result.drop.errorText, LineError(20, "is more than version 1.0 has"));
}

TEST(BbsDev, TheLineOfLinesTwoAndThree) {
  ResetHost();
  struct Case {
    const char* type;
    const char* number;
    host::LineChoice channel;  // none with mode LOCAL
  };
  using host::LineChoice;
  for (const Case& c : {Case{"local", "", {}}, Case{"stdio", "", LineChoice::Stdio()}, Case{"socket", "0", LineChoice::Socket(0)}}) {
    SCOPED_TRACE(std::string(c.type) + " " + c.number);
    std::vector<std::string> lines = With(2, c.type);
    lines[2] = c.number;
    const Parsed p = Parse(FileOf(lines));
    ASSERT_EQ(p.result.drop.errorText, "");
    EXPECT_EQ(p.result.drop.channel, c.channel);
    // Every type other than local gives mode REMOTE.
    EXPECT_EQ(p.visit.callMode, std::string(c.type) == "local" ? "LOCAL" : "REMOTE");
    if (std::string(c.type) == "local") {
      EXPECT_EQ(p.visit.connectSpeed, "Local");
    }
  }
}

// Each bad value ends the visit naming the line and what is wrong in it.
TEST(BbsDev, EachFieldsBadValuesNameTheLine) {
  ResetHost();
  struct Case {
    int line;
    std::string value;
    int error_line;
    std::string what;
  };
  // Types are matched case-sensitively, so "Socket" gets this message just as "telnet" does.
  const std::string not_line_kind = "' is not local, stdio, socket, serial, winserial, uart or fossil";
  // uart and fossil are known types but refused with this hint rather than the unknown-type
  // message.
  const std::string dos_port = " (a DOS serial port) is not supported: have the BBS hand over a socket, stdio or an open serial line";
  // Numbers with a leading zero are refused throughout ("1.01", "03", "080", "01.318"), and "1.10"
  // is accepted earlier only because 10 has none.
  const std::vector<Case> cases = {
      {1, "2.0", 1, "version '2.0' is not 1.x"},
      {1, "1.01", 1, "version '1.01' is not 1.x"},
      {1, "1", 1, "version '1' is not 1.x"},
      {1, "1.x", 1, "version '1.x' is not 1.x"},
      {2, "telnet", 2, "communications type 'telnet" + not_line_kind},
      {2, "Socket", 2, "communications type 'Socket" + not_line_kind},
      {2, "uart", 2, "uart" + dos_port},
      {2, "fossil", 2, "fossil" + dos_port},
      {3, "", 3, "'' is not a socket number"},
      {3, "03", 3, "'03' is not a socket number"},
      {3, "-1", 3, "'-1' is not a socket number"},
      {4, "", 4, "is empty; it must give the caller's alias"},
      {4, " Jane", 4, "begins with a blank"},
      {4, "Jane\xC2\xA0", 4, "ends with a blank"},
      {4, "Jane\xE3\x80\x80", 4, "ends with a blank"},
      {4, "Ja\x1b[2Jne", 4, "control character U+001B"},
      {4, "Ja\tne", 4, "control character U+0009"},
      {4, "Ja\x7Fne", 4, "control character U+007F"},
      {4, "Ja\xC2\x85ne", 4, "control character U+0085"},
      {4, "Jane\xFF", 4, "not UTF-8"},
      {4, "\xC0\xAF", 4, "not UTF-8"},       // overlong
      {4, "\xED\xA0\x80", 4, "not UTF-8"},   // a surrogate
      {4, "Jan\xC3", 4, "not UTF-8"},        // cut short
      {5, "", 5, "is empty; it must give the user key"},
      {6, "0", 6, "'0' is not a width from 1 to 65535"},
      {6, "080", 6, "'080' is not a width from 1 to 65535"},
      {6, "65536", 6, "'65536' is not a width from 1 to 65535"},
      {7, "", 7, "'' is not a height from 1 to 65535"},
      {7, "24x", 7, "'24x' is not a height from 1 to 65535"},
      {8, "y", 8, "'y' is not Y or N"},
      {9, "Yes", 9, "'Yes' is not Y or N"},
      {10, "1..318", 10, "'1..318' is not a version of numbers and dots"},
      {10, "01.318", 10, "'01.318' is not a version of numbers and dots"},
      {10, "1.318.", 10, "'1.318.' is not a version of numbers and dots"},
      {11, "2026-02-29T10:00:00Z", 11, "logoff time '2026-02-29T10:00:00Z' is not YYYY-MM-DDTHH:MM:SSZ"},
      {11, "2026-12-15T24:00:00Z", 11, "logoff time '2026-12-15T24:00:00Z' is not YYYY-MM-DDTHH:MM:SSZ"},
      {11, "2026-12-15 11:00:00", 11, "logoff time '2026-12-15 11:00:00' is not YYYY-MM-DDTHH:MM:SSZ"},
      {11, "2026-12-15T11:00:00+01:00", 11, "logoff time '2026-12-15T11:00:00+01:00' is not YYYY-MM-DDTHH:MM:SSZ"},
      {12, "", 12, "is empty; it must give the encoding"},
      {13, "", 13, "is empty; it must give the language"},
      {13, "english_US", 13, "'english_US' is not a language tag"},
      {13, "en--US", 13, "'en--US' is not a language tag"},
      {13, "x", 13, "'x' is not a language tag"},
      {14, "", 14, "is empty; it must give the BBS software"},
      {15, "", 15, "is empty; it must give the board's name"},
      {16, "", 16, "is empty; it must give the sysop's alias"},
      {17, "admin", 17, "access level 'admin' is not sysop, cosysop or a number"},
      {17, "Sysop", 17, "access level 'Sysop' is not sysop, cosysop or a number"},
      {17, "18446744073709551616", 17, "access level '18446744073709551616' is not sysop, cosysop or a number"},
      {18, "", 18, "node '' is not a number"},
      {18, "node2", 18, "node 'node2' is not a number"},
      {19, "", 19, "'' is not Y or N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " '" + c.value + "'");
    DoorVisit visit;
    // One line changed from the good file, parsed into a visit that must stay empty.
    const BbsDevResult result = ParseBbsDev(FileOf(With(c.line, c.value)), kPath, kNowUtcMs, visit);
    EXPECT_EQ(result.drop.errorText, LineError(c.error_line, c.what));
    EXPECT_FALSE(result.drop.recognised);
    EXPECT_EQ(visit.callerName, "");  // nothing is taken from a bad file
  }
  std::vector<std::string> local_with_number = With(2, "local");
  EXPECT_EQ(Parse(FileOf(local_with_number)).result.drop.errorText, LineError(3, "must be empty for local, not '3'"));
}

TEST(BbsDev, TheFileAsAWhole) {
  ResetHost();
  const std::string good = FileOf(GoodLines());
  std::vector<std::string> twelve = GoodLines();
  twelve.resize(12);
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::string name_line = "Jane Doe\n";
  const auto at_name = good.find(name_line);
  const std::vector<Case> cases = {
      {"empty", "", LineError(1, "is missing: the file ends after 0 of the 19 lines")},
      {"twelve lines", FileOf(twelve), LineError(13, "is missing: the file ends after 12 of the 19 lines")},
      {"no end to the last line", good.substr(0, good.size() - 1), LineError(19, "has no line end")},
      {"byte order mark", "\xEF\xBB\xBF" + good, LineError(1, "begins with a byte order mark")},
      {"NUL", std::string(good).replace(at_name, 4, std::string("Ja\0e", 4)), LineError(4, "holds a NUL byte")},
      {"CR alone", std::string(good).replace(at_name, 4, "Ja\re"), LineError(4, "holds a carriage return")},
      {"CR CR LF", std::string(good).replace(at_name + 8, 1, "\r\r\n"), LineError(4, "holds a carriage return")},
      {"too large", good + std::string(70000, 'x') + "\n",
       "Error: BBS Info file '" + kPath + "': is larger than 64 KB" + kWhen},
  };
  // Only the error text is checked; each case fails before any field matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Parse(c.bytes).result.drop.errorText, c.error);
  }
}

// Line 12 takes the usual names of CP437 and UTF-8 in any case; any other
// charset is played as CP437 with a note for the error log, never refused.
TEST(BbsDev, TheCharsetByItsUsualNamesElseCp437WithANote) {
  ResetHost();
  struct Case {
    const char* name;
    host::Charset charset;
    bool noted;
  };
  // Case and a hyphen do not matter for CP437 and UTF-8, and a bare 437 also counts; any other
  // name is served as CP437 and noted, never refused.
  for (const Case& c : {Case{"IBM437", host::Charset::Cp437, false}, Case{"ibm437", host::Charset::Cp437, false},
                        Case{"cp437", host::Charset::Cp437, false}, Case{"CP-437", host::Charset::Cp437, false},
                        Case{"437", host::Charset::Cp437, false}, Case{"UTF-8", host::Charset::Utf8, false},
                        Case{"utf8", host::Charset::Utf8, false}, Case{"Utf-8", host::Charset::Utf8, false},
                        Case{"IBM850", host::Charset::Cp437, true}, Case{"windows-1252", host::Charset::Cp437, true},
                        Case{"UTF-16", host::Charset::Cp437, true}}) {
    SCOPED_TRACE(c.name);
    const Parsed p = Parse(FileOf(With(12, c.name)));
    ASSERT_EQ(p.result.drop.errorText, "");
    EXPECT_EQ(p.result.charset, c.charset);
    EXPECT_EQ(p.result.encodingNote, c.noted ? "Note: BBS Info file '" + kPath + "' line 12: encoding '" + c.name +
                                                   "' is neither CP437 nor UTF-8; the caller is served CP437"
                                             : "");
  }
}

// BBSDEV_DRP must name an absolute path; a path the command line gives is
// found as every drop file is, also relative and in another letter case.
TEST(BbsDev, ReadFromItsPath) {
  ResetHost();
  ScratchDirectory dir;
  // An absolute path into the scratch directory, where the file is created later.
  const std::string path = std::filesystem::absolute("BBSDEV.DRP").string();
  DoorVisit visit;
  // Through the variable even an existing name is refused unless it is absolute, before any
  // lookup.
  EXPECT_EQ(ReadBbsDevOfVariable("BBSDEV.DRP", visit).drop.errorText,
            "Error: BBSDEV_DRP='BBSDEV.DRP' is not an absolute path" + kWhen);
  EXPECT_EQ(ReadBbsDev(path, visit).drop.errorText, "Error: BBS Info file '" + path + "' not found" + kWhen);
  // A directory at the path is reported as not a regular file rather than as not found.
  std::filesystem::create_directory(path);
  EXPECT_EQ(ReadBbsDev(path, visit).drop.errorText,
            "Error: BBS Info file '" + path + "' is not a regular file (a directory)" + kWhen);
  std::filesystem::remove(path);
  WriteFile(path, FileOf(With(11, "")));
  // The variable takes the absolute path, while the command line's lowercase relative name must
  // still find the same file.
  for (const std::string& name : {path, std::string("bbsdev.drp")}) {
    SCOPED_TRACE(name);
    // The visit is reset so the second name is not checked against the first read's fields.
    visit = DoorVisit{};
    const BbsDevResult result = name == path ? ReadBbsDevOfVariable(name, visit) : ReadBbsDev(name, visit);
    EXPECT_EQ(result.drop.errorText, "");
    EXPECT_EQ(visit.callerName, "Jane Doe");
    EXPECT_TRUE(result.unlimited);
  }
}

// A file on disk of 64 KB is read whole; one byte more is refused, not read
// cut short (here the first 64 KB alone would be a good file).
TEST(BbsDev, AFileOnDiskOver64KbIsRefused) {
  ResetHost();
  ScratchDirectory dir;
  // Version 1.1 allows one more line, which the next steps use as filler.
  std::vector<std::string> lines = With(1, "1.1");  // a later minor version may add lines
  lines.push_back("");
  // FileOf(lines) already counts the empty line's "\n", so filling it with 65536 - size x's makes
  // the whole file exactly 65536 bytes.
  const std::size_t filler = 65536 - FileOf(lines).size();
  lines.back() = std::string(filler, 'x');
  const std::string full = FileOf(lines);
  ASSERT_EQ(full.size(), 65536u);
  const std::string path = std::filesystem::absolute("BBSDEV.DRP").string();
  DoorVisit visit;
  WriteFile(path, full);
  EXPECT_EQ(ReadBbsDev(path, visit).drop.errorText, "");
  // One byte over 64 KB is refused outright, though its first 65536 bytes alone parsed without
  // error above.
  WriteFile(path, full + "\n");
  EXPECT_EQ(ReadBbsDev(path, visit).drop.errorText, "Error: BBS Info file '" + path + "': is larger than 64 KB" + kWhen);
}
