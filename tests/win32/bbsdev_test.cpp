// BBSDEV.DRP on Windows, in one process: lines 2 and 3 hand over a socket or
// a COM port by its handle. A socket the test makes stands for the BBS's
// (wine cannot hand one to a child process).
// The game's headers first: windows.h defines names such as CopyMemory as macros.
#include "door/bbsdev.h"
#include "door/serial_caller.h"
#include "host/settings.h"
#include "host/line/channel.h"
#include "support/test_support.h"
#include "win32/socket_pair.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t kNowUtcMs = 1797328800000;  // 2026-12-15 10:00:00 UTC

BbsDevResult Parse(const std::string& type, const std::string& number, const std::string& encoding, DoorVisit& visit) {
  return ParseBbsDev("1.0\r\n" + type + "\r\n" + number + "\r\njane doe\r\nk1\r\n80\r\n24\r\nY\r\nN\r\n\r\n\r\n" +
                         encoding + "\r\nen-US\r\nANetBBS 1.0\r\nTest BBS\r\nSysop\r\n100\r\n1\r\nN\r\n",
                     "C:\\BBS\\NODE1\\BBSDEV.DRP", kNowUtcMs, visit);
}

TEST(Win32BbsDev, TheLinesTwoAndThreeOfWindows) {
  testing_support::ResetHost();
  struct Case {
    const char* type;
    const char* number;
    host::LineChoice channel;
    std::string error;
  };
  const std::string path = "Error: BBS Info file 'C:\\BBS\\NODE1\\BBSDEV.DRP' line ";
  const std::string when = " on 03-20-1995 at 14:05:09";
  for (const Case& c : {
           Case{"socket", "1234", host::LineChoice::Socket(1234), ""},
           Case{"socket", "4294967295", host::LineChoice::Socket(4294967295), ""},
           Case{"winserial", "1234", host::LineChoice::ComHandle(1234), ""},
           Case{"stdio", "", host::LineChoice::Stdio(), ""},
           Case{"serial", "5", {},
                path + "2: serial is a POSIX descriptor; on Windows a COM port is handed over as winserial, a handle" + when},
           Case{"socket", "4294967296", {}, path + "3: handle 4294967296 is out of range" + when},
       }) {
    SCOPED_TRACE(std::string(c.type) + " " + c.number);
    DoorVisit visit;
    const BbsDevResult result = Parse(c.type, c.number, "UTF-8", visit);
    EXPECT_EQ(result.drop.errorText, c.error);
    EXPECT_EQ(result.drop.channel, c.channel);
    if (c.error.empty()) EXPECT_EQ(visit.callMode, "REMOTE");
  }
}

// The whole way from the file to the caller: the socket's handle on line 3,
// UTF-8 on line 12, so the caller's terminal is asked nothing and the game's
// CP437 arrives as UTF-8; the socket stays the BBS's.
TEST(Win32BbsDev, TheSocketItHandsOverCarriesTheCharsetItNames) {
  testing_support::ResetHost();
  win32_test::SocketPair connection;
  ASSERT_TRUE(connection.ok());
  DoorVisit visit;
  const BbsDevResult result = Parse("socket", std::to_string(connection.door), "UTF-8", visit);
  ASSERT_EQ(result.drop.errorText, "");
  {
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, visit.comPortName, 0, 0, 0, 0,
                result.drop.channel, result.charset);
    ASSERT_EQ(caller.error(), 0) << caller.problem();
    EXPECT_EQ(caller.lineUsed(), host::LineChoice::Socket(static_cast<std::intptr_t>(connection.door)));
    EXPECT_EQ(caller.SettleCharset(true), host::Charset::Utf8);
    caller.Write("\xB0 Jane \xB1");
    caller.Close();
  }
  // No cursor-position question came first: only the game's bytes, as UTF-8.
  EXPECT_EQ(connection.CallerReceives(12), "\xE2\x96\x91 Jane \xE2\x96\x92");
  int type = 0, size = sizeof type;
  EXPECT_EQ(getsockopt(connection.door, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
}

}  // namespace
