// Which line a visit's caller is on: the sysop's text read once, the order
// in which the choices count, what people are shown, and lines that cannot
// be had.
#include "host/settings.h"
#include "host/line/line_choice.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/line/channel.h"
#include "support/test_support.h"

namespace {

using host::LineChoice;

// pipe and socketpair write their two descriptors through &a into a and b; each one that was
// opened is closed on destruction.
struct Fds {
  int a = -1, b = -1;
  ~Fds() {
    if (a >= 0) close(a);
    if (b >= 0) close(b);
  }
};

// A pseudo-terminal pair, opened so that neither end becomes the controlling terminal; the slave
// is opened by the name ptsname gives once grantpt and unlockpt have run.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

// A socket setting whose number no descriptor can be.
LineChoice NoDescriptor(const std::string& text) {
  // The choice a refused socket text parses to: the Socket kind with a problem that quotes the
  // text.
  LineChoice line = LineChoice::Of(LineChoice::Kind::Socket);
  line.problem = "'" + text + "' names no descriptor";
  return line;
}

// The sysop's settings, unset again when the test ends.
struct Settings {
  // Clearing in both the constructor and the destructor means each test starts with none of the
  // four variables set and leaves none behind.
  Settings() { Clear(); }
  ~Settings() { Clear(); }
  static void Clear() {
    for (const char* name : {"JACKPOTR_COM1", "JACKPOTR_COM2", "JACKPOTR_COM4", "JACKPOTR_CHANNEL"}) unsetenv(name);
  }
};

// Each text parses to the expected choice, and LineText gives the text back exactly, leading zero
// and refused texts included. Names are case-sensitive, so "STDIO" is a device path. Socket
// numbers are plain digits from 0 to 65535, and empty text gives the empty choice.
TEST(LineChoice, TheSysopsTextIsReadOnceAndShownAsWritten) {
  struct Case {
    std::string text;
    LineChoice line;
  };
  for (const Case& c : {
           Case{"stdio", LineChoice::Stdio()},
           Case{"socket:7", LineChoice::Socket(7)},
           Case{"socket:07", LineChoice::Socket(7)},
           Case{"socket:65535", LineChoice::Socket(65535)},
           Case{"/dev/ttyUSB0", LineChoice::SerialDevice("/dev/ttyUSB0")},
           Case{"STDIO", LineChoice::SerialDevice("STDIO")},
           Case{"comhandle:5", LineChoice::SerialDevice("comhandle:5")},  // Windows' alone
           Case{"", LineChoice{}},
           Case{"socket:", NoDescriptor("socket:")},
           Case{"socket:x1", NoDescriptor("socket:x1")},
           Case{"socket:7x", NoDescriptor("socket:7x")},
           Case{"socket:-4", NoDescriptor("socket:-4")},
           Case{"socket:65536", NoDescriptor("socket:65536")},
           Case{"socket:99999999999999999999", NoDescriptor("socket:99999999999999999999")},
       }) {
    const LineChoice line = host::LineOfSetting(c.text);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(host::LineText(line), c.text);
    // jpwatch's list names a socket's kind alone.
    EXPECT_EQ(host::LineText(line, host::LineDetail::Brief), c.text.starts_with("socket:") ? "socket" : c.text);
  }
}

// LineText for choices built directly rather than parsed from text.
TEST(LineChoice, TheTextOfALineTheDoorChose) {
  EXPECT_EQ(host::LineText(LineChoice::Stdio()), "stdio");
  EXPECT_EQ(host::LineText(LineChoice::Socket(12)), "socket:12");
  EXPECT_EQ(host::LineText(LineChoice::Socket(12), host::LineDetail::Brief), "socket");
  EXPECT_EQ(host::LineText(LineChoice::SerialDevice("/dev/ttyS0"), host::LineDetail::Brief), "/dev/ttyS0");
  EXPECT_EQ(host::LineText(LineChoice::ComHandle(4294967295)), "comhandle:4294967295");
  EXPECT_EQ(host::LineText(LineChoice::SerialDevice("/dev/fd/5")), "/dev/fd/5");
  EXPECT_EQ(host::LineText(LineChoice{}), "");
  // Ports count from 1 and serial devices from 0, so port 3 is /dev/ttyS2.
  EXPECT_EQ(host::LineText(host::SerialDeviceOfPort(3)), "/dev/ttyS2");
}

// Every one of these is refused with a non-empty problem: bad socket texts, the descriptor of a
// pipe, a path that does not exist, a plain file, and empty text.
TEST(LineChoice, LinesThatCannotBeHad) {
  Fds p;
  ASSERT_EQ(pipe(&p.a), 0);
  testing_support::ScratchDirectory dir;
  testing_support::WriteFile("plain.txt", "not a device");
  for (const std::string& name :
       {std::string("socket:"), std::string("socket:x1"), std::string("socket:-4"),
        "socket:" + std::to_string(p.a), std::string("/nonexistent/ttyS9"),
        dir.path() + "/plain.txt", std::string()}) {
    std::string problem;
    EXPECT_EQ(host::OpenChannel(host::LineOfSetting(name), problem), nullptr) << name;
    EXPECT_FALSE(problem.empty()) << name;
  }
  std::string problem;
  // The problem from parsing comes back from OpenChannel unchanged.
  EXPECT_EQ(host::OpenChannel(host::LineOfSetting("socket:x1"), problem), nullptr);
  EXPECT_EQ(problem, "'socket:x1' names no descriptor");
  // An empty choice is refused with a message of its own.
  EXPECT_EQ(host::OpenChannel(LineChoice{}, problem), nullptr);
  EXPECT_EQ(problem, "no line named");
}

// With nothing set, port N is /dev/ttyS(N-1) and there is no sysop choice. JACKPOTR_CHANNEL covers
// every port unless that port's JACKPOTR_COMn is set, and SysopsLineForPort names the variable
// that decided.
TEST(LineChoice, PerPortChoiceWinsOverTheCommonOne) {
  Settings settings;
  EXPECT_EQ(host::LineForPort(host::SettingsFromEnvironment().line, 1), LineChoice::SerialDevice("/dev/ttyS0"));
  EXPECT_EQ(host::LineForPort(host::SettingsFromEnvironment().line, 4), LineChoice::SerialDevice("/dev/ttyS3"));
  EXPECT_EQ(host::SysopsLineForPort(host::SettingsFromEnvironment().line, 1), std::nullopt);
  setenv("JACKPOTR_CHANNEL", "stdio", 1);
  setenv("JACKPOTR_COM2", "socket:5", 1);
  EXPECT_EQ(host::LineForPort(host::SettingsFromEnvironment().line, 1), LineChoice::Stdio());
  EXPECT_EQ(host::LineForPort(host::SettingsFromEnvironment().line, 2), LineChoice::Socket(5));
  EXPECT_EQ(host::SysopsLineForPort(host::SettingsFromEnvironment().line, 1)->variable, "JACKPOTR_CHANNEL");
  EXPECT_EQ(host::SysopsLineForPort(host::SettingsFromEnvironment().line, 2)->variable, "JACKPOTR_COM2");
  setenv("JACKPOTR_COM2", "", 1);  // empty counts as unset
  // With COM2 empty, port 2 falls back to the CHANNEL setting, stdio.
  EXPECT_EQ(host::LineForPort(host::SettingsFromEnvironment().line, 2), LineChoice::Stdio());
  // A setting that names no line stays the sysop's choice, to be refused at the open.
  setenv("JACKPOTR_COM4", "socket:x", 1);
  // Even with a socket from a drop file and a caller on standard input, the refused COM4 text
  // still decides, and LineText shows it as it was written.
  EXPECT_EQ(host::LineText(host::LineForPort(host::SettingsFromEnvironment().line, 4,
                                             LineChoice::Socket(5), true)),
            "socket:x");
  EXPECT_FALSE(host::LineForPort(host::SettingsFromEnvironment().line, 4).problem.empty());
}

// The order is the port's own variable, then JACKPOTR_CHANNEL, then the drop file's line, then
// stdio when standard input is the caller, and last the port's serial device.
TEST(LineChoice, TheSysopsChoiceThenTheDropFilesThenStandardInput) {
  struct Case {
    const char* com1;
    const char* channel;
    LineChoice drop_file_line;
    bool stdin_is_caller;
    LineChoice line;
  } cases[] = {
      {nullptr, nullptr, {}, false, LineChoice::SerialDevice("/dev/ttyS0")},
      {nullptr, nullptr, {}, true, LineChoice::Stdio()},                         // a BBS of today: COM1 in the file
      {nullptr, nullptr, LineChoice::Socket(5), true, LineChoice::Socket(5)},    // a DOOR32.SYS names its own
      {nullptr, nullptr, LineChoice::Stdio(), false, LineChoice::Stdio()},       // or stdio
      {nullptr, "stdio", LineChoice::Socket(5), false, LineChoice::Stdio()},     // the sysop says otherwise
      {"/dev/ttyUSB0", "stdio", LineChoice::Socket(5), true, LineChoice::SerialDevice("/dev/ttyUSB0")},
  };
  for (const Case& c : cases) {
    // Constructed inside the loop, so each case begins with all four variables cleared.
    Settings settings;
    if (c.com1) setenv("JACKPOTR_COM1", c.com1, 1);
    if (c.channel) setenv("JACKPOTR_CHANNEL", c.channel, 1);
    EXPECT_EQ(host::LineForPort(host::SettingsFromEnvironment().line, 1, c.drop_file_line, c.stdin_is_caller), c.line);
  }
}

TEST(LineChoice, StandardInputOnASocketOrAPseudoTerminalIsTheCaller) {
  // Standard input is saved here and restored after the loop, because dup2 replaces descriptor 0
  // for each case.
  const int saved = dup(STDIN_FILENO);
  Fds sockets, pipes;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &sockets.a), 0);
  ASSERT_EQ(pipe(&pipes.a), 0);
  Pty pty;
  const int null = open("/dev/null", O_RDONLY);
  // Only the socket and the pseudo-terminal count as the caller; a pipe and /dev/null do not.
  for (const auto& [fd, expected] : {std::pair{sockets.a, true}, std::pair{pty.slave, true},
                                     std::pair{pipes.a, false}, std::pair{null, false}}) {
    dup2(fd, STDIN_FILENO);
    EXPECT_EQ(host::StandardInputIsSocketOrPty(), expected) << fd;
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
}

}  // namespace
