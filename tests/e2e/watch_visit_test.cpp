// A visit watched from jpwatch: a remote caller plays on standard I/O while
// jpwatch, in a tmux pane, lists the node, attaches, shows the node's local
// screen cell for cell and sends F10; watchers of another user, bad
// watchers, killed visits and two visits on one node.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/watch/client.h"
#include "support/caller.h"
#include "support/test_support.h"
#include "support/tmux_pane.h"

using namespace testing_support;
using host::watch::Encode;
using host::watch::Type;

namespace {

// What an empty list says to this test's user: root's lists every user's
// visits, anyone else's only their own.
std::string NoVisitLine() {
  if (geteuid() == 0) return "No visit is running.";
  const passwd* user = getpwuid(geteuid());
  return "No visit of user " + (user ? std::string(user->pw_name) : std::to_string(geteuid())) + " is running.";
}

std::string Door32(const std::string& name, int node) {
  std::string text;
  for (const std::string& line : {std::string("2"), std::string("3"), std::string("115200"), std::string("Test BBS"),
                                  std::string("1"), name, name, std::string("100"),
                                  std::string("60"), std::string("1"), std::to_string(node)})
    text += line + "\r\n";
  return text;
}

// This user's folder of sockets in the watch folder.
std::string UserFolder(const std::string& watch_dir) { return watch_dir + "/u" + std::to_string(geteuid()); }

// A node directory whose watch sockets live in nodes/, in this user's folder.
struct Node {
  ScratchDirectory dir;
  std::string watchDir() const { return dir.path() + "/nodes"; }
  std::string socket(int node) const { return UserFolder(watchDir()) + "/" + std::to_string(node); }
  std::string log() const { return ReadFile(dir.path() + "/JackPotr.ERR"); }
  Node() {
    WriteFirstScoreFile(dir.path());
    WriteConfiguration(dir.path(), "Test BBS");
  }
};

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

int ConnectTo(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// True when the node closes the connection without having sent a byte.
bool ClosedWithoutAWord(int s) {
  pollfd p{s, POLLIN, 0};
  if (poll(&p, 1, 20000) <= 0) return false;
  char byte;
  const ssize_t n = recv(s, &byte, 1, 0);
  return n == 0 || (n < 0 && errno == ECONNRESET);  // reset: it left our bytes unread
}

// A pane's picture from capture-pane -e: per cell its character and colours.
// A blank's foreground cannot be seen, and terminals leave it as their
// erasing happened to set it, so blanks keep only their background; black
// is the default background; blanks at the end of a row are dropped.
std::vector<std::string> Cells(const std::string& captured) {
  std::vector<std::string> cells;
  int fg = 39, bg = 49, bold = 0;
  for (std::size_t i = 0; i < captured.size();) {
    if (captured[i] == '\x1b') {
      const std::size_t end = captured.find('m', i);
      std::string params = captured.substr(i + 2, end - i - 2) + ";";
      for (std::size_t at = 0, next; (next = params.find(';', at)) != std::string::npos; at = next + 1) {
        const int p = std::atoi(params.substr(at, next - at).c_str());
        if (p == 0) fg = 39, bg = 49, bold = 0;
        else if (p == 1) bold = 1;
        else if (p == 22) bold = 0;
        else if ((p >= 30 && p <= 39) || (p >= 90 && p <= 97)) fg = p;
        else if ((p >= 40 && p <= 49) || (p >= 100 && p <= 107)) bg = p;
      }
      i = end + 1;
      continue;
    }
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(captured[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    const std::string ch = captured.substr(i, length);
    i += length;
    if (bg == 40) bg = 49;
    if (ch == "\n") {
      while (!cells.empty() && cells.back() == " /49") cells.pop_back();
      cells.push_back("|");
    } else {
      cells.push_back(ch + "/" + std::to_string(bg) + (ch == " " ? "" : "/" + std::to_string(fg) + "/" + std::to_string(bold)));
    }
  }
  return cells;
}

// Where two pictures first differ, for a failure's message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return "cell " + std::to_string(i) + ": " + a[i] + " against " + b[i];
  return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Visits as jpwatch's list sees them: sockets that answer a listing with
// their status, served by a thread of the test.
class ListedVisits {
 public:
  ListedVisits(const std::string& dir, int count) {
    mkdir(dir.c_str(), 0700);
    mkdir(UserFolder(dir).c_str(), 0700);
    for (int node = 1; node <= count; ++node) {
      const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s/%d", UserFolder(dir).c_str(), node);
      EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      listen(s, 8);
      listeners_.push_back(s);
    }
    EXPECT_EQ(pipe(stop_), 0);
    server_ = std::thread([this] { Serve(); });
  }
  ~ListedVisits() {
    EXPECT_EQ(write(stop_[1], "x", 1), 1);
    server_.join();
    for (int s : listeners_) close(s);
    close(stop_[0]);
    close(stop_[1]);
  }

 private:
  void Serve() {
    for (;;) {
      std::vector<pollfd> fds;
      for (int s : listeners_) fds.push_back({s, POLLIN, 0});
      fds.push_back({stop_[0], POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0 || fds.back().revents != 0) return;
      for (std::size_t i = 0; i < listeners_.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const int c = accept(listeners_[i], nullptr, nullptr);
        char hello[7];
        recv(c, hello, sizeof hello, MSG_WAITALL);
        const int node = static_cast<int>(i) + 1;
        const std::string name = std::string("Caller ") + (node < 10 ? "0" : "") + std::to_string(node);
        const host::watch::NodeStatus facts{name, node, 30, host::watch::Where::Menu, 0, 0, -1,
                                            "/dev/ttyS" + std::to_string(node), "CP437"};
        const std::string status = Encode(Type::Status, host::watch::EncodeStatus(facts));
        send(c, status.data(), status.size(), MSG_NOSIGNAL);
        close(c);
      }
    }
  }
  std::vector<int> listeners_;
  int stop_[2] = {-1, -1};
  std::thread server_;
};

}  // namespace

TEST(WatchVisit, JpwatchListsAttachesShowsTheLocalScreenAndSendsTheCallerBack) {
  Node n;
  WriteFile(n.dir.path() + "/DOOR.SYS", ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/DOOR.SYS"));
  // The node's own local screen, for comparison: a sysop's console in a pane.
  TmuxPane console(n.dir.path(), "console");
  console.Start("true");
  Caller caller(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR.SYS"},
                {"JACKPOTR_CHANNEL=stdio", "JACKPOTR_CONSOLE=" + console.Tty(), "TERM=xterm-256color",
                 "JACKPOTR_WATCH_DIR=" + n.watchDir()},
                Caller::Line::Pty);
  ASSERT_TRUE(caller.Expect("] to continue..."));
  TmuxPane watch(n.dir.path(), "watch");
  watch.Start("TERM=xterm-256color JACKPOTR_WATCH_DIR=" + n.watchDir() + " " + JPWATCH_BIN);
  ASSERT_TRUE(watch.Shows("Test Caller")) << watch.Screen();
  EXPECT_NE(watch.Screen().find("Opening screen"), std::string::npos) << watch.Screen();
  // The socket folder on a row of its own, whole, or by its end when long.
  const std::string folder = n.watchDir().size() <= 63 ? n.watchDir() : n.watchDir().substr(n.watchDir().size() - 60);
  EXPECT_NE(watch.Screen().find(folder + " "), std::string::npos) << watch.Screen();
  // The line the visit uses, which the drop file (COM1) does not say, and its charset.
  EXPECT_NE(watch.Screen().find("stdio CP437"), std::string::npos) << watch.Screen();

  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  caller.Send("p\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet "));
  ASSERT_TRUE(watch.Shows("Playing: $500,000, turn 1")) << watch.Screen();

  watch.Keys("Enter");
  ASSERT_TRUE(watch.Shows("Place Your Bet")) << watch.Screen();
  // Cell for cell, colours included, as the node draws it; only the legend
  // of the shell key, which jpwatch does not offer, names the detach key.
  std::string mine, node;
  const bool same = Eventually([&] {
    mine = watch.ScreenWithColours();
    node = console.ScreenWithColours();
    const auto legend = mine.find("[Ctrl-]]=Detach    ");
    if (legend != std::string::npos) mine.replace(legend, 19, "[Alt-D]=Drop to DOS");
    return Cells(mine) == Cells(node) && watch.Cursor() == console.Cursor();
  });
  EXPECT_TRUE(same) << FirstDifference(Cells(mine), Cells(node)) << "\njpwatch:\n" << mine << "\nnode:\n" << node;
  EXPECT_NE(watch.Screen().find("[Ctrl-]]=Detach        [F7]=Chat On"), std::string::npos) << watch.Screen();

  watch.Keys("M-d");  // Alt-D: refused here, said so on the status line
  ASSERT_TRUE(watch.Shows("Alt-D: the sysop's shell is only offered at the node's own keyboard"));
  watch.Keys("F10");
  ASSERT_TRUE(caller.Expect("SysOp has requested that you return to ")) << caller.received();
  ASSERT_TRUE(caller.Expect("Test BBS"));
  ASSERT_TRUE(caller.Expect("Closing Door and Returning you to your BBS -- Please Wait"));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(caller.received().find("dropped to DOS"), std::string::npos);
  EXPECT_EQ(ReadFile(n.dir.path() + "/JACKPOTR.SCO").find("Test Caller"), std::string::npos);  // F10 does not save
  ASSERT_TRUE(watch.Shows("ended")) << watch.Screen();
  EXPECT_TRUE(watch.Shows(NoVisitLine())) << watch.Screen();
  EXPECT_TRUE(std::filesystem::is_empty(UserFolder(n.watchDir())));
  // Back in the list, nothing of the node's status bar is left below the form.
  const std::vector<std::string> rows = watch.Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[23].find_first_not_of(' '), std::string::npos) << watch.Screen();
  EXPECT_EQ(rows[24].find_first_not_of(' '), std::string::npos) << watch.Screen();
}

TEST(WatchVisit, AnotherUsersWatcherAndBadWatchersLeaveTheVisitUnharmed) {
  Node n;
  WriteFile(n.dir.path() + "/door32.sys", Door32("Jane Doe", 5));
  Caller caller(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"}, {"JACKPOTR_WATCH_DIR=" + n.watchDir()});
  ASSERT_TRUE(caller.Expect("] to continue..."));
  ASSERT_TRUE(Eventually([&] { return Exists(n.socket(5)); }));
  struct stat st {};
  ASSERT_EQ(stat(n.watchDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::size_t lines = 0;
  if (geteuid() == 0) {
    // Open the folder and the socket to everyone, as a careless sysop might:
    // the user check on accept still turns "nobody" away, every time, with
    // one line in the log however often it tries.
    chmod(n.dir.path().c_str(), 0755);
    chmod(n.watchDir().c_str(), 0755);
    chmod(UserFolder(n.watchDir()).c_str(), 0755);
    chmod(n.socket(5).c_str(), 0666);
    const std::string visit_socket = n.socket(5);  // root's: named before the child becomes nobody
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      for (int attempt = 0; attempt < 3; ++attempt) {
        const int s = ConnectTo(visit_socket);
        if (s < 0) _exit(3);
        const std::string hello = Encode(Type::Hello, "L");
        send(s, hello.data(), hello.size(), MSG_NOSIGNAL);
        if (!ClosedWithoutAWord(s)) _exit(4);
        close(s);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(Eventually([&] { return Lines(n.log()) == 1; }));
    EXPECT_NE(n.log().find("Watch: node 5: refused a watcher of user 65534 on 12-15-2026 at "), std::string::npos)
        << n.log();
    lines = 1;
  }

  struct Case {
    std::string bytes;
    bool hang_up;
    std::string logged;
  };
  for (const Case& c : std::vector<Case>{
           {"\x16\x03\x01 garbage", false, "sent not a watch message"},
           {std::string("JW\x01K\xff\xff", 6) + std::string(5000, 'k'), false, "sent message of 65535 bytes"},
           {Encode(Type::Hello, "A").substr(0, 5), true, "left in the middle of a message"},
           {"", false, "never said hello"},  // connects and never speaks
       }) {
    SCOPED_TRACE(c.logged);
    const int s = ConnectTo(n.socket(5));
    ASSERT_GE(s, 0);
    send(s, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    if (c.hang_up) shutdown(s, SHUT_WR);
    EXPECT_TRUE(ClosedWithoutAWord(s));
    close(s);
    ++lines;
    ASSERT_TRUE(Eventually([&] { return Lines(n.log()) == lines; })) << n.log();
    EXPECT_NE(n.log().find("Watch: node 5: dropped a watcher that " + c.logged), std::string::npos) << n.log();
  }
  // The caller plays on.
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  ASSERT_NO_FATAL_FAILURE(LeaveFromTheMenu(caller));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(Lines(n.log()), lines);
  EXPECT_FALSE(Exists(n.socket(5)));
}

TEST(WatchVisit, KilledVisitsLeaveStaleSocketsThatAreReplacedAndALiveOneIsNeverTaken) {
  Node n;
  WriteFile(n.dir.path() + "/door32.sys", Door32("Anna Able", 7));
  const std::vector<std::string> env = {"JACKPOTR_WATCH_DIR=" + n.watchDir()};
  {
    Caller killed(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"}, env);
    ASSERT_TRUE(killed.Expect("] to continue..."));
    killed.Signal(SIGKILL);
    killed.Wait();
  }
  ASSERT_TRUE(Exists(n.socket(7)));  // nobody removed it
  EXPECT_TRUE(host::watch::ListNodes(n.watchDir(), 1000).empty());  // jpwatch's list clears it
  EXPECT_FALSE(Exists(n.socket(7)));

  {
    Caller killed(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"}, env);
    ASSERT_TRUE(killed.Expect("] to continue..."));
    killed.Signal(SIGKILL);
    killed.Wait();
  }
  ASSERT_TRUE(Exists(n.socket(7)));
  Caller first(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"}, env);  // replaces the stale one
  ASSERT_TRUE(first.Expect("] to continue..."));

  WriteFile(n.dir.path() + "/door32.sys", Door32("Bert Baker", 7));
  Caller second(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"}, env);
  ASSERT_TRUE(second.Expect("] to continue..."));  // plays, unwatched
  const auto nodes = host::watch::ListNodes(n.watchDir(), 5000);
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_TRUE(nodes[0].status);
  EXPECT_EQ(nodes[0].status->callerName, "Anna Able");
  EXPECT_EQ(Lines(n.log()), 1u);
  EXPECT_NE(n.log().find("Watch: node 7: another visit holds " + n.socket(7) + "; this visit runs unwatched"),
            std::string::npos)
      << n.log();

  second.HangUp();
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(Exists(n.socket(7)));  // the second never had it, so never removed it
  first.HangUp();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_FALSE(Exists(n.socket(7)));
}

TEST(WatchVisit, AFolderThatCannotBeCreatedLeavesTheVisitUnwatchedWithOneLine) {
  Node n;
  WriteFile(n.dir.path() + "/door32.sys", Door32("Jane Doe", 2));
  Caller caller(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"},
                {"JACKPOTR_WATCH_DIR=" + n.dir.path() + "/no/such/folder"});
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  ASSERT_NO_FATAL_FAILURE(LeaveFromTheMenu(caller));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(Lines(n.log()), 1u);
  EXPECT_NE(n.log().find("Watch: node 2: cannot create " + n.dir.path() + "/no/such/folder: No such file or directory; "
                         "this visit runs unwatched on 12-15-2026 at "),
            std::string::npos)
      << n.log();
}

TEST(WatchVisit, ChatAndTimeFromJpwatchWhileOtherKeysNeverReachTheGame) {
  Node n;
  WriteFile(n.dir.path() + "/door32.sys", Door32("Jane Doe", 3));
  Caller caller(n.dir.path(), {"JACKPOTR.CFG", n.dir.path() + "/DOOR32.SYS"}, {"JACKPOTR_WATCH_DIR=" + n.watchDir()});
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  TmuxPane watch(n.dir.path(), "watch");
  watch.Start("TERM=xterm-256color JACKPOTR_WATCH_DIR=" + n.watchDir() + " " + JPWATCH_BIN + " 3; echo EXIT=$?");
  ASSERT_TRUE(watch.Shows("Command ")) << watch.Screen();

  // Letters outside chat are not the sysop's to type: the menu never sees them.
  watch.Keys("e Enter");
  caller.Send("y\r");
  ASSERT_TRUE(caller.Expect("Total Losses")) << caller.received();
  EXPECT_EQ(caller.received().find("to return to "), std::string::npos);

  // Five minutes more: the node's status bar shows it.
  ASSERT_TRUE(watch.Shows("Node:3     60"));
  watch.Keys("Up");
  ASSERT_TRUE(watch.Shows("Node:3     65")) << watch.Screen();

  watch.Keys("F7");
  ASSERT_TRUE(caller.Expect("SysOp CHAT active..."));
  watch.Keys("-l 'Hi Jane'");
  ASSERT_TRUE(caller.Expect("Hi Jane")) << caller.received();
  caller.Send("hello");
  ASSERT_TRUE(watch.Shows("Hi Janehello")) << watch.Screen();
  watch.Keys("Escape");
  ASSERT_TRUE(caller.Expect("SysOp CHAT Deactivated.  Press [ENTER] to continue..."));

  watch.Keys("C-]");  // leaves; the visit goes on
  ASSERT_TRUE(watch.Shows("EXIT=0")) << watch.Screen();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  ASSERT_NO_FATAL_FAILURE(LeaveFromTheMenu(caller));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(Lines(n.log()), 0u) << n.log();
}

TEST(WatchVisit, TheListScrollsWhenMoreNodesAreInPlayThanItHasRows) {
  ScratchDirectory dir;
  ListedVisits visits(dir.path() + "/nodes", 14);
  TmuxPane watch(dir.path(), "watch");
  watch.Start("TERM=xterm-256color JACKPOTR_WATCH_DIR=" + dir.path() + "/nodes " + JPWATCH_BIN);
  ASSERT_TRUE(watch.Shows("(3 more below)")) << watch.Screen();
  EXPECT_NE(watch.Screen().find("Caller 11"), std::string::npos) << watch.Screen();
  EXPECT_NE(watch.Screen().find("Main menu                    ttyS11 CP437"), std::string::npos) << watch.Screen();
  EXPECT_EQ(watch.Screen().find("Caller 12"), std::string::npos) << watch.Screen();

  watch.Keys("Down Down Down Down Down Down Down Down Down Down Down Down Down Down");  // past the last
  ASSERT_TRUE(watch.Shows("(3 more above)")) << watch.Screen();
  EXPECT_NE(watch.Screen().find("Caller 14"), std::string::npos) << watch.Screen();
  EXPECT_EQ(watch.Screen().find("Caller 03"), std::string::npos) << watch.Screen();
  watch.Keys("Up Up Up Up Up Up Up Up Up Up Up Up");
  ASSERT_TRUE(watch.Shows("(1 more above, 2 more below)")) << watch.Screen();
  watch.Keys("Escape");
  EXPECT_TRUE(watch.Ended());
}

// A visit that takes no connection for a while (the sysop's shell, a stopped
// process) has a full backlog: jpwatch lists it as busy once it has been
// silent for longer than a listing may take, and its keys still work;
// attaching says so instead of hanging.
TEST(WatchVisit, ANodeThatTakesNoConnectionIsListedBusyAndJpwatchStaysAtHand) {
  ScratchDirectory dir;
  const std::string nodes = dir.path() + "/nodes";
  ASSERT_EQ(mkdir(nodes.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(UserFolder(nodes).c_str(), 0700), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s/2", UserFolder(nodes).c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);  // never accepts
  std::vector<int> queued;  // fill its backlog, as earlier listings would
  for (;;) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      close(s);
      break;
    }
    queued.push_back(s);
    ASSERT_LT(queued.size(), 100u);
  }
  TmuxPane watch(dir.path(), "watch");
  watch.Start("TERM=xterm-256color JACKPOTR_WATCH_DIR=" + nodes + " " + JPWATCH_BIN);
  ASSERT_TRUE(watch.Shows("    2 (busy)")) << watch.Screen();
  watch.Keys("Enter");
  ASSERT_TRUE(watch.Shows("node 2 is busy: its visit takes no watcher now")) << watch.Screen();
  watch.Keys("q");
  EXPECT_TRUE(watch.Ended()) << watch.Screen();
  for (const int s : queued) close(s);
  close(listener);
}

// A caller on a slow line: the spin takes most of a minute, and a listing
// asked in its middle is answered with the game's facts, not left for after.
TEST(WatchVisit, ANodeInTheMiddleOfAPacedSpinAnswersAListing) {
  SocketNode node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=300"});
  ToFirstBet(caller);
  caller.Send("1000\r");
  ASSERT_TRUE(caller.Expect("\x1b[9;67H"));  // the lever moves
  const std::vector<host::watch::ListedNode> nodes = host::watch::ListNodes(node.dir.path() + "/nodes", 5000);
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_TRUE(nodes[0].status) << "no answer in the middle of the spin";
  EXPECT_EQ(nodes[0].status->where, host::watch::Where::Playing);
  EXPECT_EQ(nodes[0].status->turn, 1);
  EXPECT_FALSE(caller.Expect("Place Your Bet ", 200));  // the spin goes on
  caller.HangUp();
  EXPECT_EQ(caller.Wait(), 0);
}

// A visit refused on a node (its note in the user's folder) is listed with
// the error log's line, for a sysop whose log another node's user keeps.
TEST(WatchVisit, ARefusedVisitIsListedWithItsLine) {
  ScratchDirectory dir;
  const std::string nodes = dir.path() + "/nodes";
  ASSERT_EQ(mkdir(nodes.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(UserFolder(nodes).c_str(), 0700), 0);
  WriteFile(UserFolder(nodes) + "/4.refused",
            "Error: JACKPOTR.SCO cannot be saved: '/opt/door/JACKPOTR.SCO' is read-only on 12-15-2026 at 10:00:00");
  TmuxPane watch(dir.path(), "watch");
  watch.Start("TERM=xterm-256color JACKPOTR_WATCH_DIR=" + nodes + " " + JPWATCH_BIN);
  ASSERT_TRUE(watch.Shows("    4 refused: Error: JACKPOTR.SCO cannot be saved: '/opt/door/JACKPOTR.SCO'")) << watch.Screen();
  watch.Keys("q");
  EXPECT_TRUE(watch.Ended()) << watch.Screen();
}

// A group member's jpwatch lists only that user's visits: with another
// user's visit in play, its empty list says so rather than "no visit".
TEST(WatchVisit, AnotherUsersJpwatchSaysThatItListsOnlyItsOwnVisits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run jpwatch as another user";
  Node n;
  ListedVisits visits(n.watchDir(), 1);
  chmod(n.dir.path().c_str(), 0755);
  chmod(n.watchDir().c_str(), 0755);
  TmuxPane watch(n.dir.path(), "watch");
  watch.Start("setpriv --reuid=65534 --regid=65534 --clear-groups env TERM=xterm-256color JACKPOTR_WATCH_DIR=" +
              n.watchDir() + " " + JPWATCH_BIN);
  ASSERT_TRUE(watch.Shows("No visit of user nobody is running.")) << watch.Screen();
  EXPECT_TRUE(watch.Shows("Visits of other users are not listed; root's jpwatch lists every user's."));
  EXPECT_TRUE(watch.Shows("The visits of user nobody on this system's nodes"));
  EXPECT_TRUE(watch.ShowsNo("No visit is running."));
  watch.Keys("q");
  EXPECT_TRUE(watch.Ended()) << watch.Screen();
}

// Started without a controlling terminal (su BBSUSER -c jpwatch), jpwatch
// gets no hang-up signal when its window closes; it ends all the same.
TEST(WatchVisit, JpwatchWithoutAControllingTerminalEndsWhenItsTerminalGoes) {
  ScratchDirectory dir;
  TmuxPane watch(dir.path(), "watch");
  watch.Start("setsid sh -c " + ShellQuote("echo $$ > jpwatch.pid; TERM=xterm-256color JACKPOTR_WATCH_DIR=" +
                                           dir.path() + "/nodes exec " + std::string(JPWATCH_BIN)));
  ASSERT_TRUE(watch.Shows(NoVisitLine())) << watch.Screen();
  const int pid = std::atoi(ReadFile(dir.path() + "/jpwatch.pid").c_str());
  ASSERT_GT(pid, 0);
  watch.Kill();
  // Gone, or a zombie nobody has reaped yet.
  EXPECT_TRUE(Eventually([&] {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    return kill(pid, 0) != 0 || stat.find(") Z ") != std::string::npos;
  }));
  if (kill(pid, 0) == 0 && ReadFile("/proc/" + std::to_string(pid) + "/stat").find(") Z ") == std::string::npos)
    kill(pid, SIGKILL);  // leave nothing running behind a failed test
}
