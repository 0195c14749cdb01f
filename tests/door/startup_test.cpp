// Start-up: the command line, local defaults, and the errors before a visit.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/bbsdev.h"
#include "door/dropfiles.h"
#include "door/serial_caller.h"
#include "door/startup.h"
#include "host/settings.h"
#include "host/clock.h"
#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// Runs start-up; the error log's text when it ended the program, else "".
std::string StartUp(Door& door, const std::string& line, SerialCaller& caller, const std::string& given = {}) {
  try {
    StartVisit(door, host::SettingsFromEnvironment(), line, caller, given);
  } catch (const DoorExit&) {
    return ReadFile("JackPotr.ERR");
  }
  return "";
}

}  // namespace

TEST(StartUp, CommandLineIsUpperCasedAfterLeadingBlanks) {
  EXPECT_EQ(NormalizeCommandLine("  local"), "LOCAL");
  EXPECT_EQ(NormalizeCommandLine("LOCAL "), "LOCAL ");
  EXPECT_EQ(NormalizeCommandLine(" jackpotr.cfg c:\\pcb\\pcboard.sys"), "JACKPOTR.CFG C:\\PCB\\PCBOARD.SYS");
}

TEST(StartUp, LocalModeDefaults) {
  ResetHost();
  ScratchDirectory dir;
  Door door;
  SerialCaller caller;
  EXPECT_EQ(StartUp(door, "LOCAL", caller), "");
  EXPECT_EQ(door.visit.localMode, 1);
  EXPECT_EQ(door.visit.callerName, "SysOp");
  EXPECT_EQ(door.visit.bbsName, "DOS");
  EXPECT_EQ(door.visit.connectSpeed, "Local");
  EXPECT_EQ(door.visit.localScreenOn, 1);
  EXPECT_TRUE(door.con.ansiMode);
  EXPECT_EQ(door.visit.visitEnd, pc::TimeToSeconds(host::TimeText()) + 1000 * 60);
  EXPECT_TRUE(door.visit.ansiBulletinPath.empty());
  EXPECT_EQ(door.port, nullptr);
}

TEST(StartUp, ErrorsBeforeTheVisit) {
  const std::string when = " on 03-20-1995 at 14:05:09\r\n";
  struct Case {
    std::string line;
    bool with_config;
    std::string drop_file, drop_bytes;
    std::string log;
  };
  const std::string remote_com0 = "\r\nJANE DOE\r\n\r\n\r\n14400\r\n0\r\n60\r\n\r\n\r\nTRUE\r\n";
  const std::string door_sys_com1 = "COM1:\r\n2400\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJANE DOE\r\n";
  const std::string dorinfo_secret =
      "root:$6$Xy7Q$Zm9vYmFy:19000:0:99999:7:::\r\n\r\n\r\nroot:$6$Xy7Q$Zm9vYmFy:19000:0:99999:7:::\r\n2400\r\n\r\nAL\r\n";
  const std::string dorinfo_escape = "\r\n\r\n\r\n\x1b[2J\x1b[1;1HCOM1\r\n2400\r\n\r\nAL\r\n";
  setenv("JACKPOTR_COM1", "/nonexistent/ttyS0", 1);
  for (const Case& c : {
           Case{"LOCAL ", false, "", "", "Error: Configuration file 'LOCAL' not found" + when},
           Case{"JACKPOTR.CFG", true, "", "", "Error: BBS Info file not specified" + when},
           Case{"JACKPOTR.CFG C:\\BBS\\DOOR.SYS", true, "", "",
                "Error: BBS Info file 'C:\\BBS\\DOOR.SYS' not found" + when},
           Case{"JACKPOTR.CFG NODE1.TXT", true, "NODE1.TXT", "x",
                "Error: Invalid BBS Info file, NODE1.TXT, specified" + when},
           Case{"JACKPOTR.CFG SFDOORS.DAT", true, "SFDOORS.DAT", remote_com0,
                "Error: Problem opening com port 'COM0'" + when +
                    "Error: COM0: no UART address for this port" + when},
           // A line that cannot be had: the reason follows the port's line.
           Case{"JACKPOTR.CFG DOOR.SYS", true, "DOOR.SYS", door_sys_com1,
                "Error: Problem opening com port 'COM1'" + when +
                    "Error: COM1 (line '/nonexistent/ttyS0'): cannot open /nonexistent/ttyS0: "
                    "No such file or directory" + when},
           Case{"JACKPOTR.CFG DOOR32.SYS", true, "DOOR32.SYS", "",
                "Error: BBS Info file 'DOOR32.SYS' gives no caller name" + when},
           // A port line that holds a secret (a drop file linked to a file only
           // the door's user may read): the log gets a port name's length of it.
           Case{"JACKPOTR.CFG DORINFO1.DEF", true, "DORINFO1.DEF", dorinfo_secret,
                "Error: Problem opening com port 'root...'" + when + "Error: root...: no UART address for this port" +
                    when},
           Case{"JACKPOTR.CFG DORINFO1.DEF", true, "DORINFO1.DEF", dorinfo_escape,
                "Error: Problem opening com port '?[2J...'" + when + "Error: ?[2J...: no UART address for this port" +
                    when},
           // The "drop file" written here is a configuration of one byte.
           Case{"JACKPOTR.CFG DOOR.SYS", false, "JACKPOTR.CFG", "\x19",
                "Error: Configuration file 'JACKPOTR.CFG' is damaged" + when},
       }) {
    SCOPED_TRACE(c.line);
    ResetHost();
    ScratchDirectory dir;
    if (c.with_config) WriteConfiguration(dir.path(), "Test BBS");
    if (!c.drop_file.empty()) WriteFile(c.drop_file, c.drop_bytes);
    Door door;
    SerialCaller caller;
    EXPECT_EQ(StartUp(door, c.line, caller), c.log);
  }
  unsetenv("JACKPOTR_COM1");
}

// The drop file is looked up (without regard to case) by the name the BBS
// gave rather than its capitals: a spelling that names it exactly needs no
// folder read through.
TEST(StartUp, TheDropFileByTheNameTheBbsGaveElseCaseBlind) {
  auto door_sys = [](const std::string& name) {
    std::string text = "COM0:\r\n";  // a local visit
    for (int line = 2; line <= 21; ++line) text += (line == 10 ? name : line == 19 ? "30" : "") + std::string("\r\n");
    return text;
  };
  struct Case {
    const char* given;
    const char* caller;
  };
  for (const Case& c : {Case{"jackpotr.cfg Node1/door.sys", "Given Spelling"},
                        {"jackpotr.cfg node1/Door.Sys", "Capitals"}}) {
    SCOPED_TRACE(c.given);
    ResetHost();
    ScratchDirectory dir;
    WriteConfiguration(dir.path(), "Test BBS");
    ::mkdir("Node1", 0755);
    WriteFile("Node1/door.sys", door_sys("GIVEN SPELLING"));
    WriteFile("Node1/DOOR.SYS", door_sys("CAPITALS"));
    Door door;
    SerialCaller caller;
    EXPECT_EQ(StartUp(door, NormalizeCommandLine(c.given), caller, c.given), "");
    EXPECT_EQ(door.visit.callerName, c.caller);
    EXPECT_EQ(door.visit.dropFilePath, c.given + 13);  // what messages name
  }
}

// Messages name the paths as the BBS gave them, not in the capitals the
// command line is read in.
TEST(StartUp, MessagesNameThePathsAsGiven) {
  const std::string when = " on 03-20-1995 at 14:05:09\r\n";
  struct Case {
    const char* given;
    std::string log;
  };
  for (const Case& c : {Case{"jackpotr.cfg /opt/bbs/node1/door32.sys",
                             "Error: BBS Info file '/opt/bbs/node1/door32.sys' not found" + when},
                        Case{"jackpotr.cfg node1.txt", "Error: Invalid BBS Info file, node1.txt, specified" + when},
                        Case{"Missing.cfg door.sys", "Error: Configuration file 'Missing.cfg' not found" + when}}) {
    SCOPED_TRACE(c.given);
    ResetHost();
    ScratchDirectory dir;
    WriteConfiguration(dir.path(), "Test BBS");
    Door door;
    SerialCaller caller;
    EXPECT_EQ(StartUp(door, NormalizeCommandLine(c.given), caller, c.given), c.log);
  }
}

// The setup's form saved with the BBS name left blank: the visit starts, and
// the board's name is the empty text.
TEST(StartUp, ABlankBbsNameIsNoDamage) {
  ResetHost();
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "");
  ASSERT_EQ(ReadFile("JACKPOTR.CFG").substr(32, 40), std::string(40, ' '));
  std::string door_sys = "COM0:\r\n";  // a local visit
  for (int line = 2; line <= 21; ++line) door_sys += (line == 10 ? "JOHN SMITH" : line == 19 ? "30" : "") + std::string("\r\n");
  WriteFile("DOOR.SYS", door_sys);
  Door door;
  SerialCaller caller;
  EXPECT_EQ(StartUp(door, "JACKPOTR.CFG DOOR.SYS", caller), "");
  EXPECT_EQ(door.visit.bbsName, "");
  EXPECT_EQ(door.visit.callerName, "John Smith");
}

TEST(StartUp, NoMinutesLeftMeansTheTimeIsUpAtOnce) {
  ResetHost();
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "Test BBS");
  // A DOOR.SYS on COM0 is a local visit; line 19 (minutes) left empty.
  std::string door_sys = "COM0:\r\n";
  for (int line = 2; line <= 21; ++line) door_sys += (line == 10 ? "JOHN SMITH" : line == 20 ? "GR" : "") + std::string("\r\n");
  WriteFile("DOOR.SYS", door_sys);
  Door door;
  SerialCaller caller;
  EXPECT_EQ(StartUp(door, "JACKPOTR.CFG DOOR.SYS", caller), "");
  EXPECT_EQ(door.visit.localMode, 1);
  EXPECT_EQ(door.visit.callerName, "John Smith");
  EXPECT_EQ(door.visit.visitEnd, pc::TimeToSeconds(host::TimeText()));
  host::clock::Advance(1000);
  EXPECT_THROW(CheckTime(door), DoorExit);
}

// A sysop's "unlimited" time: the most a visit gets, shown as such on the
// status bar, running down over days (midnights too) without ever reading
// as time expired; the sysop's up key gives no more than the bar can show.
TEST(StartUp, UnlimitedTimeRunsDownSanelyOverDays) {
  ResetHost("2026-12-15 22:00:00");
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "Test BBS");
  std::string door_sys = "COM0:\r\n";
  for (int line = 2; line <= 21; ++line)
    door_sys += (line == 6 ? "Y" : line == 10 ? "THE SYSOP" : line == 19 ? "32767" : line == 20 ? "GR" : "") +
                std::string("\r\n");
  WriteFile("DOOR.SYS", door_sys);
  Door door;
  SerialCaller caller;
  ASSERT_EQ(StartUp(door, "JACKPOTR.CFG DOOR.SYS", caller), "");
  DrawStatusLine(door);
  auto minutes_shown = [] { return ScreenRow(24).substr(74, 4); };
  EXPECT_EQ(minutes_shown(), "9999");
  AdjustTime(door, 300);
  EXPECT_EQ(minutes_shown(), "9999");
  AdjustTime(door, -300);
  EXPECT_EQ(minutes_shown(), "9994");
  AdjustTime(door, 300);
  for (int hour = 1; hour <= 72; ++hour) {
    host::clock::Advance(3600 * 1000);
    ASSERT_FALSE(EndsVisit([&] { CheckTime(door); })) << "hour " << hour;
  }
  EXPECT_EQ(minutes_shown(), std::to_string(9999 - 72 * 60));
  ASSERT_FALSE(EndsVisit([&] { DrawStatusLine(door); }));
  EXPECT_EQ(minutes_shown(), std::to_string(9999 - 72 * 60));
}

// BBSDEV.DRP through the environment when the command line names no drop
// file; one named on the command line wins.
TEST(StartUp, BbsDevDropFileFromTheEnvironment) {
  ResetHost();
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "Test BBS");
  const std::string bbsdev = dir.path() + "/BBSDEV.DRP";
  WriteFile(bbsdev, "1.0\nlocal\n\nTHE SYSOP\nk\n80\n25\nY\nN\n\n\nIBM437\nen\nX\nCaf\xC3\xA9 BBS\nS\n1\n7\nN\n");
  setenv("BBSDEV_DRP", bbsdev.c_str(), 1);
  {
    Door door;
    SerialCaller caller;
    ASSERT_EQ(StartUp(door, "JACKPOTR.CFG", caller), "");
    EXPECT_EQ(door.visit.callerName, "The Sysop");
    EXPECT_EQ(door.visit.localMode, 1);
    EXPECT_EQ(door.visit.bbsName, "Test BBS");
    EXPECT_EQ(door.visit.nodeNumber, 7);
    EXPECT_EQ(door.visit.pageLength, "25");
    EXPECT_EQ(door.visit.localScreenOn, 0);
    EXPECT_EQ(door.visit.visitEnd, pc::TimeToSeconds(host::TimeText()) + kMostMinutesLeft * 60);
  }
  {
    // The board's name stands where the configuration gives none.
    DoorVisit visit;
    std::optional<host::Charset> charset;
    ASSERT_EQ(ReadTheDropFile(visit, host::SettingsFromEnvironment().bbsDevDropFile, charset).errorText, "");
    EXPECT_EQ(visit.bbsName, "Caf\x82 BBS");
    EXPECT_EQ(charset, host::Charset::Cp437);
    visit = DoorVisit();
    visit.bbsName = "Test BBS";
    ASSERT_EQ(ReadTheDropFile(visit, host::SettingsFromEnvironment().bbsDevDropFile, charset).errorText, "");
    EXPECT_EQ(visit.bbsName, "Test BBS");
  }
  {
    std::string door_sys = "COM0:\r\n";
    for (int line = 2; line <= 21; ++line) door_sys += (line == 10 ? "DOOR SYS" : "") + std::string("\r\n");
    WriteFile("DOOR.SYS", door_sys);
    Door door;
    SerialCaller caller;
    ASSERT_EQ(StartUp(door, "JACKPOTR.CFG DOOR.SYS", caller), "");
    EXPECT_EQ(door.visit.callerName, "Door Sys");
  }
  // A broken file ends the visit before any line is opened, naming the line.
  WriteFile(bbsdev, "1.0\nuart\n03F8,4\nJane\nk\n80\n25\nY\nN\n\n\nIBM437\nen\nX\nB\nS\n1\n7\nN\n");
  {
    Door door;
    SerialCaller caller;
    EXPECT_EQ(StartUp(door, "JACKPOTR.CFG", caller),
              "Error: BBS Info file '" + bbsdev +
                  "' line 2: uart (a DOS serial port) is not supported: have the BBS hand over a socket, stdio or an "
                  "open serial line on 03-20-1995 at 14:05:09\r\n");
    EXPECT_FALSE(door.visit.portOpen);
  }
  unsetenv("BBSDEV_DRP");
}

// A drop file's path from outside (the environment, the command line) that
// holds CR LF and an escape writes one log line: the controls show as '?'.
TEST(StartUp, NoTextFromOutsideEndsAnErrorLogLine) {
  const std::string forged = "Jackpotter! ERROR 62 at line 100 on 03-20-1995 at 14:05:09";
  struct Case {
    const char* from;
    std::string bbsdev, line;
  };
  for (const Case& c : {Case{"BBSDEV_DRP", "/nonexistent/\r\n" + forged + "\x1b[2J", "JACKPOTR.CFG"},
                        Case{"the command line", "", "JACKPOTR.CFG /nonexistent/\r\n" + forged + "\x1b[2J/DOOR.SYS"}}) {
    SCOPED_TRACE(c.from);
    ResetHost();
    ScratchDirectory dir;
    WriteConfiguration(dir.path(), "Test BBS");
    if (!c.bbsdev.empty()) setenv("BBSDEV_DRP", c.bbsdev.c_str(), 1);
    Door door;
    SerialCaller caller;
    const std::string tail = c.bbsdev.empty() ? "/DOOR.SYS" : "";
    EXPECT_EQ(StartUp(door, NormalizeCommandLine(c.line), caller, c.line),
              "Error: BBS Info file '/nonexistent/??" + forged + "?[2J" + tail + "' not found on 03-20-1995 at 14:05:09\r\n");
    unsetenv("BBSDEV_DRP");
  }
}

// BBSDEV.DRP's serial line on Linux: a serial device's descriptor the door
// inherits (a pseudo-terminal stands for it here), opened again by its
// /dev/fd name so that the BBS's own stays as it was and open.
TEST(StartUp, BbsDevSerialLineIsTheInheritedDescriptor) {
  ResetHost();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int device = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(device, 0);
  const std::string number = std::to_string(device);
  DoorVisit visit;
  const BbsDevResult result = ParseBbsDev("1.0\nserial\n" + number +
                                              "\nJane\nk\n80\n24\nY\nN\n\n\nIBM437\nen\nX\nB\nS\n1\n1\nN\n",
                                          "/BBSDEV.DRP", 0, visit);
  ASSERT_EQ(result.drop.errorText, "");
  EXPECT_EQ(result.drop.channel, host::LineChoice::SerialDevice("/dev/fd/" + number));
  {
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, visit.comPortName, 0, 0, 0, 0,
                result.drop.channel, result.charset);
    ASSERT_EQ(caller.error(), 0) << caller.problem();
    caller.Write("\xB0 Jane");
    caller.Close();
  }
  char got[16] = {};
  ASSERT_EQ(read(master, got, sizeof got), 6);
  EXPECT_EQ(std::string(got, 6), "\xB0 Jane");  // CP437 as line 12 says
  EXPECT_NE(fcntl(device, F_GETFD), -1);        // the BBS's descriptor is still open
  close(device);
  close(master);
}

// What the log and jpwatch's list are told of the line: the log names it
// whole, a sysop's setting as written; the list a socket's kind alone. A
// setting that names no line ends the visit naming the port, the setting
// as written and why.
TEST(StartUp, TheLineAsTheLogAndTheListNameIt) {
  ResetHost();
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "Test BBS");
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string number = std::to_string(pair[0]);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  const std::string bbsdev = dir.path() + "/BBSDEV.DRP";
  WriteFile(bbsdev, "1.0\nsocket\n" + number + "\nJane\nk\n80\n24\nY\nN\n\n\nIBM437\nen\nX\nB\nS\n1\n1\nN\n");
  setenv("BBSDEV_DRP", bbsdev.c_str(), 1);
  struct Case {
    std::string setting;  // JACKPOTR_CHANNEL; empty: unset
    std::string logged, listed;
  };
  for (const Case& c : {Case{"", "socket:" + number, "socket"},          // the drop file's
                        Case{"socket:0" + number, "socket:0" + number, "socket"},  // the sysop's, as written
                        Case{device, device, device}}) {
    SCOPED_TRACE(c.setting);
    setenv("JACKPOTR_CHANNEL", c.setting.c_str(), 1);
    Door door;
    SerialCaller caller;
    ASSERT_EQ(StartUp(door, "JACKPOTR.CFG", caller), "");
    EXPECT_EQ(door.visit.portLine, c.logged);
    EXPECT_EQ(door.facts.line, c.listed);
  }
  setenv("JACKPOTR_CHANNEL", "socket:0x7", 1);
  {
    Door door;
    SerialCaller caller;
    const std::string log = StartUp(door, "JACKPOTR.CFG", caller);
    EXPECT_NE(log.find("Error: COM1 (line 'socket:0x7'): 'socket:0x7' names no descriptor on 03-20-1995 at 14:05:09"),
              std::string::npos)
        << log;
    EXPECT_FALSE(door.visit.portOpen);
  }
  unsetenv("JACKPOTR_CHANNEL");
  unsetenv("BBSDEV_DRP");
  close(master);
  close(pair[0]);
  close(pair[1]);
}
