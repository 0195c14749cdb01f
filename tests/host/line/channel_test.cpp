// The far ends of the line on real descriptors: terminals, pipes, sockets.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/line/channel.h"
#include "host/clock.h"
#include "host/line/telnet.h"
#include "host/wait.h"
#include "support/test_support.h"

namespace {

using host::Channel;

// A descriptor pair that closes itself.
struct Fds {
  int a = -1, b = -1;
  ~Fds() {
    if (a >= 0) close(a);
    if (b >= 0) close(b);
  }
  void CloseB() {
    close(b);
    b = -1;
  }
};

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

void Put(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What fd delivers until want bytes came or it stays quiet for a second.
std::string Get(int fd, std::size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Bytes the channel hands on, once want of them arrived (or a second passed).
std::string Received(Channel& channel, int fd, std::size_t want) {
  std::string got;
  for (int tries = 0; got.size() < want && tries < 20; ++tries) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 50);
    channel.Flush();  // as the program's wait does: the line is read afresh after it
    std::uint8_t byte;
    while (channel.TakeByte(byte)) got += static_cast<char>(byte);
  }
  return got;
}

std::string Sent(Channel& channel, std::string_view bytes) {
  for (char c : bytes) channel.SendByte(static_cast<std::uint8_t>(c));
  channel.Flush();
  return std::string(bytes);
}

bool SameSettings(const termios& x, const termios& y) {
  return x.c_iflag == y.c_iflag && x.c_oflag == y.c_oflag && x.c_lflag == y.c_lflag &&
         x.c_cflag == y.c_cflag && std::equal(x.c_cc, x.c_cc + NCCS, y.c_cc);
}

TEST(EnterFolding, EachKindOfEnterIsOneCr) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c :
       {Case{"a\r", "a\r"}, Case{"a\r\n", "a\r"}, Case{std::string("a\r\0", 3), "a\r"},
        Case{"a\n", "a\r"}, Case{"a\n\r", "a\r"}, Case{"\r\r", "\r\r"}, Case{"\n\n", "\n\r"},
        Case{"\r\n\r\n", "\r\r"}, Case{"\n\r\n\r", "\n\r"}, Case{"\n\rx\n", "\nx\r"},
        Case{"\r\nx\n", "\rx\r"}, Case{std::string("\0x", 2), std::string("\0x", 2)}}) {
    SCOPED_TRACE(c.in);
    host::EnterFolding fold;
    fold.CallerReached();
    std::string out;
    fold.Fold(c.in, out);
    EXPECT_EQ(out, c.out);
  }
  // The two bytes of one Enter split between two reads.
  for (const std::string first : {"ok\r", "ok\n"}) {
    host::EnterFolding fold;
    fold.CallerReached();
    std::string out;
    fold.Fold(first, out);
    fold.Fold(first == "ok\r" ? "\nnext" : "\rnext", out);
    EXPECT_EQ(out, "ok\rnext");
  }
}

// The door starts on the Enter that chose it; when the BBS took the CR of a
// CR LF, the LF is waiting before the door has said a word. Later, an LF is
// the caller's Enter.
TEST(StdioChannel, TheTailOfTheStartingEnterIsNoKeyButLaterEntersAre) {
  Fds pair;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
  auto channel = host::MakeStdioChannel(pair.a, pair.a);
  Put(pair.b, std::string("\n", 1));
  Put(pair.b, "x");
  EXPECT_EQ(Received(*channel, pair.a, 1), "x");
  Sent(*channel, "Your Choice: ");
  EXPECT_EQ(Get(pair.b, 13), "Your Choice: ");
  Put(pair.b, "1000\n\r\n");
  EXPECT_EQ(Received(*channel, pair.a, 6), "1000\r\r");  // LF CR, then a lone LF
}

// Each line that folds Enter keeps one folding for the visit, told when the
// caller has been sent something: an Enter split between two reads is one
// CR, and an LF that comes first after the game has spoken is handed on
// (the console takes it as Enter at a prompt), not dropped.
TEST(EnterFolding, OneFoldingForTheVisitOnEveryLineThatFolds) {
  for (const bool telnet : {true, false}) {
    SCOPED_TRACE(telnet ? "telnet socket" : "standard input and output");
    Fds pair;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
    std::string problem;
    auto channel = telnet ? host::MakeTelnetChannel(pair.a, problem) : host::MakeStdioChannel(pair.a, pair.a);
    ASSERT_NE(channel, nullptr) << problem;
    Sent(*channel, "Press [ENTER] to continue...");
    EXPECT_EQ(Get(pair.b, 28), "Press [ENTER] to continue...");
    Put(pair.b, "\n");
    EXPECT_EQ(Received(*channel, pair.a, 1), "\n");
    Put(pair.b, "ok\r");
    EXPECT_EQ(Received(*channel, pair.a, 3), "ok\r");
    Put(pair.b, "\nnext");
    EXPECT_EQ(Received(*channel, pair.a, 4), "next");  // the CR's LF, one read later
    Put(pair.b, "a\n");
    EXPECT_EQ(Received(*channel, pair.a, 2), "a\r");
    Put(pair.b, "\rb\n");
    EXPECT_EQ(Received(*channel, pair.a, 2), "b\r");  // LF CR split likewise
  }
}

TEST(StdioChannel, CookedTerminalIsRawForTheVisitAndRestoredAfter) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);  // as a BBS package may leave it
  {
    auto channel = host::MakeStdioChannel(pty.slave, pty.slave);
    termios raw{};
    tcgetattr(pty.slave, &raw);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_FALSE(raw.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON));
    EXPECT_EQ(raw.c_cflag, before.c_cflag);  // speed and format untouched
    EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&before));

    Put(pty.master, std::string("1\r\n2\r\0"
                                "3\n4\r\xFF",
                                11));
    EXPECT_EQ(Received(*channel, pty.slave, 9), "1\r2\r3\r4\r\xFF");
    // Nothing was echoed, and a line end goes out untranslated.
    Sent(*channel, "ok\n");
    EXPECT_EQ(Get(pty.master, 3), "ok\n");
  }
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameSettings(after, before));
}

// The BBS shares the caller's descriptors with the door: they are non-blocking
// for the visit (no mode change around each read and write) and in the mode
// the BBS gave them afterwards, whether in and out are one terminal or two
// pipes, and whether the BBS had them non-blocking already.
TEST(StdioChannel, TheLineIsNonBlockingForTheVisitAndInItsOwnModeAfter) {
  for (const bool bbs_nonblocking : {false, true}) {
    for (const bool one_terminal : {true, false}) {
      SCOPED_TRACE(std::string(one_terminal ? "one terminal" : "two pipes") +
                   (bbs_nonblocking ? ", non-blocking already" : ""));
      Pty pty;
      Fds in, out;
      ASSERT_EQ(pipe(&in.a), 0);
      ASSERT_EQ(pipe(&out.a), 0);
      const int read_fd = one_terminal ? pty.slave : in.a, write_fd = one_terminal ? pty.slave : out.b;
      const int caller_in = one_terminal ? pty.master : in.b, caller_out = one_terminal ? pty.master : out.a;
      if (bbs_nonblocking) {
        fcntl(read_fd, F_SETFL, fcntl(read_fd, F_GETFL) | O_NONBLOCK);
        fcntl(write_fd, F_SETFL, fcntl(write_fd, F_GETFL) | O_NONBLOCK);
      }
      const int in_before = fcntl(read_fd, F_GETFL), out_before = fcntl(write_fd, F_GETFL);
      {
        auto channel = host::MakeStdioChannel(read_fd, write_fd);
        EXPECT_NE(fcntl(read_fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(write_fd, F_GETFL) & O_NONBLOCK, 0);
        Put(caller_in, "k");
        EXPECT_EQ(Received(*channel, read_fd, 1), "k");
        Sent(*channel, "ok");
        EXPECT_EQ(Get(caller_out, 2), "ok");
      }
      EXPECT_EQ(fcntl(read_fd, F_GETFL), in_before);
      EXPECT_EQ(fcntl(write_fd, F_GETFL), out_before);
    }
  }
}

TEST(StdioChannel, EndOfFileAndAClosedPeerAreCarrierLoss) {
  {
    Fds in, out;
    ASSERT_EQ(pipe(&in.a), 0);
    ASSERT_EQ(pipe(&out.a), 0);
    auto channel = host::MakeStdioChannel(in.a, out.b);
    EXPECT_TRUE(channel->Lines().carrier);
    Put(in.b, "bye");
    in.CloseB();
    channel->Flush();  // the program waits between bursts; the wait reads the line again
    EXPECT_FALSE(channel->Lines().carrier);
    EXPECT_EQ(Received(*channel, in.a, 3), "bye");  // what came before the end still counts
  }
  {
    Fds pair;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
    auto channel = host::MakeStdioChannel(pair.a, pair.a);
    pair.CloseB();
    EXPECT_FALSE(channel->Lines().carrier);
    EXPECT_EQ(channel->Handle(), host::kNoHandle);  // nothing left to wake a wait
  }
}

// Run in a child process: exit code 0 when the line reads as lost and the
// process is still alive.
void WriteToClosedPipe() {
  signal(SIGPIPE, SIG_DFL);
  Fds in, out;
  if (pipe(&in.a) != 0 || pipe(&out.a) != 0) _exit(2);
  auto channel = host::MakeStdioChannel(in.a, out.b);
  close(out.a);
  out.a = -1;
  Sent(*channel, "anyone there?");
  const bool carrier = channel->Lines().carrier;
  const bool ready = channel->ReadyToSend();
  _exit(!carrier && ready ? 0 : 1);
}

void HangUpDuringTheVisit() {
  Fds pair;
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a) != 0) _exit(2);
  auto channel = host::MakeStdioChannel(pair.a, pair.a);
  if (!channel->Lines().carrier) _exit(3);
  host::RequestHangupForTest();
  _exit(channel->Lines().carrier ? 1 : 0);
}

TEST(StdioChannel, WritingToAClosedLineIsCarrierLossNotDeath) {
  EXPECT_EXIT(WriteToClosedPipe(), ::testing::ExitedWithCode(0), "");
}

TEST(StdioChannel, HangupSignalIsCarrierLoss) {
  EXPECT_EXIT(HangUpDuringTheVisit(), ::testing::ExitedWithCode(0), "");
}

TEST(StdioChannel, OneWritePerBurst) {
  testing_support::ResetHost();
  Fds pair;  // each write() is one packet on a SEQPACKET socket
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, &pair.a), 0);
  auto channel = host::MakeStdioChannel(pair.a, pair.a);
  for (char c : std::string("Place your bet: ")) channel->SendByte(static_cast<std::uint8_t>(c));
  char packet[256];
  EXPECT_LT(recv(pair.b, packet, sizeof packet, MSG_DONTWAIT), 0);  // nothing yet
  host::WaitUntil(host::NowMs() + 10);                              // the game waits for a key
  const ssize_t n = recv(pair.b, packet, sizeof packet, MSG_DONTWAIT);
  EXPECT_EQ(std::string(packet, n > 0 ? static_cast<std::size_t>(n) : 0), "Place your bet: ");
  EXPECT_LT(recv(pair.b, packet, sizeof packet, MSG_DONTWAIT), 0);
}

// An animation step holds the program as long as a modem would take to send
// it; once the caller has hung up there is nobody to pace for.
TEST(StdioChannel, AHangUpEndsTheAnimationsWaitAtOnce) {
  testing_support::ResetHost();
  host::clock::UseReal();  // the held time is slept for real
  {
    Fds pair;
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
    auto channel = host::MakeStdioChannel(pair.a, pair.a);
    channel->SetPace(10);
    for (char c : std::string("\x1b[12;19H")) channel->SendByte(static_cast<std::uint8_t>(c));
    pair.CloseB();  // the step would hold the program for eight seconds
    const auto start = std::chrono::steady_clock::now();
    host::PaceStep();
    const auto held = std::chrono::steady_clock::now() - start;
    EXPECT_LT(held, std::chrono::seconds(4));  // a guard, not a measure
    EXPECT_FALSE(channel->Lines().carrier);
  }
  testing_support::ResetHost();
}

// A wait that saw a key and nothing else lets one read take it: a second
// read would only find the line empty. A hang-up that comes after the wait
// woke shows at the next one.
TEST(StdioChannel, AKeyAloneIsOneReadAndALaterHangUpShowsAtTheNextWait) {
  testing_support::ResetHost();
  Fds pair;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
  auto channel = host::MakeStdioChannel(pair.a, pair.a);
  Put(pair.b, "5");
  ASSERT_EQ(host::WaitUntil(host::NowMs() + 60000), host::Woke::Input);
  pair.CloseB();
  std::uint8_t byte = 0;
  ASSERT_TRUE(channel->TakeByte(byte));
  EXPECT_EQ(byte, '5');
  EXPECT_TRUE(channel->Lines().carrier);  // the key's read was the only one
  EXPECT_EQ(host::WaitUntil(host::NowMs() + 60000), host::Woke::Input);
  EXPECT_FALSE(channel->Lines().carrier);
  EXPECT_FALSE(channel->TakeByte(byte));
}

TEST(StdioChannel, InputWakesAWait) {
  testing_support::ResetHost();
  Fds pair;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
  auto channel = host::MakeStdioChannel(pair.a, pair.a);
  Put(pair.b, "7");
  EXPECT_EQ(host::WaitUntil(host::NowMs() + 60000), host::Woke::Input);
  EXPECT_EQ(Received(*channel, pair.a, 1), "7");
}

TEST(TelnetCodec, AnswersNegotiationAndKeepsIacFromTheGame) {
  host::TelnetCodec codec;
  struct Case {
    std::string wire, data, reply;
  };
  const std::string iac = "\xFF";
  auto binary = [](int verb) { return std::string{static_cast<char>(verb), '\0'}; };
  for (const Case& c : {
           Case{iac + "\xFD\x01", "", iac + "\xFB\x01"},      // DO ECHO: WILL ECHO
           Case{iac + "\xFD\x03", "", iac + "\xFB\x03"},      // DO SGA: WILL SGA
           Case{iac + "\xFB\x03", "", iac + "\xFD\x03"},      // WILL SGA: DO SGA
           Case{iac + binary(0xFB), "", iac + binary(0xFD)},  // WILL BINARY: DO BINARY
           Case{iac + binary(0xFD), "", iac + binary(0xFB)},  // DO BINARY: WILL BINARY
           Case{iac + "\xFB\x01", "", iac + "\xFE\x01"},      // WILL ECHO: DONT (we echo)
           Case{iac + "\xFB\x1F", "", iac + "\xFE\x1F"},      // WILL NAWS: DONT
           Case{iac + "\xFD\x18", "", iac + "\xFC\x18"},      // DO TTYPE: WONT
           Case{"a" + iac + iac + "b",
                "a\xFF"
                "b",
                ""},  // an escaped 0xFF is data
           Case{"x" + iac +
                    "\xF1"
                    "y",
                "xy", ""},  // NOP
           Case{iac + std::string("\xFA\x18\x00VT100", 8) + iac +
                    "\xF0"
                    "z",
                "z", ""},                            // subnegotiation
           Case{iac + "\xF7", "\b", ""},             // Erase Character
           Case{iac + "\xF6", "", "\r\n[Yes]\r\n"},  // Are You There
       }) {
    std::string data, reply;
    codec.Receive(c.wire, data, reply);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
  std::string wire;
  codec.Send("\xFF\x01\xFF", wire);
  EXPECT_EQ(wire, "\xFF\xFF\x01\xFF\xFF");
}

TEST(TelnetChannel, StripsTheProtocolAndFoldsEnter) {
  Fds pair;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, &pair.a), 0);
  std::string problem;
  auto channel = host::MakeTelnetChannel(pair.a, problem);
  ASSERT_NE(channel, nullptr) << problem;

  // A sequence split between two reads still never reaches the game.
  Put(pair.b, "\xFF\xFD\x01y\xFF");
  EXPECT_EQ(Received(*channel, pair.a, 1), "y");
  Put(pair.b, std::string("\xFF"
                          "es\r\0\xFF\xFB\x1F",
                          8));
  EXPECT_EQ(Received(*channel, pair.a, 4),
            "\xFF"
            "es\r");
  channel->Flush();
  EXPECT_EQ(Get(pair.b, 6), "\xFF\xFB\x01\xFF\xFE\x1F");

  Sent(*channel, "\xDB\xFF\r\n");
  EXPECT_EQ(Get(pair.b, 5), "\xDB\xFF\xFF\r\n");
  pair.CloseB();
  channel->Flush();
  EXPECT_FALSE(channel->Lines().carrier);
}

TEST(SerialDeviceChannel, RawDisciplineKeepsFormatAndNeverHangsUp) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  before.c_cflag |= HUPCL;
  tcsetattr(pty.slave, TCSANOW, &before);
  {
    std::string problem;
    auto channel = host::MakeSerialDeviceChannel(pty.path, problem);
    ASSERT_NE(channel, nullptr) << problem;
    termios raw{};
    tcgetattr(pty.slave, &raw);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_FALSE(raw.c_cflag & HUPCL);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB), before.c_cflag & (CSIZE | PARENB | CSTOPB));
    EXPECT_EQ(cfgetispeed(&raw), cfgetispeed(&before));

    // A device line is raw: Enter comes through as the modem gives it.
    Put(pty.master, "go\r\n");
    EXPECT_EQ(Received(*channel, pty.slave, 4), "go\r\n");
    Sent(*channel, "\x1b[2J");
    EXPECT_EQ(Get(pty.master, 4), "\x1b[2J");
    EXPECT_TRUE(channel->Lines().carrier);                 // no modem lines: always ready
    EXPECT_LT(channel->NextEventMs(), host::kNoDeadline);  // DCD is looked at regularly
  }
  termios after{};
  tcgetattr(pty.slave, &after);
  termios expected = before;
  expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(SameSettings(after, expected));
}

}  // namespace
