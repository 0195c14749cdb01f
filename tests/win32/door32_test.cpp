// DOOR32.SYS on Windows, in one process: line 2's handle is inherited and
// line 1 says what it is. A socket the test makes stands for the BBS's (wine
// cannot hand one to a child process); an event and a file stand for a
// handle that is neither a socket nor a COM port.
// The game's headers first: windows.h defines names such as CopyMemory as macros.
#include "door/dropfiles.h"
#include "host/line/channel.h"
#include "host/line/line_choice.h"
#include "support/test_support.h"
#include "win32/socket_pair.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Number(std::uintptr_t handle) { return std::to_string(handle); }

// The line a DOOR32.SYS with these first two lines names.
host::LineChoice LineOf(const std::string& type, const std::string& handle) {
  DoorVisit visit;
  visit.dropFilePath = "C:\\BBS\\DOOR32.SYS";
  const DropFileResult result = ParseDropFile(
      type + "\r\n" + handle + "\r\n115200\r\nTest BBS\r\n1\r\nJane Doe\r\njane\r\n100\r\n60\r\n1\r\n1\r\n", visit);
  EXPECT_TRUE(result.errorText.empty()) << result.errorText;
  return result.channel;
}

TEST(Win32Door32, TheHandleIsTheLineLineOneNames) {
  win32_test::SocketPair connection;
  ASSERT_NE(connection.door, INVALID_SOCKET);
  const std::string socket = Number(connection.door);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::string not_a_socket = Number(reinterpret_cast<std::uintptr_t>(event));
  using host::LineChoice;
  const auto socket_line = LineChoice::Socket(static_cast<std::intptr_t>(connection.door));
  const auto event_value = reinterpret_cast<std::intptr_t>(event);
  struct Case {
    std::string type, handle;
    LineChoice line;
  };
  for (const Case& c : {
           Case{"2", socket, socket_line},
           Case{"2", not_a_socket, LineChoice::Socket(event_value)},  // refused when opened, below
           Case{"1", not_a_socket, LineChoice::ComHandle(event_value)},
           // No handle: standard input and output, whatever the type.
           Case{"2", "-1", LineChoice::Stdio()},
           Case{"2", "0", LineChoice::Stdio()},
           Case{"1", "0", LineChoice::Stdio()},
           // Local, or a type no BBS writes: only an open socket is the caller's line.
           Case{"0", socket, socket_line},
           Case{"0", not_a_socket, LineChoice::Stdio()},
           Case{"3", not_a_socket, LineChoice::Stdio()},
       }) {
    EXPECT_EQ(LineOf(c.type, c.handle), c.line) << "type " << c.type << ", handle " << c.handle;
  }
  std::string problem;
  auto line = host::OpenChannel(LineOf("2", socket), problem);
  ASSERT_NE(line, nullptr) << problem;
  // The socket is the BBS's: it stays open after the visit.
  line.reset();
  int type = 0, size = sizeof type;
  EXPECT_EQ(getsockopt(connection.door, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
  CloseHandle(event);
}

// The dry run looks at a handle without using it: what it is, or that there
// is none by that number.
TEST(Win32Door32, TheDryRunTellsWhatAHandleIs) {
  win32_test::SocketPair connection;
  ASSERT_NE(connection.door, INVALID_SOCKET);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  testing_support::ScratchDirectory dir;
  HANDLE file = CreateFileA((dir.path() + "\\plain.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(closed);
  using host::LineChoice;
  using Found = host::InheritedLineLook::Found;
  const auto value = [](HANDLE h) { return reinterpret_cast<std::intptr_t>(h); };
  struct Case {
    LineChoice line;
    Found found;
    std::string what;
  };
  for (const Case& c : {
           Case{LineChoice::Socket(static_cast<std::intptr_t>(connection.door)), Found::AsNamed, "a socket"},
           Case{LineChoice::Socket(value(event)), Found::Other, "a handle of another kind (an event, a process, ...)"},
           Case{LineChoice::Socket(value(file)), Found::Other, "a file"},
           Case{LineChoice::ComHandle(value(file)), Found::Other, "a file"},
           Case{LineChoice::Socket(value(closed)), Found::Missing, ""},
           Case{LineChoice::ComHandle(value(closed)), Found::Missing, ""},
           Case{LineChoice::Stdio(), Found::NotInherited, ""},
       }) {
    const host::InheritedLineLook look = host::LookAtInheritedLine(c.line);
    EXPECT_EQ(look.found, c.found) << host::LineText(c.line);
    EXPECT_EQ(look.what, c.what) << host::LineText(c.line);
  }
  // Looked at, not taken: both are still the BBS's.
  int type = 0, size = sizeof type;
  EXPECT_EQ(getsockopt(connection.door, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size), 0);
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(file, &flags));
  CloseHandle(file);
  CloseHandle(event);
}

// A handle that is not what line 1 says fails when the line is opened, the
// handle named: the visit ends there rather than on the sysop's console.
TEST(Win32Door32, AHandleThatIsNotWhatLineOneSaysIsAClearError) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  testing_support::ScratchDirectory dir;
  const std::string path = dir.path() + "\\plain.txt";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  struct Case {
    std::string type;
    HANDLE handle;
    std::string problem;
  };
  for (const Case& c : {
           Case{"2", event, " is not a socket"},
           Case{"2", file, " is not a socket"},
           Case{"1", event, " is not a serial device"},
           Case{"1", file, " is not a serial device"},
       }) {
    const std::string number = Number(reinterpret_cast<std::uintptr_t>(c.handle));
    std::string problem;
    EXPECT_EQ(host::OpenChannel(LineOf(c.type, number), problem), nullptr);
    EXPECT_EQ(problem.rfind("handle " + number + c.problem, 0), 0u) << problem;
  }
  // A handle that is no whole number: named as the file gives it.
  for (const auto& [handle, text] : {std::pair{"1.5", "socket:1.5"}, std::pair{"0.5", "socket:0.5"}}) {
    std::string problem;
    EXPECT_EQ(host::LineText(LineOf("2", handle)), text);
    EXPECT_EQ(host::OpenChannel(LineOf("2", handle), problem), nullptr);
    EXPECT_EQ(problem, std::string("'") + text + "' names no handle");
  }
  // Neither handle was the door's to close.
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(event, &flags));
  EXPECT_TRUE(GetHandleInformation(file, &flags));
  CloseHandle(file);
  CloseHandle(event);
}

}  // namespace
