// The caller's line as start-up and the console use it: port table, line
// choice, and a telnet caller end to end through driver and UART model.
#include "door/serial_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/console.h"
#include "host/settings.h"
#include "host/line/channel.h"
#include "host/line/line_choice.h"
#include "host/clock.h"
#include "host/hardware/uart.h"
#include "host/wait.h"
#include "support/test_support.h"

namespace {

struct SocketPair {
  int door = -1, caller = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      door = fds[0];
      caller = fds[1];
    }
  }
  ~SocketPair() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
  host::LineChoice line() const { return host::LineChoice::Socket(door); }
  std::string name() const { return "socket:" + std::to_string(door); }  // as the log names it
  std::string Take() {
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = recv(caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      got.append(buffer, static_cast<std::size_t>(n));
    return got;
  }
};

// Sends unit over and over without blocking until the far end takes no more
// (twice in a row, with the door given a look in between, by look()), or
// until cap bytes went.
std::size_t FloodUntilRefused(int fd, const std::string& unit, std::size_t cap,
                              const std::function<void()>& look) {
  std::string chunk;
  while (chunk.size() < 4096) chunk += unit;
  std::size_t sent = 0;
  for (int refused = 0; refused < 2 && sent < cap;) {
    const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      refused = 0;
      continue;
    }
    ++refused;
    look();
  }
  return sent;
}

class SerialCallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetHost();
    host::ResetPorts();
  }
  void TearDown() override { host::ResetPorts(); }
};

TEST(PortAddressFor, TheGamesPortTable) {
  struct Case {
    const char* name;
    std::uint16_t base;
    int irq;
  };
  for (const Case c : {Case{"COM1", 0x3F8, 4}, Case{"COM2", 0x2F8, 3}, Case{"COM3", 0x3E8, 5},
                       Case{"COM4", 0x2E0, 7}, Case{"COM0", 0, 0}, Case{"COM5", 0, 0},
                       Case{"com1", 0, 0}, Case{"", 0, 0}}) {
    const PortAddress port = PortAddressFor(c.name, 0x3E8, 5, 0x2E0, 7);
    EXPECT_EQ(port.base, c.base) << c.name;
    EXPECT_EQ(port.irq, c.irq) << c.name;
  }
}

TEST_F(SerialCallerTest, PortsThatCannotBeOpened) {
  SocketPair pair;
  {
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, "COM0", 0x3E8, 4, 0x2E8, 3, pair.line());
    EXPECT_EQ(caller.error(), 5);
  }
  {
    SerialCaller caller;  // a configured COM4 without an IRQ
    caller.Open(host::SettingsFromEnvironment().line, "COM4", 0x3E8, 4, 0x2E8, 0, pair.line());
    EXPECT_EQ(caller.error(), 5);
  }
  {
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, "COM1", 0, 0, 0, 0,
                host::LineChoice::SerialDevice("/nonexistent/ttyS0"));
    EXPECT_EQ(caller.error(), 5);
    EXPECT_NE(caller.problem().find("/nonexistent/ttyS0"), std::string::npos);
    EXPECT_EQ(host::UartChannel(0x3F8), nullptr);
  }
  EXPECT_EQ(pair.Take(), "");  // nothing reached the caller
}

TEST_F(SerialCallerTest, TheEnvironmentChoosesTheLine) {
  SocketPair pair;
  setenv("JACKPOTR_COM3", pair.name().c_str(), 1);
  {
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, "COM3", 0x3E8, 4, 0x2E8, 3);
    EXPECT_EQ(caller.error(), 0) << caller.problem();
    EXPECT_NE(host::UartChannel(0x3E8), nullptr);
    caller.Write("on COM3");
    caller.Close();  // says its last words before the BBS takes over
    EXPECT_EQ(pair.Take(), "on COM3");
    // A closed port no longer wakes the game for what the caller types.
    send(pair.caller, "x", 1, 0);
    EXPECT_EQ(host::WaitUntil(host::NowMs() + 1000), host::Woke::Deadline);
  }
  unsetenv("JACKPOTR_COM3");
  EXPECT_EQ(host::UartChannel(0x3E8), nullptr);
}

TEST_F(SerialCallerTest, ATelnetCallerThroughTheWholeStack) {
  SocketPair pair;
  const std::uint8_t mask = host::PortIn(0x21);
  {
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, "COM1", 0, 0, 0, 0, pair.line());
    ASSERT_EQ(caller.error(), 0) << caller.problem();
    caller.SetFlowControl("CTS");
    ASSERT_EQ(caller.error(), 0);
    EXPECT_EQ(caller.driver().slot(1).flowMode, 1);

    caller.Write("Bet? \xFF");
    EXPECT_EQ(caller.error(), 0);
    EXPECT_EQ(pair.Take(), "");  // held until the game waits
    EXPECT_TRUE(caller.InputEmpty());
    EXPECT_EQ(host::WaitUntil(host::NowMs() + 1000), host::Woke::Deadline);
    EXPECT_EQ(pair.Take(), "Bet? \xFF\xFF");

    const std::string typed =
        "\xFF\xFD\x03"
        "25\r\n";
    send(pair.caller, typed.data(), typed.size(), 0);
    EXPECT_EQ(host::WaitUntil(host::NowMs() + 60000), host::Woke::Input);
    std::string line;
    while (!caller.InputEmpty()) line += caller.Read(1);
    EXPECT_EQ(line, "25\r");
    EXPECT_TRUE(caller.CarrierDetect());
    host::FlushAll();
    EXPECT_EQ(pair.Take(), "\xFF\xFB\x03");  // WILL SGA

    shutdown(pair.caller, SHUT_RDWR);  // the caller hangs up
    EXPECT_FALSE(caller.CarrierDetect());
    caller.Write("Carrier lost?");
    EXPECT_EQ(caller.error(), 0);  // swallowed, no timeout
    caller.Close();
    EXPECT_EQ(host::PortIn(0x3F8 + 4), 0x03);  // DTR and RTS as the BBS left them
    EXPECT_EQ(host::PortIn(0x3F8 + 1), 0x00);
    EXPECT_EQ(host::PortIn(0x21), mask);
  }
  EXPECT_EQ(host::UartChannel(0x3F8), nullptr);
}

// A caller who sends telnet commands without end and never reads: the
// answers wait within the output's bound, the line is left unread beyond it,
// and when nothing has left for the send timeout the visit ends as a failed
// write does, saved, with the line named.
TEST_F(SerialCallerTest, ACallerWhoFloodsAndNeverReadsEndsAsAFailedWrite) {
  testing_support::ScratchDirectory dir;
  SocketPair pair;
  const int small = 4096;
  setsockopt(pair.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  SerialCaller caller;
  caller.Open(host::SettingsFromEnvironment().line, "COM1", 0, 0, 0, 0, pair.line());
  ASSERT_EQ(caller.error(), 0) << caller.problem();
  caller.SetFlowControl("CTS");

  Door door;
  door.visit.portOpen = true;
  door.visit.portNameAtStart = "COM1";
  door.visit.portLine = pair.name();
  door.port = &caller;
  door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 3600;
  door.table.playerCount = 1;
  int saves = 0;
  door.saveScores = [&](Door&) { ++saves; };

  for (const std::string unit : {"\xFF\xF6", "\xFF\xFD\x05"}) {  // AYT; DO 5 (answered WONT)
    SCOPED_TRACE(unit.size());
    const std::size_t cap = std::size_t{8} << 20;
    const std::size_t sent = FloodUntilRefused(pair.caller, unit, cap, [&] {
      host::FlushAll();  // the program waits, so the line is read afresh
      caller.InputEmpty();
    });
    EXPECT_LT(sent, cap) << "the door kept reading";
  }
  const std::int64_t start = host::NowMs();
  EXPECT_TRUE(testing_support::EndsVisit([&] { GetInput(door); }));
  EXPECT_GE(host::NowMs() - start, 39500);  // the driver's 720 ticks, not the idle limit
  EXPECT_LT(host::NowMs() - start, 41000);
  EXPECT_EQ(saves, 1);
  const std::string log = testing_support::ReadFile("JackPotr.ERR");
  EXPECT_EQ(log.rfind("ERROR: Writing to COM1 on 03-20-1995 at 14:05:", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nError: COM1 is the line '" + pair.name() + "', which took nothing"),
            std::string::npos)
      << log;
}

// A caller gone before a byte reached the line saw nothing: refused, with
// the line named, and not saved, even in play; one who saw something is saved.
TEST_F(SerialCallerTest, AHangUpBeforeAnythingWasSentIsNoVisit) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown a screen" : "shown nothing");
    testing_support::ScratchDirectory dir;
    SocketPair pair;
    SerialCaller caller;
    caller.Open(host::SettingsFromEnvironment().line, "COM1", 0, 0, 0, 0, pair.line());
    ASSERT_EQ(caller.error(), 0) << caller.problem();
    Door door;
    door.visit.portOpen = true;
    door.visit.portNameAtStart = "COM1";
    door.visit.portLine = pair.name();
    door.port = &caller;
    door.table.playerCount = 1;
    int saves = 0;
    door.saveScores = [&](Door&) { ++saves; };
    if (shown) {
      caller.Write("Welcome!");
      host::FlushAll();
    }
    close(pair.caller);
    pair.caller = -1;
    host::FlushAll();
    EXPECT_TRUE(testing_support::EndsVisit([&] { CheckCarrier(door); }));
    EXPECT_EQ(saves, shown ? 1 : 0);
    const std::string log = testing_support::ReadFile("JackPotr.ERR");  // empty when missing
    EXPECT_EQ(log.find("Error: No caller on COM1 (line '" + pair.name() + "'): it ended before anything was sent on "),
              shown ? std::string::npos : 0u)
        << log;
  }
}

}  // namespace
