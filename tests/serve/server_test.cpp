// jpserve's server on a real loopback socket, with a stand-in for the game's
// visit: every refusal, a board's visits at once, the settings read again,
// and the stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "serve/server.h"
#include "support/test_support.h"

namespace {

using testing_support::Eventually;
using testing_support::ReadFile;
using testing_support::ScratchDirectory;

// The one clear secret: every board that Board() writes stores its hash, and callers send it in
// the clear.
const std::string kSecret = "s3cret";

// An rlogin hello is a NUL, then three NUL-terminated fields; the secret rides in the first and
// "[TAG]Alias" in the second.
std::string Hello(const std::string& secret, const std::string& server_user, const std::string& terminal = "ansi/9600") {
  return std::string(1, '\0') + secret + '\0' + server_user + '\0' + terminal + '\0';
}

// The stand-in visit: one line of what it was handed, then an echo of the
// caller's bytes until he hangs up.
int EchoVisit(const ServedCaller& caller) {
  // The caller's socket arrives as a handle and is cast back to a descriptor for send and recv.
  const int fd = static_cast<int>(caller.socket);
  // Tests match pieces of this line; secondsGranted follows the board's minutes, so "minutes = 45"
  // shows as 2700.
  const std::string line = "visit [" + caller.boardTag + "]" + caller.alias + " node " + std::to_string(caller.node) +
                           " term " + caller.terminal + " speed " + std::to_string(caller.speed) + " seconds " +
                           std::to_string(caller.secondsGranted) + "\r\n";
  // MSG_NOSIGNAL keeps a client that has hung up from raising SIGPIPE in the visit; send returns
  // an error instead.
  send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  char bytes[256];
  ssize_t got;
  while ((got = recv(fd, bytes, sizeof bytes, 0)) > 0) send(fd, bytes, static_cast<std::size_t>(got), MSG_NOSIGNAL);
  return 0;
}

// A TCP client to the loopback port that keeps every byte it has received in got_ across calls.
class Client {
 public:
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is recorded, not asserted, so a test can check that the server no longer
    // takes calls.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { Close(); }
  bool connected() const { return connected_; }
  void Send(const std::string& bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Setting fd_ to -1 makes a second Close, or the destructor after Close, do nothing.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // What arrives until the text is there, the server ends the connection or 20 s pass.
  std::string ReadUntil(const std::string& text = "", bool* ended = nullptr) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With empty text the loop runs only until the connection ends or time runs out.
    while (text.empty() || got_.find(text) == std::string::npos) {
      pollfd one{fd_, POLLIN, 0};
      // Polling in 100 ms slices lets the 20 s deadline be checked; a poll error also stops the
      // reading.
      if (std::chrono::steady_clock::now() > give_up || poll(&one, 1, 100) < 0) break;
      // POLLHUP is read as well, so that recv returns 0 and the end is seen.
      if (!(one.revents & (POLLIN | POLLHUP))) continue;
      char bytes[512];
      // MSG_DONTWAIT keeps recv from blocking after a readiness that has no data; EAGAIN and EINTR
      // just loop again.
      const ssize_t n = recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n > 0) {
        got_.append(bytes, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (ended) *ended = true;
        break;
      }
    }
    return got_;
  }
  bool Ends() {
    bool ended = false;
    // The text is one the server is not expected to send, so this reads until the end or the 20 s
    // deadline.
    ReadUntil("\x01never", &ended);
    return ended;
  }
  // The urgent byte, read as an rlogin client does, before the data past it
  // (reading past the mark drops it).
  int Urgent() {
    // POLLPRI reports urgent data; the wait is up to 20 s.
    pollfd one{fd_, POLLPRI, 0};
    char byte = 0;
    // MSG_OOB takes the urgent byte itself; -1 means none came or the read failed.
    if (poll(&one, 1, 20000) != 1 || recv(fd_, &byte, 1, MSG_OOB) != 1) return -1;
    return static_cast<unsigned char>(byte);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string got_;
};

// Each test forks a child that runs serve::Serve on settings in a scratch folder and talks to it
// over loopback sockets.
class ServerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // server_ is the child's pid, or -1 before Start and after ServerEnded reaped it, so no other
    // process gets killed.
    if (server_ > 0) {
      kill(server_, SIGKILL);
      // Reaping the killed child leaves no zombie behind for the next test.
      waitpid(server_, nullptr, 0);
    }
  }
  // The whole file is replaced each time; the default head keeps the hello deadline at 2 s so
  // silent clients are let go quickly.
  void WriteSettings(const std::string& boards, const std::string& head = "hello seconds = 2\n") {
    const std::string path = dir_.path() + "/JPSERVE.CFG";
    std::ofstream(path) << head << boards;
    chmod(path.c_str(), 0600);
  }
  std::string Board(const std::string& tag, const std::string& more = "") {
    // Hashing is slow and salted, so it is done once, and every board of the run shares that hash.
    static const std::string hash = serve::HashSecret(kSecret);
    return "board = " + tag + "\nsecret = " + hash + "\n" + more;
  }
  // The pipe carries the port the child listens on back to the parent.
  void Start(serve::VisitRunner visit = EchoVisit) {
    int ports[2];
    ASSERT_EQ(pipe(ports), 0);
    server_ = fork();
    if (server_ == 0) {
      close(ports[0]);
      serve::ServerOptions options;
      options.settingsPath = dir_.path() + "/JPSERVE.CFG";
      options.slotFolder = dir_.path() + "/served";
      // Port 0 lets the system pick a free port; the listening callback reports the real one.
      options.port = 0;
      options.log = [log = dir_.path() + "/log"](const std::string& line) {
        std::ofstream(log, std::ios::app) << line << "\n";
      };
      options.visit = visit;
      options.listening = [&](int port) {
        (void)!write(ports[1], &port, sizeof port);
        // Closing the write end here means the parent's read gets either the port or end-of-file
        // if the child dies before listening.
        close(ports[1]);
      };
      // _exit ends the child with Serve's result without running the exit handlers and stream
      // flushes it inherited from the test process.
      _exit(serve::Serve(options));
    }
    close(ports[1]);
    // The read blocks until the child listens; a short read means it ended first, and the log
    // shows why.
    ASSERT_EQ(read(ports[0], &port_, sizeof port_), static_cast<ssize_t>(sizeof port_)) << Log();
    close(ports[0]);
  }
  std::string Log() { return ReadFile(dir_.path() + "/log"); }
  // WNOHANG only polls; once the child is reaped, server_ becomes -1, and a child killed by a
  // signal yields code -1.
  bool ServerEnded(int* code) {
    int status = 0;
    if (waitpid(server_, &status, WNOHANG) != server_) return false;
    server_ = -1;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  ScratchDirectory dir_;
  pid_t server_ = -1;
  int port_ = 0;
};

TEST_F(ServerTest, AVisitGetsTheNulTheUrgentRequestAndItsBoardAndKeepsTheBytesAfterTheHello) {
  WriteSettings(Board("NBBS", "minutes = 45\n"));
  Start();
  Client client(port_);
  ASSERT_TRUE(client.connected());
  // The caller's first key rides in the same packet as the hello.
  client.Send(Hello(kSecret, "[nbbs]Rick", "ansi-bbs/38400") + "k");
  // The urgent byte must be taken before the data, or reading past the mark drops it.
  EXPECT_EQ(client.Urgent(), 0x80);
  const std::string got = client.ReadUntil("\r\nk");
  // The reply opens with a NUL, then the visit line, then the "k" that came in the hello's packet,
  // echoed. The tag is upper case as the settings spell it, though the caller sent "nbbs", and 45
  // minutes became 2700 seconds.
  EXPECT_EQ(got, std::string(1, '\0') + "visit [NBBS]Rick node 1 term ansi-bbs speed 38400 seconds 2700\r\nk");
  // One visit at a time does not end the server: the next caller is served too.
  Client second(port_);
  second.Send(Hello(kSecret, "[NBBS]Deckard"));
  EXPECT_NE(second.ReadUntil("\r\n").find("visit [NBBS]Deckard node 2"), std::string::npos);
}

TEST_F(ServerTest, AVisitThatCrashesEndsNeitherAnotherVisitNorTheServer) {
  WriteSettings(Board("NBBS"));
  Start([](const ServedCaller& caller) {
    // Only the visit for alias "Crash" dies by a signal; the others echo as usual.
    if (caller.alias == "Crash") raise(SIGSEGV);
    return EchoVisit(caller);
  });
  Client playing(port_);
  playing.Send(Hello(kSecret, "[NBBS]Rick"));
  ASSERT_NE(playing.ReadUntil("\r\n").find("visit"), std::string::npos);
  Client crash(port_);
  crash.Send(Hello(kSecret, "[NBBS]Crash"));
  EXPECT_TRUE(crash.Ends());
  // The earlier visit must still echo after the crash.
  playing.Send("still here");
  EXPECT_NE(playing.ReadUntil("still here").find("still here"), std::string::npos);
  Client next(port_);
  next.Send(Hello(kSecret, "[NBBS]Deckard"));
  EXPECT_NE(next.ReadUntil("\r\n").find("visit [NBBS]Deckard"), std::string::npos);
}

TEST_F(ServerTest, AVisitHasNeitherTheServersTerminalNorItsSession) {
  WriteSettings(Board("NBBS"));
  const pid_t test_session = getsid(0);
  Start([test_session](const ServedCaller& caller) {
    struct stat in {}, out {}, null {};
    fstat(STDIN_FILENO, &in);
    fstat(STDOUT_FILENO, &out);
    stat("/dev/null", &null);
    // stdin and stdout count as /dev/null when they are a character device with its device number.
    const bool on_null = in.st_rdev == null.st_rdev && out.st_rdev == null.st_rdev && S_ISCHR(in.st_mode);
    const std::string line = std::string(on_null ? "null" : "inherited") + " " +
                             (getsid(0) == getpid() && getsid(0) != test_session ? "own-session" : "shared") + "\r\n";
    send(static_cast<int>(caller.socket), line.data(), line.size(), MSG_NOSIGNAL);
    return 0;
  });
  Client client(port_);
  client.Send(Hello(kSecret, "[NBBS]Rick"));
  EXPECT_NE(client.ReadUntil("\r\n").find("null own-session"), std::string::npos);
}

TEST_F(ServerTest, EachRefusalIsOneLineThenTheEndAndALogLineWithTheAddress) {
  WriteSettings(Board("NBBS"));
  Start();
  struct Case {
    std::string bytes;
    const char* told;
    const char* logged;
  } cases[] = {
      {Hello("wrong", "[NBBS]Rick"), "Wrong secret for the board NBBS.", "wrong secret for board [NBBS] (caller Rick)"},
      {Hello(kSecret, "[XBBS]Rick"), "no board of that tag", "no board [XBBS]"},
      {Hello(kSecret, "Rick"), "[TAG]Alias", "refused \"Rick\""},
      {Hello(kSecret, "[NBBS]Rick\r\n12-14-2026 forged"), "control character", "Rick\\x0d\\x0a12-14-2026 forged"},
      {Hello(kSecret, "[NBBS]" + std::string(70, 'R')), "longer than this server takes", "longer than"},
      {"GET / HTTP/1.1\r\n\r\n", "speaks rlogin", "did not open with its hello"},
  };
  for (const Case& c : cases) {
    Client client(port_);
    client.Send(c.bytes);
    bool ended = false;
    // Each refusal must end the connection, so this reads until the end.
    const std::string got = client.ReadUntil("\x01never", &ended);
    EXPECT_TRUE(ended) << c.told;
    EXPECT_NE(got.find(c.told), std::string::npos) << got;
    EXPECT_EQ(got.find("visit"), std::string::npos) << got;
    // If no newline came, find gives npos, npos + 1 wraps to 0, and the substring is the whole
    // reply, which the check above makes non-empty; so the reply must end at its first newline.
    EXPECT_EQ(got.substr(got.find('\n') + 1), "");  // one line
    // The log is written by the server process in its own time, so Eventually polls for the line.
    EXPECT_TRUE(Eventually([&] { return Log().find(c.logged) != std::string::npos; })) << Log();
  }
  // Nothing a caller sent reaches the log as a line of its own.
  EXPECT_EQ(Log().find("\n12-14-2026 forged"), std::string::npos);
  // Refusals are logged after the caller's address.
  EXPECT_NE(Log().find("127.0.0.1: refused"), std::string::npos);
}

TEST_F(ServerTest, ASilentClientIsLetGoAtTheHellosDeadlineAndHoldsNoOneElseUp) {
  WriteSettings(Board("NBBS"), "hello seconds = 1\n");
  Start();
  // silent sends nothing, and half sends only part of a hello; neither may delay the caller after
  // them.
  Client silent(port_), half(port_);
  half.Send(std::string(1, '\0') + kSecret);  // a hello cut short
  Client caller(port_);
  caller.Send(Hello(kSecret, "[NBBS]Rick"));
  EXPECT_NE(caller.ReadUntil("\r\n").find("visit [NBBS]Rick"), std::string::npos);
  for (Client* client : {&silent, &half}) {
    bool ended = false;
    // The message carries the configured deadline, 1 here.
    EXPECT_NE(client->ReadUntil("\x01never", &ended).find("No rlogin hello came within 1 seconds."),
              std::string::npos);
    EXPECT_TRUE(ended);
  }
}

TEST_F(ServerTest, AFloodBeyondTheConnectionsAtOnceIsTurnedAwayAndTheServerServesOn) {
  // With "connections = 2", the two silent clients fill the server, and the third connection is
  // told so and closed.
  WriteSettings(Board("NBBS"), "hello seconds = 2\nconnections = 2\n");
  Start();
  Client silent(port_), other(port_);
  Client flood(port_);
  bool ended = false;
  EXPECT_NE(flood.ReadUntil("\x01never", &ended).find("The server is full"), std::string::npos);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(Eventually([&] { return Log().find("turned away: 2 connections at once") != std::string::npos; }))
      << Log();
  // Once the silent ones are let go at the hello's deadline, a caller gets in.
  EXPECT_TRUE(silent.Ends());
  EXPECT_TRUE(other.Ends());
  // Places free up in the server's own time, so each attempt uses a new client until one is
  // served.
  ASSERT_TRUE(Eventually([&] {
    Client caller(port_);
    caller.Send(Hello(kSecret, "[NBBS]Rick"));
    return caller.ReadUntil("\r\n").find("visit [NBBS]Rick") != std::string::npos;
  }));
}

TEST_F(ServerTest, AnAddressWithTooManyFailuresIsHeldOffEvenWithTheRightSecret) {
  WriteSettings(Board("NBBS"));
  Start();
  for (int i = 0; i < serve::kMostFailures; ++i) {
    Client client(port_);
    client.Send(Hello("guess" + std::to_string(i), "[NBBS]Rick"));
    ASSERT_TRUE(client.Ends());
  }
  // Waiting for the hold-off log line makes sure the count is reached before the right secret is
  // sent.
  ASSERT_TRUE(Eventually([&] { return Log().find("failures within") != std::string::npos; })) << Log();
  Client caller(port_);
  caller.Send(Hello(kSecret, "[NBBS]Rick"));
  bool ended = false;
  const std::string got = caller.ReadUntil("\x01never", &ended);
  EXPECT_TRUE(ended);
  EXPECT_NE(got.find("Too many failed calls"), std::string::npos) << got;
  EXPECT_EQ(got.find("visit"), std::string::npos);
}

TEST_F(ServerTest, ABoardTakesNoMoreVisitsAtOnceThanItsLimit) {
  // Each board allows one visit at a time.
  WriteSettings(Board("NBBS", "visits = 1\n") + Board("DOCK", "visits = 1\n"));
  Start();
  Client first(port_);
  first.Send(Hello(kSecret, "[NBBS]Rick"));
  ASSERT_NE(first.ReadUntil("\r\n").find("visit"), std::string::npos);
  Client second(port_);
  second.Send(Hello(kSecret, "[NBBS]Deckard"));
  EXPECT_NE(second.ReadUntil("\x01never").find("All 1 visits of NBBS are in play"), std::string::npos);
  Client other(port_);  // another board's limit is its own
  other.Send(Hello(kSecret, "[DOCK]Deckard"));
  EXPECT_NE(other.ReadUntil("\r\n").find("visit [DOCK]Deckard"), std::string::npos);
  // Closing ends the echo visit, which frees NBBS's slot; the retries cover the time the server
  // takes to notice.
  first.Close();  // the slot is free again once the visit ends
  ASSERT_TRUE(Eventually([&] {
    Client again(port_);
    again.Send(Hello(kSecret, "[NBBS]Deckard"));
    return again.ReadUntil("\r\n").find("visit [NBBS]Deckard") != std::string::npos;
  }));
}

TEST_F(ServerTest, ABoardAddedToTheSettingsIsServedWithoutARestart) {
  WriteSettings(Board("NBBS"));
  Start();
  {
    Client client(port_);
    client.Send(Hello(kSecret, "[DOCK]Rick"));
    // The braces close this client before the settings are rewritten.
    EXPECT_NE(client.ReadUntil("\x01never").find("no board"), std::string::npos);
  }
  // No signal is sent: the changed file is read again when the next call comes.
  WriteSettings(Board("NBBS") + Board("DOCK"));  // noticed at the next call
  Client client(port_);
  client.Send(Hello(kSecret, "[DOCK]Rick"));
  EXPECT_NE(client.ReadUntil("\r\n").find("visit [DOCK]Rick"), std::string::npos) << Log();
  // A board whose lines went wrong is no longer served, and the log says why.
  WriteSettings(Board("NBBS", "visits = none\n"));
  // SIGHUP makes the server read the file at once, and the range message shows in the log.
  kill(server_, SIGHUP);
  ASSERT_TRUE(Eventually([&] { return Log().find("visits is 1 to 1000") != std::string::npos; })) << Log();
  Client after(port_);
  after.Send(Hello(kSecret, "[DOCK]Deckard"));
  // DOCK is missing from the new file and NBBS is faulty, so the earlier set of boards is fully
  // replaced.
  EXPECT_NE(after.ReadUntil("\x01never").find("no board"), std::string::npos);
}

TEST_F(ServerTest, SigtermStopsTheCallsAndLetsTheRunningVisitEnd) {
  WriteSettings(Board("NBBS"));
  Start();
  Client playing(port_);
  playing.Send(Hello(kSecret, "[NBBS]Rick"));
  ASSERT_NE(playing.ReadUntil("\r\n").find("visit"), std::string::npos);
  // After SIGTERM new connections fail, but the running visit keeps echoing, and the server stays
  // up until it ends, then exits with 0.
  kill(server_, SIGTERM);
  ASSERT_TRUE(Eventually([&] { return Log().find("stopping") != std::string::npos; }));
  EXPECT_FALSE(Client(port_).connected());
  playing.Send("still here");
  EXPECT_NE(playing.ReadUntil("still here").find("still here"), std::string::npos);
  int code = -1;
  EXPECT_FALSE(ServerEnded(&code));
  playing.Close();
  ASSERT_TRUE(Eventually([&] { return ServerEnded(&code); }));
  EXPECT_EQ(code, 0);
}

TEST_F(ServerTest, AfterTheGraceTheVisitsAreHungUp) {
  // A grace of zero minutes hangs the running visits up right away, and the log counts them.
  WriteSettings(Board("NBBS"), "grace minutes = 0\n");
  Start();
  Client playing(port_);
  playing.Send(Hello(kSecret, "[NBBS]Rick"));
  ASSERT_NE(playing.ReadUntil("\r\n").find("visit"), std::string::npos);
  kill(server_, SIGTERM);
  EXPECT_TRUE(playing.Ends());
  int code = -1;
  ASSERT_TRUE(Eventually([&] { return ServerEnded(&code); }));
  EXPECT_EQ(code, 0);
  EXPECT_NE(Log().find("hanging up 1 visit"), std::string::npos);
}

}  // namespace
