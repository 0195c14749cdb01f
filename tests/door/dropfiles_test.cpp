// Drop-file readers: every format from files written to its layout, the
// files a current BBS writes, path choice, error texts and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/format.h"
#include "door/dropfiles.h"
#include "support/test_support.h"

namespace {

using testing_support::WriteFile;

// The visit fields every reader fills.
struct Fields {
  // Fields held as text keep the reader's spacing exactly: a PCBOARD.SYS speed can read "9600 "
  // and its minutes " 32", so a trim anywhere in the reader would show up as a mismatch here.
  std::string name, speed, mode, port, graphics, page, minutes;
  int node = 0;
  // Takes 1 or 0 from the text formats and -1 or 0 from PCBOARD.SYS in the cases below, so it is
  // compared as a number and not as a flag.
  int screen = 0;
  // The defaulted comparison checks every member, so a single wrong field fails the whole
  // EXPECT_EQ, and the printer below shows which one.
  bool operator==(const Fields&) const = default;
};

// Lets gtest print a Fields on failure; each text is quoted so that leading or trailing blanks and
// empty values stay visible.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << "{name '" << f.name << "', speed '" << f.speed << "', mode '" << f.mode << "', port '" << f.port
             << "', graphics '" << f.graphics << "', page '" << f.page << "', minutes '" << f.minutes
             << "', node " << f.node << ", screen " << f.screen << "}";
}

// Builds the aggregate by position, so this order must follow the member order of Fields: name,
// speed, mode, port, graphics, page, minutes, node, screen.
Fields FieldsOf(const DoorVisit& v) {
  return {v.callerName, v.connectSpeed, v.callMode, v.comPortName, v.graphics,
          v.pageLength, v.minutesLeft, v.nodeNumber, v.localScreenOn};
}

// A text drop file of `count` lines "L1", "L2", ... with some lines given;
// the filler shows up in a field read from the wrong line.
std::string NumberedLines(int count, const std::map<int, std::string>& given = {}) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    const auto it = given.find(k);
    // Every line ends in CR LF, the last one included; NumberedLines(3, {{2, "X"}}) gives
    // "L1\r\nX\r\nL3\r\n".
    text += (it != given.end() ? it->second : "L" + std::to_string(k)) + "\r\n";
  }
  return text;
}

// A PCBOARD.SYS block: 128 blanks with the given bytes placed.
std::string PcBoardBlock(const std::map<std::size_t, std::string>& given) {
  std::string block(128, ' ');
  // Replacing exactly bytes.size() characters keeps the block 128 long when the bytes fit, so {84,
  // "ANN"} overwrites offsets 84 to 86 and leaves the rest blank.
  for (const auto& [offset, bytes] : given) block.replace(offset, bytes.size(), bytes);
  return block;
}

std::string Upper(std::string text) {
  // Only ASCII a to z change; bytes of 128 and up pass through untouched.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

class DropFiles : public ::testing::Test {
 protected:
  // Every error text expected below ends in "on 03-20-1995 at 14:05:09", which is this reset host
  // time.
  void SetUp() override { testing_support::ResetHost("1995-03-20 14:05:09"); }

  // Writes the file under its name on disk and reads it by the path in
  // capitals, as a DOS-minded BBS may name it.
  DropFileResult Read(const std::string& disk_name, const std::string& bytes) {
    WriteFile(disk_name, bytes);
    // The name on disk may be lower or mixed case while the path is in capitals, so each Read call
    // also checks the lookup that ignores case.
    visit.dropFilePath = Upper(disk_name);
    return ReadDropFile(visit);
  }

  // Relative names written in these tests land in this directory;
  // FullPathInCapitalsFindsTheFileInAnyCase reaches "Node1/door32.sys" through scratch.path().
  testing_support::ScratchDirectory scratch;
  // Shared by all cases in a loop, so each case first resets it to DoorVisit{} and no field
  // carries over from the case before.
  DoorVisit visit;
};

struct FormatCase {
  const char* label;
  std::string disk_name;
  std::string bytes;
  Fields expected;
};

TEST_F(DropFiles, EachFormatFillsEveryField) {
  const FormatCase cases[] = {
      {"PCBOARD remote",
       "pcboard.sys",
       PcBoardBlock({{0, "-1"}, {11, "Y"}, {18, "9600 "}, {84, "  JOHN MCDONALD"},
                     {109, std::string("\x20\x00", 2)}, {111, "\x03"}, {125, "2"}}),
       {"John Mcdonald", "9600 ", "REMOTE", "COM2", "COLOR", "23", " 32", 3, -1}},
      {"PCBOARD local",
       "PCBOARD.SYS",
       PcBoardBlock({{0, " 0"}, {11, "N"}, {18, "LOCAL"}, {84, "sysop"}, {109, "\xfb\xff"}, {111, "\xc8"},
                     {125, "0"}}),
       {"Sysop", "Local", "LOCAL", "COM0", "MONO", "23", "-5", 200, 0}},
      {"CALLINFO",
       "CALLINFO.BBS",
       NumberedLines(40, {{1, "o'brien"}, {2, "3"}, {5, "45"}, {6, "COLOR"}, {23, "24"}, {28, "REMOTE"},
                          {29, "COM2"}, {35, "4"}}),
       {"o'brien", "9600", "REMOTE", "COM2", "COLOR", "24", "45", 4, 1}},
      {"CALLINFO speed code 5, line 6 neither COLOR nor MONO",
       "callinfo.bbs",
       NumberedLines(35, {{1, "Al"}, {2, "5"}, {5, "9"}, {6, "RIP"}, {23, "23"}, {28, "LOCAL"}, {29, "COM0"}}),
       {"Al", "", "LOCAL", "COM0", "RIP", "23", "9", 0, 1}},
      {"DOOR.SYS remote",
       "door.sys",
       NumberedLines(52, {{1, "COM2:"}, {2, "19200"}, {4, "3"}, {6, "y"}, {10, "JOHN MCDONALD"}, {19, "60"},
                          {20, "gr"}, {21, "24"}}),
       {"John Mcdonald", "19200", "REMOTE", "COM2", "COLOR", "24", "60", 3, 1}},
      {"DOOR.SYS on COM0 is local",
       "DOOR.SYS",
       NumberedLines(52, {{1, "COM0"}, {2, "0"}, {4, "1"}, {6, "N"}, {10, "o'brien"}, {19, "10"}, {20, "NG"},
                          {21, "25"}}),
       {"O'Brien", "Local", "LOCAL", "COM0", "MONO", "25", "10", 1, 0}},
      {"DORINFOn.DEF remote",
       "DORINFO3.DEF",
       NumberedLines(13, {{4, "COM2"}, {5, "2400 BAUD,N,8,1"}, {7, "MARY-ANN"}, {8, "O'NEIL"}, {9, "30"},
                          {10, "0"}}),
       {"Mary-Ann O'Neil", "2400", "REMOTE", "COM2", "MONO", "23", "30", 3, 1}},
      {"DORINFOn.DEF on COM0 is local",
       "dorinfo1.def",
       NumberedLines(13, {{4, "COM0"}, {5, "0 BAUD"}, {7, "JOE"}, {8, "USER"}, {9, "15"}, {10, "1"}}),
       {"Joe User", "Local", "LOCAL", "COM0", "COLOR", "23", "15", 1, 1}},
      {"SFDOORS remote",
       "SFDOORS.DAT",
       NumberedLines(30, {{2, "o'brien"}, {5, "14400"}, {6, "2"}, {7, "50"}, {10, "false"}, {24, "5"}}),
       {"O'Brien", "14400", "REMOTE", "COM2", "MONO", "23", "50", 5, 1}},
      {"SFDOORS local",
       "sfdoors.dat",
       NumberedLines(30, {{2, "SYSOP"}, {5, "0"}, {6, "0"}, {7, "99"}, {10, "TRUE"}, {24, "0"}}),
       {"Sysop", "Local", "LOCAL", "COM0", "COLOR", "23", "99", 0, 1}},
      {"DOOR32 alias",
       "door32.sys",
       NumberedLines(11, {{1, "2"}, {2, "-1"}, {3, "38400"}, {6, "Real Name"}, {7, " DARK star "}, {9, "77"},
                          {10, "1"}, {11, "6"}}),
       {"Dark Star", "38400", "REMOTE", "COM1", "COLOR", "23", "77", 6, 1}},
      {"DOOR32 real name when the alias is blank, plain text",
       "DOOR32.SYS",
       NumberedLines(11, {{1, "0"}, {2, "-1"}, {3, "0"}, {6, "real NAME"}, {7, "  "}, {9, "5"}, {10, "0"},
                          {11, "2"}}),
       {"Real Name", "0", "REMOTE", "COM1", "MONO", "23", "5", 2, 1}},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    const DropFileResult result = Read(c.disk_name, c.bytes);
    EXPECT_TRUE(result.recognised) << c.label;
    EXPECT_EQ(result.errorText, "") << c.label;
    EXPECT_EQ(FieldsOf(visit), c.expected) << c.label;
    // Removing the file matters because the next row of the same format uses the other case, such
    // as pcboard.sys then PCBOARD.SYS. On a case-sensitive disk both files could exist at once,
    // and the lookup in capitals might find the earlier one.
    std::filesystem::remove(c.disk_name);
  }
}

TEST_F(DropFiles, FilesWrittenByACurrentBbs) {
  struct Case {
    const char* name;
    Fields expected;
    host::LineChoice channel;
  };
  // Only the DOOR32.SYS row expects the stdio channel; formats without a handle line expect a
  // default-made LineChoice.
  const Case cases[] = {
      {"DOOR.SYS", {"Test Caller", "57600", "REMOTE", "COM1", "COLOR", "25", "256", 1, 1}, {}},
      // City on line 9, minutes on line 12, line 5 a bare speed.
      {"DORINFO1.DEF", {"Tester Tester", "57600", "REMOTE", "COM1", "COLOR", "23", "546", 1, 1}, {}},
      // Lower-case name on disk, comm type 2 with handle -1.
      {"door32.sys", {"Tester", "115200", "REMOTE", "COM1", "COLOR", "23", "546", 1, 1}, host::LineChoice::Stdio()},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    std::filesystem::copy_file(std::string(FIXTURES_DIR) + "/dropfiles/" + c.name, c.name);
    // The fixture keeps its name on disk, and the path is given in capitals, so "door32.sys" is
    // found only through the case-insensitive lookup.
    visit.dropFilePath = Upper(c.name);
    const DropFileResult result = ReadDropFile(visit);
    EXPECT_EQ(result.errorText, "") << c.name;
    EXPECT_EQ(FieldsOf(visit), c.expected) << c.name;
    EXPECT_EQ(result.channel, c.channel) << c.name;
  }
  // After the loop the visit holds the last row's file, door32.sys; index k is line k, counting
  // from 1.
  EXPECT_EQ(visit.dropFileLines[4], "RealBBS Door Test");  // lines kept without their CR LF
}

// Another board's files for one caller (alias TESTER22, real name Tester
// Number22): a NUL-padded PCBOARD.SYS name, an empty DORINFO1.DEF line 8, a
// bare "1" as the CALLINFO.BBS port, LF line ends in DOOR32.SYS. The formats
// that carry the alias all give the same name.
TEST_F(DropFiles, FilesWrittenByASecondBbs) {
  struct Case {
    const char* name;
    Fields expected;
  };
  const Case cases[] = {
      {"PCBOARD.SYS",
       {"Tester22", std::string("3840\0", 5), "REMOTE", "COM1", "COLOR", "23", " 598", 1, -1}},
      {"CALLINFO.BBS", {"Tester Number22", "9600", "REMOTE", "COM1", "COLOR", "24", "8", 0, 1}},
      {"DOOR.SYS", {"Tester Number22", "38400", "REMOTE", "COM1", "COLOR", "24", "8", 1, 1}},
      {"DORINFO1.DEF", {"Tester22", "38400", "REMOTE", "COM1", "COLOR", "23", "8", 1, 1}},
      // Line 9 holds seconds there; read as written.
      {"DOOR32.SYS", {"Tester22", "38400", "REMOTE", "COM1", "COLOR", "23", "480", 1, 1}},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    std::filesystem::copy_file(std::string(FIXTURES_DIR) + "/dropfiles/second-bbs/" + c.name, c.name);
    // The path is used as given here, unlike the capitalised lookups above.
    visit.dropFilePath = c.name;
    const DropFileResult result = ReadDropFile(visit);
    EXPECT_EQ(result.errorText, "") << c.name;
    EXPECT_EQ(FieldsOf(visit), c.expected) << c.name;
  }
}

// Blanks, TABs and NUL bytes around a name are padding, whichever field holds
// it, and a TAB inside is a blank; a control character left inside is shown as
// '?' (trimmed first, so padding never becomes '?'). Letters of the PC
// character set (128 and up) are no control characters.
TEST_F(DropFiles, NamesLosePaddingAndControlCharacters) {
  // Seventeen NULs after "TESTER22" make 25 bytes, exactly filling the name field from offset 84
  // up to the minutes at 109.
  const std::string nuls(17, '\0');
  struct Case {
    const char* file;
    std::string bytes;
    std::string name;
  };
  const Case cases[] = {
      {"PCBOARD.SYS", PcBoardBlock({{84, "TESTER22" + nuls}}), "Tester22"},
      {"PCBOARD.SYS", PcBoardBlock({{84, std::string("\0\0 ANN LEE \0", 12) + std::string(13, '\0')}}),
       "Ann Lee"},
      {"PCBOARD.SYS", PcBoardBlock({{84, std::string("AL\0BO", 5) + std::string(20, '\0')}}), "Al?Bo"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, std::string(" Jane Doe \0\0", 12)}}), "Jane Doe"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "\x1b]0;owned\x07" "Bob"}}), "?]0;owned?Bob"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "\x1b[2J\x1b[1;1HBob\x7f\t"}}), "?[2J?[1;1HBob?"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "\tBob\tSmith \t"}}), "Bob Smith"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "M\x81ller"}}), "M\x81ller"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "\x80" "elik \x99zt\x81rk"}}), "\x80" "elik \x99zt\x81rk"},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "\xA5\xFF\xE1\x9B"}}), "\xA5\xFF\xE1\x9B"},
      {"SFDOORS.DAT", NumberedLines(24, {{2, "JOS\x82"}}), "Jos\x82"},
      {"DOOR32.SYS", NumberedLines(11, {{7, "\t\xE1ri\t"}}), "\xE1Ri"},
      {"DOOR.SYS", NumberedLines(21, {{1, "COM1:"}, {10, std::string("  JOHN DOE\0 ", 12)}}), "John Doe"},
      {"DOOR.SYS", NumberedLines(21, {{1, "COM1:"}, {10, "EVE\x1b[31mRED"}}), "Eve?[31Mred"},
      {"DORINFO1.DEF", NumberedLines(10, {{7, "TESTER22"}, {8, ""}}), "Tester22"},
      {"DORINFO1.DEF", NumberedLines(10, {{7, " MARY "}, {8, std::string("\0ANN", 4)}}), "Mary Ann"},
      {"DORINFO1.DEF", NumberedLines(10, {{7, "\tMARY\t"}, {8, "\tANN\t"}}), "Mary Ann"},
      {"DORINFO1.DEF", NumberedLines(10, {{7, ""}, {8, "SMITH"}}), "Smith"},
      {"SFDOORS.DAT", NumberedLines(24, {{2, std::string("\0BOB\0", 5)}}), "Bob"},
      {"DOOR32.SYS", NumberedLines(11, {{6, "Real Name"}, {7, std::string("\0\0 ", 3)}}), "Real Name"},
      {"DOOR32.SYS", NumberedLines(11, {{7, std::string("\0DARK\x01STAR\0", 11)}}), "Dark?Star"},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    const DropFileResult result = Read(c.file, c.bytes);
    // PrintToString shows the NUL, ESC and high bytes of the expected name as escapes in the
    // failure message.
    const std::string label = std::string(c.file) + " " + testing::PrintToString(c.name);
    EXPECT_EQ(result.errorText, "") << label;
    EXPECT_EQ(visit.callerName, c.name) << label;
  }
}

// Some boards write the port as a bare number.
TEST_F(DropFiles, BarePortNumberIsThatComPort) {
  struct Case {
    const char* file;
    std::string bytes;
    std::string port, mode;
  };
  const auto callinfo = [](const std::string& port) {
    return NumberedLines(35, {{1, "Al"}, {28, "REMOTE"}, {29, port}});
  };
  // A bare number, even with leading zeros or blanks, becomes "COM" plus that number ("04" gives
  // COM4). Text that is neither a number nor a COM name ("1A", "") is kept as it is. Port 0 in
  // DOOR.SYS and DORINFO1.DEF makes the call LOCAL.
  const Case cases[] = {
      {"CALLINFO.BBS", callinfo("1"), "COM1", "REMOTE"},
      {"CALLINFO.BBS", callinfo("04"), "COM4", "REMOTE"},
      {"CALLINFO.BBS", callinfo(" 2 "), "COM2", "REMOTE"},
      {"CALLINFO.BBS", callinfo("COM3"), "COM3", "REMOTE"},
      {"CALLINFO.BBS", callinfo("1A"), "1A", "REMOTE"},
      {"CALLINFO.BBS", callinfo(""), "", "REMOTE"},
      {"CALLINFO.BBS", callinfo(" COM2\t"), "COM2", "REMOTE"},
      {"DOOR.SYS", NumberedLines(21, {{1, "2"}, {2, "2400"}, {10, "AL"}}), "COM2", "REMOTE"},
      {"DOOR.SYS", NumberedLines(21, {{1, "0"}, {2, "0"}, {10, "AL"}}), "COM0", "LOCAL"},
      {"DORINFO1.DEF", NumberedLines(10, {{4, "3"}, {5, "2400 BAUD"}, {7, "AL"}}), "COM3", "REMOTE"},
      {"DORINFO1.DEF", NumberedLines(10, {{4, "0"}, {7, "AL"}}), "COM0", "LOCAL"},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    ASSERT_EQ(Read(c.file, c.bytes).errorText, "") << c.file;
    EXPECT_EQ(visit.comPortName, c.port) << c.file << " " << c.port;
    EXPECT_EQ(visit.callMode, c.mode) << c.file << " " << c.port;
  }
}

TEST_F(DropFiles, FullPathInCapitalsFindsTheFileInAnyCase) {
  std::filesystem::create_directories("Node1");
  WriteFile("Node1/door32.sys", NumberedLines(11, {{7, "fred"}, {9, "20"}}));
  // The whole absolute path is in capitals, the scratch directory's own components included, so
  // every directory is matched ignoring case and not only the file name.
  visit.dropFilePath = Upper(scratch.path() + "/Node1/door32.sys");
  EXPECT_EQ(ReadDropFile(visit).errorText, "");
  EXPECT_EQ(visit.callerName, "Fred");

  std::filesystem::create_directories("pcb");
  WriteFile("pcb/pcboard.sys", PcBoardBlock({{84, "ann"}}));
  // A backslash works as a separator here, as a DOS-style path would give it.
  visit.dropFilePath = "PCB\\PCBOARD.SYS";
  EXPECT_EQ(ReadDropFile(visit).errorText, "");
  EXPECT_EQ(visit.callerName, "Ann");
}

// The same numbered lines read through each path show which reader ran:
// each takes the caller's name from a different line.
TEST_F(DropFiles, ReaderChosenByTheEndOfThePath) {
  struct Case {
    const char* path;
    // The node of -1 on PCBOARD rows is never checked; those rows go down the nullptr branch
    // below.
    const char* name;  // nullptr: read as PCBOARD.SYS
    int node;
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", nullptr, -1},
      {"PCBOARD.SYS", nullptr, -1},
      {"C:\\BBS\\NODEPCBOARD.SYS", nullptr, -1},
      {"C:\\WC\\CALLINFO.BBS", "L1", 0},
      {"D:\\RA\\DOOR.SYS", "L10", 0},
      {"C:\\BBS\\MYDOOR.SYS", "L10", 0},
      {"DORINFO3.DEF", "L7 L8", 3},
      {"C:\\WC\\NODE1.DEF", "L7 L8", 0},  // characters 7 and 8 are N and O
      {"C:\\DOOR2\\DORINFO1.DEF", "L7 L8", 2},
      {"C:\\BBS12\\DORINFO1.DEF", "L7 L8", 12},
      {"/HOME/BBS/NODE1/DORINFO1.DEF", "L7 L8", 0},
      {"C:\\SF\\SFDOORS.DAT", "L2", 0},
      {"/BBS/NODE3/DOOR32.SYS", "L7", 0},
  };
  // ParseDropFile reads these bytes without touching the disk. Each filler line "Lk" has no
  // leading number, so rows read node 0 unless the path gives one: DORINFO3.DEF gives 3, and
  // C:\BBS12\DORINFO1.DEF gives 12.
  const std::string lines = NumberedLines(40);
  for (const auto& c : cases) {
    visit = DoorVisit{};
    visit.dropFilePath = c.path;
    const DropFileResult result = ParseDropFile(lines, visit);
    ASSERT_TRUE(result.recognised) << c.path;
    if (c.name == nullptr) {
      // PCBOARD.SYS is read as a byte block and not as lines, so no line is stored and the page
      // length stays "23".
      EXPECT_EQ(visit.dropFileLines[1], "") << c.path;
      EXPECT_EQ(visit.pageLength, "23") << c.path;
    } else {
      EXPECT_EQ(visit.callerName, c.name) << c.path;
      EXPECT_EQ(visit.nodeNumber, c.node) << c.path;
    }
  }
}

TEST_F(DropFiles, ErrorTexts) {
  struct Case {
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "Error: BBS Info file 'C:\\PCB\\PCBOARD.SYS' not found on 03-20-1995 at 14:05:09"},
      {"NODE1\\DOOR.SYS", "Error: BBS Info file 'NODE1\\DOOR.SYS' not found on 03-20-1995 at 14:05:09"},
      // A directory is no drop file: it is there, but not a regular file.
      {"DOOR32.SYS",
       "Error: BBS Info file 'DOOR32.SYS' is not a regular file (a directory) on 03-20-1995 at 14:05:09"},
      {"", "Error: BBS Info file not specified on 03-20-1995 at 14:05:09"},
      {"C:\\BBS\\EXITINFO.BBS", "Error: Invalid BBS Info file, C:\\BBS\\EXITINFO.BBS, specified on 03-20-1995 at 14:05:09"},
      {"DOOR.SYS.BAK", "Error: Invalid BBS Info file, DOOR.SYS.BAK, specified on 03-20-1995 at 14:05:09"},
  };
  // The directory at DOOR32.SYS makes that row fail for not being a regular file, while the other
  // paths do not exist.
  std::filesystem::create_directories("DOOR32.SYS");
  for (const auto& c : cases) {
    visit = DoorVisit{};
    // A failing read must leave the visit alone, so this sentinel name has to survive every case.
    visit.callerName = "untouched";
    visit.dropFilePath = c.path;
    const DropFileResult result = ReadDropFile(visit);
    EXPECT_FALSE(result.recognised) << c.path;
    EXPECT_EQ(result.errorText, c.text);
    EXPECT_EQ(visit.callerName, "untouched") << c.path;
  }
}

// A name without bound is cut before it reaches the score file, at a bound
// no name a screen shows comes near: names of 32 and 41 characters stay
// whole. A line without bound costs no memory and does not push the lines
// after it out of reach.
TEST_F(DropFiles, NamesAreKeptWholeUpToALineOfTheScreen) {
  // 1 << 20 is 1,048,576 bytes of 'A'. The name is cut to 80 characters: DOOR32.SYS sets capitals
  // ("A" plus 79 'a'), while CALLINFO.BBS keeps the case.
  const std::string megabyte(std::size_t{1} << 20, 'A');
  // 79 'B', a blank, then "CD" is 82 characters. A cut at 80 ends on the blank, trimming drops it,
  // and 79 'B' are left.
  const std::string line_and_a_word = std::string(79, 'B') + " CD";  // cut at the blank
  struct Case {
    const char* label;
    const char* file;
    std::string bytes;
    std::string name;
  };
  // The PCBOARD row fills all 25 name bytes (84 to 108), and "\x3c\0" at 109 gives 60 minutes, as
  // every other row gives.
  const Case cases[] = {
      {"1 MB alias", "DOOR32.SYS", NumberedLines(11, {{7, megabyte}, {9, "60"}}), "A" + std::string(79, 'a')},
      {"1 MB real name", "CALLINFO.BBS", NumberedLines(35, {{1, megabyte}, {5, "60"}}), std::string(80, 'A')},
      {"32 characters", "DOOR32.SYS", NumberedLines(11, {{7, "MAXIMILIAN FEATHERSTONEHAUGH III"}, {9, "60"}}),
       "Maximilian Featherstonehaugh Iii"},
      {"41 characters", "DOOR.SYS",
       NumberedLines(21, {{10, "BARTHOLOMEW FEATHERSTONEHAUGH-WORTHINGTON"}, {19, "60"}}),
       "Bartholomew Featherstonehaugh-Worthington"},
      {"cut before a blank", "CALLINFO.BBS", NumberedLines(35, {{1, line_and_a_word}, {5, "60"}}),
       std::string(79, 'B')},
      {"first and last name", "DORINFO1.DEF",
       NumberedLines(12, {{7, "BARTHOLOMEW"}, {8, "FEATHERSTONEHAUGH"}, {9, "60"}}), "Bartholomew Featherstonehaugh"},
      {"padding first", "SFDOORS.DAT", NumberedLines(24, {{2, std::string(30, ' ') + "BOB	"}, {7, "60"}}), "Bob"},
      {"PCBOARD.SYS's whole field", "PCBOARD.SYS", PcBoardBlock({{84, "ABCDEFGHIJKLMNOPQRSTUVWXY"}, {109, std::string("\x3c\0", 2)}}),
       "Abcdefghijklmnopqrstuvwxy"},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    EXPECT_EQ(Read(c.file, c.bytes).errorText, "") << c.label;
    EXPECT_EQ(visit.callerName, c.name) << c.label;
    // The minutes sit after the long name line, so reading 60 shows that the long line did not
    // shift or swallow the lines after it.
    EXPECT_EQ(NumericPrefix(visit.minutesLeft), 60) << c.label;  // the lines after it still count
    // Even a 1 MB line is stored in at most 1024 bytes.
    for (const std::string& line : visit.dropFileLines) EXPECT_LE(line.size(), 1024u) << c.label;
  }
}

// A port name reaches the error log when it cannot be opened: a text longer
// than a port name keeps four characters and "...", which names no port (so
// COM10 is not taken for COM1), and its control characters show as '?'.
TEST_F(DropFiles, PortTextsAreCutToAPortName) {
  struct Case {
    const char* file;
    std::string bytes;
    std::string port;
  };
  const std::string secret = "user03:$6$Zm9vYmFy$c2VjcmV0:19000:0:99999:7:::";
  const Case cases[] = {
      {"DORINFO1.DEF", NumberedLines(10, {{4, secret}, {7, "AL"}}), "user..."},
      {"DORINFO1.DEF", NumberedLines(10, {{4, "COM10"}, {7, "AL"}}), "COM1..."},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "Al"}, {28, "REMOTE"}, {29, secret}}), "user..."},
      {"CALLINFO.BBS", NumberedLines(35, {{1, "Al"}, {28, "REMOTE"}, {29, "\x1b[2J"}}), "?[2J"},
      {"SFDOORS.DAT", NumberedLines(24, {{2, "AL"}, {5, "2400"}, {6, secret}}), "COMu..."},
      {"SFDOORS.DAT", NumberedLines(24, {{2, "AL"}, {5, "2400"}, {6, "2"}}), "COM2"},
      {"PCBOARD.SYS", PcBoardBlock({{84, "AL"}, {125, "\x1b"}}), "COM?"},
      {"DOOR.SYS", NumberedLines(21, {{1, secret}, {10, "AL"}}), "user"},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    ASSERT_EQ(Read(c.file, c.bytes).errorText, "") << c.file;
    EXPECT_EQ(visit.comPortName, c.port) << c.file << " " << testing::PrintToString(c.port);
  }
}

TEST_F(DropFiles, LinesPastTheEightiethAreIgnored) {
  ASSERT_TRUE(Read("CALLINFO.BBS", NumberedLines(200, {{35, "7"}})).recognised);
  EXPECT_EQ(visit.dropFileLines[80], "L80");
  EXPECT_EQ(visit.nodeNumber, 7);
}

TEST_F(DropFiles, LineEndsAndEndOfFile) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;  // lines 1.. as read; the rest empty
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"empty lines kept", "\r\n\r\nc\r\n", {"", "", "c"}},
      {"Ctrl-Z ends the file", "a\r\nb\r\n\x1a" "c\r\n", {"a", "b"}},
      {"blanks kept", " a \r\n", {" a "}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    // The parse must clear lines the new file does not reach, so this stale value has to come out
    // empty.
    visit.dropFileLines[5] = "stale";
    visit.dropFilePath = "DOOR32.SYS";
    ParseDropFile(c.bytes, visit);
    // Lines are numbered from 1 up to kDropFileLines; every line after the file's last must be
    // empty.
    for (int k = 1; k <= kDropFileLines; ++k) {
      const std::string want = k <= static_cast<int>(c.lines.size()) ? c.lines[k - 1] : "";
      ASSERT_EQ(visit.dropFileLines[k], want) << c.label << ", line " << k;
    }
  }
}

// A short file's missing bytes are blanks in text fields and 0 in the binary
// ones: no time and no node come from bytes the file does not have.
TEST_F(DropFiles, ShortPcBoardFile) {
  struct Case {
    std::size_t length;
    std::string minutes;
    int node;
    std::string port;
  };
  // The minutes "\x2c\x01" read as " 300", the node "\x09" as 9, and "1" at 125 gives COM1.
  const std::string block = PcBoardBlock({{0, "-1"}, {11, "Y"}, {18, "2400 "}, {84, "JOE"},
                                          {109, "\x2c\x01"}, {111, "\x09"}, {125, "1"}});
  // A cut file loses its fields byte by byte. At 125 bytes the port digit is gone ("COM "). At 110
  // only the low minutes byte is left (" 44") and the node at 111 is gone (0). The name at 84
  // makes the file recognised only when the length is over 84.
  const Case cases[] = {{128, " 300", 9, "COM1"}, {126, " 300", 9, "COM1"}, {125, " 300", 9, "COM "},
                        {110, " 44", 0, "COM "},   {109, " 0", 0, "COM "},   {0, " 0", 0, "COM "}};
  for (const auto& c : cases) {
    visit = DoorVisit{};
    EXPECT_EQ(Read("PCBOARD.SYS", block.substr(0, c.length)).recognised, c.length > 84) << c.length;
    EXPECT_EQ(visit.minutesLeft, c.minutes) << c.length;
    EXPECT_EQ(visit.nodeNumber, c.node) << c.length;
    EXPECT_EQ(visit.comPortName, c.port) << c.length;
    EXPECT_EQ(visit.callerName, c.length > 84 ? "Joe" : "") << c.length;
  }
  visit = DoorVisit{};
  // The 300 bytes past the block do not change the port read from offset 125.
  Read("PCBOARD.SYS", block + std::string(300, 'x'));  // only the first 128 bytes count
  EXPECT_EQ(visit.comPortName, "COM1");
}

TEST_F(DropFiles, DorInfoSpeedAndMinutes) {
  struct Case {
    std::string line5, line9, line12;
    std::string speed, minutes;
  };
  const Case cases[] = {
      {"9600 BAUD,N,8,1", "30", "546", "9600", "30"},
      {"57600", "Loopback City", "546", "57600", "546"},  // bare speed; city on line 9
      {"57600", "0", "45", "57600", "45"},
      {"57600", "-3", "45", "57600", "45"},
      {"57600", "Springfield", "", "57600", ""},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    Read("DORINFO1.DEF", NumberedLines(13, {{4, "COM1"}, {5, c.line5}, {9, c.line9}, {12, c.line12}}));
    EXPECT_EQ(visit.connectSpeed, c.speed) << c.line5;
    EXPECT_EQ(visit.minutesLeft, c.minutes) << c.line9;
  }
}

// Fewer than two lines a page besides the prompt would page without end.
TEST_F(DropFiles, PageLengthOfUnderThreeLinesIs23) {
  for (const auto& [line, page] : std::map<std::string, std::string>{
           {"", "23"}, {"0", "23"}, {"-5", "23"}, {"garbage", "23"}, {"1", "23"}, {"2", "23"},
           {"2.9", "23"}, {"3", "3"}, {"50", "50"}}) {
    visit = DoorVisit{};
    Read("DOOR.SYS", NumberedLines(52, {{10, "JOHN SMITH"}, {21, line}}));
    EXPECT_EQ(visit.pageLength, page) << "DOOR.SYS line 21 '" << line << "'";
    visit = DoorVisit{};
    Read("CALLINFO.BBS", NumberedLines(35, {{23, line}}));
    EXPECT_EQ(visit.pageLength, page) << "CALLINFO.BBS line 23 '" << line << "'";
  }
}

TEST_F(DropFiles, TruncatedTextFileLeavesLaterFieldsEmpty) {
  ASSERT_TRUE(Read("DOOR.SYS", "COM1:\r\n2400\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJOE\r\n").recognised);
  EXPECT_EQ(FieldsOf(visit), (Fields{"Joe", "2400", "REMOTE", "COM1", "MONO", "23", "", 0, 0}));
}

// A file that names nobody is no visit: nothing may be played or saved for "".
TEST_F(DropFiles, NoCallerNameIsAnError) {
  struct Case {
    const char* file;
    std::string bytes;
  };
  // The cases cover an empty file, raw control bytes, empty and blank-only name lines, and a
  // PCBOARD name field of 25 NULs. Each must give the same "gives no caller name" error.
  const Case cases[] = {
      {"DOOR32.SYS", ""},
      {"DOOR32.SYS", std::string("\x01\xff\x00\x7f\x1b[0m\x00\x00garbage", 18)},
      {"DOOR32.SYS", NumberedLines(11, {{6, ""}, {7, ""}})},
      {"DOOR32.SYS", NumberedLines(11, {{6, "  "}, {7, " \t "}})},
      {"DOOR.SYS", NumberedLines(21, {{1, "COM1:"}, {10, "   "}})},
      {"CALLINFO.BBS", NumberedLines(35, {{1, ""}})},
      {"DORINFO1.DEF", NumberedLines(10, {{7, ""}, {8, ""}})},
      {"SFDOORS.DAT", NumberedLines(24, {{2, " "}})},
      {"PCBOARD.SYS", PcBoardBlock({{84, std::string(25, '\0')}})},
  };
  for (const auto& c : cases) {
    visit = DoorVisit{};
    const DropFileResult result = Read(c.file, c.bytes);
    EXPECT_FALSE(result.recognised) << c.file;
    EXPECT_EQ(result.errorText, std::string("Error: BBS Info file '") + c.file +
                                    "' gives no caller name on 03-20-1995 at 14:05:09")
        << c.file << " " << testing::PrintToString(c.bytes.substr(0, 20));
  }
}

TEST(NumericPrefix, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading blanks are skipped but a TAB is not ("\t5" gives 0). A sign counts only right before a
  // digit, one decimal point is read, and neither an exponent nor a thousands comma is.
  const Case cases[] = {
      {"32", 32},    {"  32", 32},   {" 32 minutes", 32}, {"-5", -5},     {"+7", 7},     {"1.5x", 1.5},
      {".5", 0.5},   {"5.", 5},      {"1.2.3", 1.2},      {"1,000", 1},   {"1e5", 1},    {"abc", 0},
      {"", 0},       {"   ", 0},     {"-", 0},            {"- 5", 0},     {"--5", 0},    {"\t5", 0},
      {"007", 7},    {"-0", 0},      {"COM1", 0},         {"0.000", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NumericPrefix(c.text), c.value) << "'" << c.text << "'";
}

TEST_F(DropFiles, NodeNumbersOutOfRangeAreHeld) {
  for (const auto& [line, node] : std::map<std::string, int>{
           {"70000", 32767}, {"-70000", -32768}, {"2.5", 2}, {"3.5", 4}, {std::string(400, '9'), 32767}}) {
    visit = DoorVisit{};
    Read("SFDOORS.DAT", NumberedLines(24, {{24, line}}));
    EXPECT_EQ(visit.nodeNumber, node) << line.substr(0, 10);
  }
}

}  // namespace
