// The watch socket's protocol and the node's side of it: framing, screen
// diffs (applied to the old screen they must give the new one), the keys a
// watcher may type, and a watcher that stops reading.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "host/clock.h"
#include "host/hardware/keyboard.h"
#include "host/hardware/video.h"
#include "host/wait.h"
#include "host/watch/watch.h"
#include "host/watch/client.h"
#include "support/test_support.h"

using namespace host::watch;
using host::keyboard::Extended;
using testing_support::ResetHost;
using testing_support::ScratchDirectory;

namespace {

ScreenCopy Blank() {
  ScreenCopy s;
  for (std::size_t i = 0; i < s.memory.size(); i += 2) {
    s.memory[i] = ' ';
    s.memory[i + 1] = 7;
  }
  return s;
}

// A socket listening at path, as a visit's; -1 when it cannot be bound.
int ListeningAt(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 2) != 0) {
    close(s);
    return -1;
  }
  return s;
}

std::string Header(char version, char type, unsigned length) {
  return std::string{'J', 'W', version, type, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
}

}  // namespace

TEST(WatchProtocol, ScreenUpdatesTurnTheOldScreenIntoTheNew) {
  std::mt19937 random(7);
  ScreenCopy shown = Blank();
  for (int round = 0; round < 200; ++round) {
    ScreenCopy now = shown;
    // From a single cell to most of the screen, with scattered and adjacent changes.
    const int changes = round % 10 == 0 ? 3000 : static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) now.memory[random() % now.memory.size()] = static_cast<std::uint8_t>(random());
    if (round % 7 == 0) now.cursorRow = static_cast<int>(random() % 25), now.cursorVisible = !now.cursorVisible;
    const bool full = round % 13 == 0;
    ScreenCopy applied = full ? Blank() : shown;
    const std::string update = EncodeScreenUpdate(shown, now, full);
    if (shown == now && !full) {
      EXPECT_TRUE(update.empty());
      continue;
    }
    ASSERT_LE(update.size(), kMaxPayload);
    ASSERT_TRUE(ApplyScreenUpdate(update, applied));
    ASSERT_EQ(applied, now) << "round " << round;
    shown = now;
  }
}

TEST(WatchProtocol, AChangedCellCostsItsRunNotTheScreen) {
  ScreenCopy shown = Blank(), now = Blank();
  now.memory[2 * 1000] = 'X';
  now.memory[2 * 1002] = 'Y';  // one unchanged cell between: still one run
  // cursor (3) + one run header (4) + three cells (6)
  EXPECT_EQ(EncodeScreenUpdate(shown, now, false).size(), 13u);
  EXPECT_EQ(EncodeScreenUpdate(shown, now, true).size(), 3u + 4u + 4000u);
}

TEST(WatchProtocol, MalformedUpdatesLeaveTheScreenAlone) {
  const ScreenCopy before = Blank();
  const std::string cursor = {0, 0, 1};
  for (const std::string& bad : {
           std::string{0, 0},                                          // cursor cut short
           std::string{25, 0, 1},                                      // cursor below the screen
           cursor + std::string{0, 0, 1},                              // run header cut short
           cursor + std::string{0, 0, 0, 0},                           // empty run
           cursor + std::string{(char)0xCF, 0x07, 2, 0} + "ab" + "cd",  // run past the last cell
           cursor + std::string{0, 0, 2, 0} + "abc",                   // cells cut short
       }) {
    ScreenCopy screen = before;
    EXPECT_FALSE(ApplyScreenUpdate(bad, screen));
    EXPECT_EQ(screen, before);
  }
}

TEST(WatchProtocol, DecoderFramesAndRefusesBadHeaders) {
  Decoder d(kMaxWatcherPayload);
  const std::string two = Encode(Type::Key, Extended(68)) + Encode(Type::Hello, "A");
  for (char c : two.substr(0, 7)) d.Feed(std::string(1, c));  // byte by byte: half a message
  EXPECT_FALSE(d.Next());
  EXPECT_TRUE(d.midMessage());
  d.Feed(two.substr(7));
  auto first = d.Next(), second = d.Next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->type, Type::Key);
  EXPECT_EQ(first->payload, Extended(68));
  EXPECT_EQ(second->payload, "A");
  EXPECT_FALSE(d.midMessage());

  struct Case {
    std::string bytes, error;
  };
  for (const Case& c : std::vector<Case>{
           {"GET / HTTP/1.0\r\n", "not a watch message"},
           {Header(2, 'H', 1) + "A", "protocol version 2 (this program speaks 1)"},
           {Header(1, 'X', 0), "unknown message type 88"},
           {Header(1, 'K', 60000), "message of 60000 bytes (at most 16)"},
       }) {
    Decoder bad(kMaxWatcherPayload);
    bad.Feed(c.bytes);
    EXPECT_FALSE(bad.Next());
    EXPECT_EQ(bad.error(), c.error);
    bad.Feed(Encode(Type::Hello, "A"));  // nothing after an error counts
    EXPECT_FALSE(bad.Next());
  }
}

TEST(WatchProtocol, StatusRoundTripAndTruncation) {
  const NodeStatus s{"Jane Doe", 12, -3, Where::Playing, 1234567890123, 17, 95, "/dev/ttyS0", "CP437"};
  const std::string bytes = EncodeStatus(s);
  EXPECT_EQ(DecodeStatus(bytes), s);
  EXPECT_FALSE(DecodeStatus(bytes.substr(0, bytes.size() - 1)));
  EXPECT_FALSE(DecodeStatus(bytes.substr(0, bytes.size() - 6)));  // the line without its charset
  std::string unknown_place = bytes;
  unknown_place[0] = 9;
  EXPECT_FALSE(DecodeStatus(unknown_place));
}

// Fields are only appended: a record of a visit that names no line still
// reads, and one with fields added after the charset reads without them.
TEST(WatchProtocol, StatusOfOlderAndNewerVisits) {
  const NodeStatus s{"Jane Doe", 12, 41, Where::Menu, 500000, 0, -1, "stdio", "UTF-8"};
  const std::string bytes = EncodeStatus(s);
  const std::string older = bytes.substr(0, bytes.size() - std::string("\x05stdio\x05UTF-8").size());
  NodeStatus without_line = s;
  without_line.line.clear();
  without_line.charset.clear();
  EXPECT_EQ(DecodeStatus(older), without_line);
  EXPECT_EQ(DecodeStatus(bytes + "\x03new"), s);
}

TEST(WatchProtocol, NodeNumbersOfFolderEntries) {
  for (const auto& [name, node] : std::vector<std::pair<std::string, int>>{
           {"0", 0}, {"7", 7}, {"65535", 65535}, {"", -1}, {"07", -1}, {"3.lock", -1}, {"123456", -1}, {"..", -1}})
    EXPECT_EQ(NodeOfEntry(name), node) << name;
}

TEST(WatchKeys, OnlyTheSysopKeysAndChatTyping) {
  using namespace host::keyboard;
  struct Case {
    std::string key;
    bool outside_chat, in_chat;
  };
  for (const Case& c : std::vector<Case>{
           {Extended(kF7), true, true},   {Extended(kF9), true, true},    {Extended(kF10), true, true},
           {Extended(kUp), true, true},   {Extended(kDown), true, true},  {Extended(kAltD), false, false},
           {Extended(kF8), false, true},  {Extended(kHome), false, false}, {"x", false, true},
           {"\r", false, true},           {"\b", false, true},            {"\x1b", false, true},
           {"\x03", false, false},        {"ab", false, false},           {"", false, false},
       }) {
    EXPECT_EQ(KeyAllowedFromWatcher(c.key, Where::Menu), c.outside_chat) << c.key;
    EXPECT_EQ(KeyAllowedFromWatcher(c.key, Where::Chat), c.in_chat) << c.key;
  }
}

// The node's side in this process, with a raw watcher socket.
class WatchSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHost();
    setenv("JACKPOTR_WATCH_DIR", (dir_.path() + "/nodes").c_str(), 1);
    facts().callerName = "Jane Doe";
    facts().node = 4;
    ASSERT_TRUE(Start(4, facts_, [this](const std::string& line) { log_.push_back(line); }));
  }
  void TearDown() override {
    Stop();
    unsetenv("JACKPOTR_WATCH_DIR");
  }
  int Connect() {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = SocketFile();
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
  }
  // One pass of the node's input loop: take what arrived, then flush.
  void NodePass() {
    for (int i = 0; i < 3; ++i) host::WaitUntil(host::NowMs());
    host::FlushAll();
  }
  // Reads until the peer has nothing more for now.
  static std::string Drain(int s) {
    std::string got;
    char buffer[65536];
    for (;;) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return got;  // the node wrote in this process already
      const ssize_t n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  static ScreenCopy Apply(const std::string& stream, ScreenCopy screen, NodeStatus* status = nullptr) {
    Decoder d(kMaxPayload);
    d.Feed(stream);
    while (auto m = d.Next()) {
      if (m->type == Type::Screen) {
        EXPECT_TRUE(ApplyScreenUpdate(m->payload, screen));
      }
      if (m->type == Type::Status && status) *status = *DecodeStatus(m->payload);
    }
    EXPECT_EQ(d.error(), "");
    return screen;
  }

  // The node's socket, in this user's folder of the watch folder.
  std::string SocketFile() const { return dir_.path() + "/nodes/u" + std::to_string(geteuid()) + "/4"; }

  // The visit's facts, as its Door keeps them.
  VisitFacts& facts() { return facts_; }

  ScratchDirectory dir_;
  std::vector<std::string> log_;
  VisitFacts facts_;
};

TEST_F(WatchSocket, PrivateSocketThatGoesAwayOnStop) {
  struct stat st {};
  ASSERT_EQ(stat((dir_.path() + "/nodes").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir_.path() + "/nodes/u" + std::to_string(geteuid())).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(SocketFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Stop();
  EXPECT_NE(stat(SocketFile().c_str(), &st), 0);
}

TEST_F(WatchSocket, ListingAnswersWithTheFactsAndCloses) {
  facts().where = Where::Playing;
  facts().bankroll = 512000;
  facts().turn = 3;
  facts().minutesLeft = 41;
  facts().waitingSinceMs = host::NowMs() - 65000;
  facts().line = "socket";
  facts().charset = host::Charset::Utf8;
  const int s = Connect();
  send(s, Encode(Type::Hello, "L").data(), 7, 0);
  NodePass();
  NodeStatus status;
  Apply(Drain(s), Blank(), &status);
  EXPECT_EQ(status, (NodeStatus{"Jane Doe", 4, 41, Where::Playing, 512000, 3, 65, "socket", "UTF-8"}));
  char byte;
  EXPECT_EQ(recv(s, &byte, 1, MSG_DONTWAIT), 0);  // closed after the answer
  EXPECT_EQ(WatcherCount(), 0);
  EXPECT_TRUE(log_.empty());
  close(s);
}

// A caller's line that paces the reels: it holds the visit after each step.
class PacingLine final : public host::WakeSource {
 public:
  std::int64_t until = 0;
  bool Paces() const override { return true; }
  std::int64_t HeldUntilMs() const override { return until; }
};

// In the middle of a paced spin, and of a clock-tick delay (the win flash),
// a listing is answered at once, so jpwatch lists the node as playing; an
// attached watcher's F10 waits there for the game to read it.
TEST_F(WatchSocket, ListingsAreAnsweredAndKeysTakenWhileASpinHoldsTheVisit) {
  facts().where = Where::Playing;
  facts().turn = 2;
  PacingLine line;
  host::AddWakeSource(&line);
  const int attached = Connect();
  send(attached, Encode(Type::Hello, "A").data(), 7, 0);
  NodePass();
  for (const bool tick_delay : {false, true}) {
    SCOPED_TRACE(tick_delay ? "tick delay" : "paced step");
    const int s = Connect();
    send(s, Encode(Type::Hello, "L").data(), 7, 0);
    const std::string f10 = Encode(Type::Key, Extended(host::keyboard::kF10));
    send(attached, f10.data(), f10.size(), 0);
    const std::int64_t start = host::NowMs();
    if (tick_delay) {
      host::SleepUntil(host::TickDeadlineMs(2));
    } else {
      line.until = start + 4000;
      host::PaceStep();
    }
    EXPECT_GT(host::NowMs(), start);  // the visit was held
    NodeStatus status;
    Apply(Drain(s), Blank(), &status);
    EXPECT_EQ(status.where, Where::Playing);
    EXPECT_EQ(status.turn, 2);
    EXPECT_EQ(host::keyboard::ReadKey(), Extended(host::keyboard::kF10));
    close(s);
  }
  host::RemoveWakeSource(&line);
  close(attached);
}

TEST_F(WatchSocket, AttachedWatcherSeesTheScreenAndTypesOnlySysopKeys) {
  const int s = Connect();
  send(s, Encode(Type::Hello, "A").data(), 7, 0);
  host::video().memory[0] = 'J';
  NodePass();
  ScreenCopy seen = Apply(Drain(s), ScreenCopy{});
  EXPECT_EQ(seen, CopyOf(host::video()));

  host::video().memory[2 * 81] = 'K';
  host::video().cursor.row = 5;
  NodePass();
  const std::string diff = Drain(s);
  EXPECT_LT(diff.size(), 30u);
  seen = Apply(diff, seen);
  EXPECT_EQ(seen, CopyOf(host::video()));

  const std::string keys = Encode(Type::Key, Extended(host::keyboard::kAltD)) + Encode(Type::Key, "x") +
                           Encode(Type::Key, Extended(host::keyboard::kF10));
  send(s, keys.data(), keys.size(), 0);
  NodePass();
  EXPECT_EQ(host::keyboard::ReadKey(), Extended(host::keyboard::kF10));
  EXPECT_EQ(host::keyboard::ReadKey(), "");
  close(s);
}

// Keys typed ahead in one burst are judged as the visit reaches them: chat
// letters before the ESC are typed, the letters after it are not the game's.
TEST_F(WatchSocket, KeysTypedAheadAreJudgedAfterTheVisitTookTheOnesBefore) {
  const int s = Connect();
  send(s, Encode(Type::Hello, "A").data(), 7, 0);
  NodePass();
  facts().where = Where::Chat;
  std::string keys;
  for (const char* key : {"h", "i", "\x1b", "e", "\r"}) keys += Encode(Type::Key, key);
  send(s, keys.data(), keys.size(), 0);
  std::string typed;
  for (int pass = 0; pass < 6; ++pass) {
    NodePass();
    const std::string key = host::keyboard::ReadKey();
    typed += key;
    if (key == "\x1b") facts().where = Where::Menu;  // the visit leaves chat
  }
  EXPECT_EQ(typed, "hi\x1b");
  close(s);
}

TEST_F(WatchSocket, SeveralWatchersSeeTheSameScreenWhenEverTheyCame) {
  const int early = Connect();
  send(early, Encode(Type::Hello, "A").data(), 7, 0);
  host::video().memory[10] = 'A';
  NodePass();
  std::string early_stream = Drain(early);
  host::video().memory[20] = 'B';
  const int late = Connect();
  send(late, Encode(Type::Hello, "A").data(), 7, 0);
  NodePass();
  host::video().memory[30] = 'C';
  NodePass();
  early_stream += Drain(early);
  EXPECT_EQ(WatcherCount(), 2);
  EXPECT_EQ(Apply(early_stream, ScreenCopy{}), CopyOf(host::video()));
  EXPECT_EQ(Apply(Drain(late), ScreenCopy{}), CopyOf(host::video()));
  close(early);
  close(late);
}

TEST_F(WatchSocket, AWatcherThatStopsReadingNeverHoldsTheVisitAndCatchesUpWithTheLatestScreen) {
  const int s = Connect();
  int small = 4096;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  send(s, Encode(Type::Hello, "A").data(), 7, 0);
  std::mt19937 random(3);
  for (int frame = 0; frame < 300; ++frame) {  // far more than the socket holds
    for (auto& b : host::video().memory) b = static_cast<std::uint8_t>(random());
    NodePass();  // returns although nobody reads
  }
  ASSERT_EQ(WatcherCount(), 1);
  std::string stream;
  for (int i = 0; i < 50; ++i) {  // the watcher reads again; the node keeps flushing
    stream += Drain(s);
    NodePass();
  }
  stream += Drain(s);
  EXPECT_EQ(Apply(stream, ScreenCopy{}), CopyOf(host::video()));
  close(s);
}

// Small changes made while a watcher is behind must reach it once it reads
// again: a diff made over the unsent message would lose the cells of the
// message it replaced.
TEST_F(WatchSocket, ChangesMadeWhileAWatcherIsBehindAllReachItLater) {
  const int s = Connect();
  send(s, Encode(Type::Hello, "A").data(), 7, 0);
  std::mt19937 random(5);
  for (int frame = 0; frame < 300; ++frame) {  // whole screens, far more than the socket holds
    for (auto& b : host::video().memory) b = static_cast<std::uint8_t>(random());
    NodePass();
  }
  for (int cell = 0; cell < 40; ++cell) {  // one cell a pass, each a message of its own
    host::video().memory[cell * 2] = static_cast<std::uint8_t>('a' + cell % 26);
    NodePass();
  }
  std::string stream;
  for (int i = 0; i < 200; ++i) {
    stream += Drain(s);
    NodePass();
  }
  stream += Drain(s);
  EXPECT_EQ(Apply(stream, ScreenCopy{}), CopyOf(host::video()));
  close(s);
}

TEST_F(WatchSocket, BadWatchersAreDroppedWithOneLineEach) {
  struct Case {
    std::string bytes;
    bool close_after;
    std::string logged;
  };
  for (const Case& c : std::vector<Case>{
           {"garbage that is not a message", false, "sent not a watch message"},
           {Header(1, 'K', 60000), false, "sent message of 60000 bytes (at most 16)"},
           {Encode(Type::Key, "x"), false, "spoke before saying hello"},
           {Encode(Type::Hello, "A").substr(0, 4), true, "left in the middle of a message"},
           {Encode(Type::Hello, "A") + Encode(Type::Status, ""), false, "sent a message only a visit sends"},
       }) {
    log_.clear();
    const int s = Connect();
    send(s, c.bytes.data(), c.bytes.size(), 0);
    if (c.close_after) shutdown(s, SHUT_WR);
    NodePass();
    NodePass();
    EXPECT_EQ(WatcherCount(), 0) << c.logged;
    ASSERT_EQ(log_.size(), 1u) << c.logged;
    EXPECT_EQ(log_[0], "Watch: node 4: dropped a watcher that " + c.logged);
    close(s);
  }
  // One that never speaks is dropped when its time for a hello has passed.
  log_.clear();
  const int silent = Connect();
  NodePass();
  EXPECT_EQ(WatcherCount(), 1);
  host::WaitUntil(host::NowMs() + 60000);  // the virtual clock moves to the watcher's deadline
  host::FlushAll();
  EXPECT_EQ(WatcherCount(), 0);
  EXPECT_EQ(log_, std::vector<std::string>{"Watch: node 4: dropped a watcher that never said hello"});
  close(silent);
}

// jpwatch's side: a visit that closes before a word turned the watcher away
// (another user, one watcher too many); one that closes later has ended.
TEST(WatchConnection, SaysByNodeWhetherTheVisitTurnedItAwayOrEnded) {
  ResetHost();
  ScratchDirectory dir;
  const std::string folder = UserSocketFolder(dir.path(), static_cast<long>(geteuid()));
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const int listener = ListeningAt(folder + "/6");
  ASSERT_GE(listener, 0);
  for (const bool speaks : {false, true}) {
    Connection c;
    ASSERT_TRUE(c.Open(dir.path(), 6));
    const int visit = accept(listener, nullptr, nullptr);
    if (speaks) {
      char hello[7];
      ASSERT_EQ(recv(visit, hello, sizeof hello, MSG_WAITALL), 7);
      NodeStatus status;
      status.node = 6;
      const std::string bytes = Encode(Type::Status, EncodeStatus(status));
      send(visit, bytes.data(), bytes.size(), 0);
    }
    close(visit);
    for (int i = 0; i < 100 && !c.ended(); ++i) host::WaitUntil(host::NowMs() + 100);
    ASSERT_TRUE(c.ended());
    EXPECT_EQ(c.problem(), speaks ? "the visit on node 6 ended"
                                  : "node 6 turned this watcher away (not the door's user or root, or "
                                    "too many watchers)");
  }
  close(listener);
}

TEST(WatchStart, AFolderThatCannotServeLeavesTheVisitUnwatched) {
  ScratchDirectory dir;
  testing_support::WriteFile(dir.path() + "/plain-file", "");
  mkdir((dir.path() + "/open").c_str(), 0777);
  chmod((dir.path() + "/open").c_str(), 0777);
  mkdir((dir.path() + "/group").c_str(), 0770);  // a group member could put a socket in our place
  chmod((dir.path() + "/group").c_str(), 0770);
  // The user's own folder made beforehand, open to the group: not private.
  const std::string shared_user_folder = UserSocketFolder(dir.path() + "/mine", static_cast<long>(geteuid()));
  mkdir((dir.path() + "/mine").c_str(), 0700);
  mkdir(shared_user_folder.c_str(), 0770);
  chmod(shared_user_folder.c_str(), 0770);
  const struct {
    std::string folder, why;
  } cases[] = {
      {dir.path() + "/plain-file", "is not a directory closed to others"},
      {dir.path() + "/missing/nodes", dir.path() + "/missing/nodes"},
      {dir.path() + "/open", "is not a directory closed to others"},
      {dir.path() + "/group", "is not a directory closed to others"},
      {dir.path() + "/mine", shared_user_folder + " is not a directory of this user closed to others"},
  };
  for (const auto& c : cases) {
    setenv("JACKPOTR_WATCH_DIR", c.folder.c_str(), 1);
    std::vector<std::string> log;
    const VisitFacts facts;
    EXPECT_FALSE(Start(1, facts, [&](const std::string& line) { log.push_back(line); })) << c.folder;
    ASSERT_EQ(log.size(), 1u) << c.folder;
    EXPECT_NE(log[0].find(c.why), std::string::npos) << log[0];
    EXPECT_TRUE(log[0].ends_with("; this visit runs unwatched")) << log[0];
    EXPECT_FALSE(Listening());
  }
  unsetenv("JACKPOTR_WATCH_DIR");
}

// Root's list holds every user's folder: a refusal note counts only in a
// folder of the user it is named after and only as that user's file, and
// says whose it is, so that no user can put a note beside another's node.
TEST(WatchList, RefusalNotesCountOnlyAsTheirFolderUsersAndSayWhose) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make folders of other users";
  ScratchDirectory dir;
  const std::string nodes = dir.path() + "/nodes";
  ASSERT_EQ(mkdir(nodes.c_str(), 0700), 0);
  const auto folder = [&](long name, uid_t owner) {
    const std::string path = UserSocketFolder(nodes, name);
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(chown(path.c_str(), owner, 0), 0);
    return path;
  };
  const auto note = [](const std::string& path, const std::string& text, uid_t owner) {
    testing_support::WriteFile(path, text);
    EXPECT_EQ(chown(path.c_str(), owner, 0), 0);
  };
  const std::string ann = folder(4242, 4242), taken = folder(4243, 4242), root = folder(0, 0);
  note(ann + "/1.refused", "Ann's own", 4242);
  note(ann + "/2.refused", "not Ann's", 4243);
  EXPECT_EQ(symlink((ann + "/1.refused").c_str(), (ann + "/5.refused").c_str()), 0);
  note(taken + "/3.refused", "in a folder made ahead for user 4243", 4242);
  // A socket there would be listed, and attached to, as that user's node.
  const int planted = ListeningAt(taken + "/6");
  ASSERT_GE(planted, 0);
  note(root + "/4.refused", "root's own", 0);
  const std::vector<ListedNode> listed = ListNodes(nodes, 100);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].node, 1);
  EXPECT_EQ(listed[0].refusal, "Ann's own");
  EXPECT_EQ(listed[0].user, "4242");  // not in /etc/passwd: the number
  EXPECT_EQ(listed[1].node, 4);
  EXPECT_EQ(listed[1].refusal, "root's own");
  EXPECT_EQ(listed[1].user, "");
  close(planted);
}
