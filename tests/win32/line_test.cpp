// The Windows lines and waits, in one process: a socket the test makes and
// hands over by its handle's value as DOOR32.SYS would, and pipes as
// standard input and output. Wine cannot hand a socket to a child process,
// so the socket line is tested here rather than in a whole visit.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/settings.h"
#include "host/line/channel.h"
#include "host/line/line_choice.h"
#include "host/clock.h"
#include "host/wait.h"
#include "win32/socket_pair.h"

namespace {

// Long enough for a loaded machine; a pass never waits for it.
constexpr std::int64_t kPatienceMs = 20000;
// A wait that must run out: nothing is sent meanwhile, so its length decides nothing.
constexpr std::int64_t kQuietMs = 200;

using win32_test::SocketPair;

std::string Taken(host::Channel& line) {
  std::string bytes;
  std::uint8_t b;
  while (line.TakeByte(b)) bytes += static_cast<char>(b);
  return bytes;
}

void Sent(host::Channel& line, const std::string& bytes) {
  for (char c : bytes) line.SendByte(static_cast<std::uint8_t>(c));
}

std::unique_ptr<host::Channel> SocketLine(const SocketPair& pair) {
  std::string problem;
  auto line = host::OpenChannel(host::LineChoice::Socket(static_cast<std::intptr_t>(pair.door)), problem);
  EXPECT_NE(line, nullptr) << problem;
  return line;
}

TEST(Win32SocketLine, CarriesBothWaysWithTelnetDecoded) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  auto line = SocketLine(pair);
  ASSERT_NE(line, nullptr);
  // A telnet command never reaches the game; CR LF is one Enter.
  pair.CallerSends("\xFF\xF1" "bet\r\n");
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(Taken(*line), "bet\r");
  Sent(*line, "x\xFFy");
  host::FlushAll();
  EXPECT_EQ(pair.CallerReceives(4), "x\xFF\xFFy");
  EXPECT_TRUE(line->Lines().carrier);
}

// The socket's event is set exactly while something waits to be read: once
// everything is taken the next wait sleeps to its deadline instead of
// waking at once (a spin).
TEST(Win32SocketLine, AWaitSleepsOnceInputIsTakenAndWakesForMore) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  auto line = SocketLine(pair);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);
  EXPECT_FALSE(host::WaitReadable({line->Handle()}, 0));

  pair.CallerSends("abc");
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(Taken(*line), "abc");
  EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);

  // Bytes that arrive while the program is busy wake the next wait at once.
  pair.CallerSends("d");
  ASSERT_TRUE(host::WaitReadable({line->Handle()}, static_cast<int>(kPatienceMs)));
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(Taken(*line), "d");
}

TEST(Win32SocketLine, TheCallerClosingWakesTheWaitAndDropsCarrier) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  auto line = SocketLine(pair);
  ASSERT_NE(line, nullptr);
  closesocket(pair.caller);
  pair.caller = INVALID_SOCKET;
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(Taken(*line), "");
  EXPECT_TRUE(line->dead());
  EXPECT_FALSE(line->Lines().carrier);
  EXPECT_EQ(line->Handle(), host::kNoHandle);  // nothing left to wake a wait
}

// A caller who never reads: sending never blocks, the line just stops taking.
TEST(Win32SocketLine, ACallerWhoNeverReadsNeverBlocksTheProgram) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok());
  auto line = SocketLine(pair);
  ASSERT_NE(line, nullptr);
  std::size_t sent = 0;
  while (line->ReadyToSend() && sent < (std::size_t{64} << 20)) {
    line->SendByte('#');
    ++sent;
  }
  EXPECT_FALSE(line->ReadyToSend());
  EXPECT_LT(sent, std::size_t{64} << 20);
  EXPECT_FALSE(line->dead());
}

TEST(Win32SocketLine, AHandleThatIsNoSocketIsAClearError) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const auto value = std::to_string(reinterpret_cast<std::intptr_t>(event));
  for (const std::string& number : {std::string("999999"), value}) {
    std::string problem;
    EXPECT_EQ(host::OpenChannel(host::LineOfSetting("socket:" + number), problem), nullptr);
    EXPECT_NE(problem.find("handle " + number + " is not a socket"), std::string::npos) << problem;
  }
  std::string problem;
  EXPECT_EQ(host::OpenChannel(host::LineOfSetting("socket:twelve"), problem), nullptr);
  EXPECT_NE(problem.find("'socket:twelve' names no handle"), std::string::npos) << problem;
  CloseHandle(event);
}

struct Pipes {
  HANDLE callerWrites = nullptr, doorReads = nullptr;
  HANDLE doorWrites = nullptr, callerReads = nullptr;
  Pipes() {
    CreatePipe(&doorReads, &callerWrites, nullptr, 0);
    CreatePipe(&callerReads, &doorWrites, nullptr, 0);
  }
  ~Pipes() {
    for (HANDLE h : {callerWrites, doorReads, doorWrites, callerReads})
      if (h != nullptr) CloseHandle(h);
  }
  void CallerSends(const std::string& bytes) const {
    DWORD put = 0;
    WriteFile(callerWrites, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  }
  std::string CallerReceives(std::size_t want) const {
    std::string got;
    char buffer[4096];
    while (got.size() < want) {
      DWORD n = 0;
      if (!ReadFile(callerReads, buffer, static_cast<DWORD>(std::min(sizeof buffer, want - got.size())), &n, nullptr) ||
          n == 0)
        break;
      got.append(buffer, n);
    }
    return got;
  }
};

std::unique_ptr<host::Channel> PipeLine(const Pipes& pipes) {
  return host::MakeStdioChannel(reinterpret_cast<host::WaitHandle>(pipes.doorReads),
                                reinterpret_cast<host::WaitHandle>(pipes.doorWrites));
}

TEST(Win32StdioLine, PipesCarryBothWaysAndAnIdleWaitSleeps) {
  Pipes pipes;
  auto line = PipeLine(pipes);
  EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);
  pipes.CallerSends("spin\r\n");
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  // The pipe's bytes come through a reader thread: take what has come so far.
  std::string taken = Taken(*line);
  while (taken.size() < 5 && host::WaitUntil(host::NowMs() + kPatienceMs) == host::Woke::Input) taken += Taken(*line);
  EXPECT_EQ(taken, "spin\r");
  EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);

  Sent(*line, "reels\xB0");
  host::FlushAll();
  EXPECT_EQ(pipes.CallerReceives(6), "reels\xB0");
}

TEST(Win32StdioLine, TheEndOfInputIsCarrierLoss) {
  Pipes pipes;
  auto line = PipeLine(pipes);
  CloseHandle(pipes.callerWrites);
  pipes.callerWrites = nullptr;
  ASSERT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
  EXPECT_EQ(Taken(*line), "");
  EXPECT_FALSE(line->Lines().carrier);
}

// A caller's end that closed before the door wrote a byte: nobody was there
// (the visit is then refused), not a hang-up in the middle.
TEST(Win32StdioLine, ALineGoneBeforeTheFirstByteReachedNobody) {
  Pipes pipes;
  CloseHandle(pipes.callerReads);
  pipes.callerReads = nullptr;
  auto line = PipeLine(pipes);
  Sent(*line, "Welcome");
  host::FlushAll();
  EXPECT_FALSE(line->reachedCaller());
  EXPECT_TRUE(line->dead());
}

// What the door wrote before the end still reaches a caller who reads it.
TEST(Win32StdioLine, OutputLeftAtTheEndIsWrittenOut) {
  Pipes pipes;
  std::string expected(100000, 'z');
  std::thread reader([&] { EXPECT_EQ(pipes.CallerReceives(expected.size()), expected); });
  {
    auto line = PipeLine(pipes);
    for (char c : expected) {
      while (!line->ReadyToSend()) line->WaitForRoom(host::NowMs() + kPatienceMs);
      line->SendByte(static_cast<std::uint8_t>(c));
    }
  }
  reader.join();
}

// A COM port whose far end answers each byte upper-cased
// (tests/win32/serial_far_end.py makes one of a pseudo-terminal under wine):
// what is sent comes back, and its coming wakes a wait.
void ExpectTheFarEndAnswers(host::Channel& line) {
  Sent(line, "ping\r");
  host::FlushAll();
  std::string got;
  const auto give_up = host::NowMs() + kPatienceMs;
  while (got.size() < 5 && host::NowMs() < give_up) {
    host::WaitUntil(give_up);
    got += Taken(line);
  }
  EXPECT_EQ(got, "PING\r");
  EXPECT_LT(host::NowMs(), give_up) << "the answer woke no wait";
}

TEST(Win32SerialLine, BytesGoBothWaysThroughAComPort) {
  const char* port = std::getenv("JP_TEST_COM_PORT");
  if (port == nullptr) GTEST_SKIP() << "no COM port with a far end here: JP_TEST_COM_PORT names one";
  std::string problem;
  auto line = host::OpenChannel(host::LineOfSetting(port), problem);
  ASSERT_NE(line, nullptr) << problem;
  EXPECT_TRUE(line->HasModem());
  ExpectTheFarEndAnswers(*line);
  EXPECT_FALSE(line->dead());
}

// DOOR32.SYS's comm type 1: the BBS opened the port and the door inherits
// its handle, opened for overlapped I/O or not. The line carries both ways
// and leaves the handle open, the BBS's still.
TEST(Win32SerialLine, AnInheritedComHandleIsTheLineAndStaysOpen) {
  const char* port = std::getenv("JP_TEST_COM_PORT");
  if (port == nullptr) GTEST_SKIP() << "no COM port with a far end here: JP_TEST_COM_PORT names one";
  const std::string device = std::string("\\\\.\\") + port;
  for (const DWORD flags : {DWORD{FILE_FLAG_OVERLAPPED}, DWORD{0}}) {
    SCOPED_TRACE(flags == 0 ? "opened without overlapped I/O" : "opened for overlapped I/O");
    HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
      std::string problem;
      auto line = host::OpenChannel(host::LineChoice::ComHandle(reinterpret_cast<std::intptr_t>(handle)), problem);
      ASSERT_NE(line, nullptr) << problem;
      EXPECT_TRUE(line->HasModem());
      ExpectTheFarEndAnswers(*line);
    }
    DCB state{};
    state.DCBlength = sizeof state;
    EXPECT_TRUE(GetCommState(handle, &state)) << "the door closed the BBS's handle";
    CloseHandle(handle);
  }
}

// A COM port with no real speed behind it (a virtual port, a telnet-to-COM
// bridge) sends the reels at once unless the sysop sets JACKPOTR_PACE; set,
// each animation step holds the program as a modem of that speed would.
TEST(Win32SerialLine, JackpotrPaceSetPacesAComPortToo) {
  const char* port = std::getenv("JP_TEST_COM_PORT");
  if (port == nullptr) GTEST_SKIP() << "no COM port with a far end here: JP_TEST_COM_PORT names one";
  std::string problem;
  auto line = host::OpenChannel(host::LineOfSetting(port), problem);
  ASSERT_NE(line, nullptr) << problem;
  struct Case {
    const char* pace;  // nullptr: unset
    std::int64_t held_ms;
  };
  const std::string step(240, 'r');  // 2400 bits at 10 a byte
  std::size_t sent = 0;
  for (const Case& c : {Case{nullptr, 0}, Case{"2400", 1000}, Case{"off", 0}}) {
    SCOPED_TRACE(c.pace == nullptr ? "JACKPOTR_PACE unset" : c.pace);
    _putenv_s("JACKPOTR_PACE", c.pace == nullptr ? "" : c.pace);  // getenv reads the C library's copy
    std::vector<std::string> problems;
    line->SetStyle(host::LineStyleFromSettings(host::SettingsFromEnvironment().line, line->HasModem(), problems));
    EXPECT_TRUE(problems.empty());
    host::clock::UseVirtual(host::clock::ParseLocal("2026-12-15 10:00:00"));
    host::FlushAll();  // what went before is not this step's
    const std::int64_t before = host::NowMs();
    Sent(*line, step);
    host::PaceStep();  // an animation step's wait: the step leaves, and is held
    EXPECT_EQ(host::NowMs() - before, c.held_ms);
    host::clock::UseReal();
    sent += step.size();
  }
  _putenv_s("JACKPOTR_PACE", "");
  // The far end's answers, taken so that they reach no other test.
  std::string got;
  const auto give_up = host::NowMs() + kPatienceMs;
  while (got.size() < sent && host::NowMs() < give_up) {
    host::WaitUntil(give_up);
    got += Taken(*line);
  }
  EXPECT_EQ(got, std::string(sent, 'R'));
}

TEST(Win32SerialLine, WhatIsNoSerialPortIsAClearError) {
  struct Case {
    std::string choice, problem;
  };
  const Case cases[] = {
      {"COM199", "cannot open COM199: "},
      {"NUL", "NUL is not a serial device"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(host::OpenChannel(host::LineOfSetting(c.choice), problem), nullptr) << c.choice;
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
}

// Two sources that watch one handle (the console as the local keyboard and as
// the caller's line): one wait watches it once and tells both.
TEST(Win32Wait, TwoSourcesOnOneHandleBothWake) {
  struct Source final : host::WakeSource {
    HANDLE event;
    int told = 0;
    explicit Source(HANDLE e) : event(e) { host::AddWakeSource(this); }
    ~Source() override { host::RemoveWakeSource(this); }
    host::WaitHandle Handle() const override { return reinterpret_cast<host::WaitHandle>(event); }
    void OnReady() override { ++told; }
  };
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    Source keys(event), line(event);
    EXPECT_EQ(host::WaitUntil(host::NowMs() + kQuietMs), host::Woke::Deadline);
    SetEvent(event);
    EXPECT_EQ(host::WaitUntil(host::NowMs() + kPatienceMs), host::Woke::Input);
    EXPECT_EQ(keys.told, 1);
    EXPECT_EQ(line.told, 1);
  }
  CloseHandle(event);
}

// The hang-up flag stays for the rest of the process, so each of these runs
// in a child of its own.
void HangUpWhileWaiting() {
  host::InstallHangupHandler();
  std::thread later([] {
    Sleep(50);
    host::RaiseHangup();
  });
  const host::Woke woke = host::WaitUntil(host::NowMs() + kPatienceMs);
  later.join();
  ExitProcess(woke == host::Woke::Hangup && !host::SleepUntil(host::NowMs() + kPatienceMs) ? 0 : 1);
}

void HangUpDropsTheSocketsCarrier() {
  SocketPair pair;
  if (!pair.ok()) ExitProcess(2);
  auto line = SocketLine(pair);
  if (line == nullptr || !line->Lines().carrier) ExitProcess(3);
  host::RequestHangupForTest();
  ExitProcess(line->Lines().carrier ? 1 : 0);
}

TEST(Win32Wait, AHangUpEndsAWaitInProgress) {
  EXPECT_EXIT(HangUpWhileWaiting(), ::testing::ExitedWithCode(0), "");
}

TEST(Win32Wait, AHangUpIsCarrierLossOnTheSocket) {
  EXPECT_EXIT(HangUpDropsTheSocketsCarrier(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
