// jackpotr --check: the sysop's dry run prints where each value came from and
// every problem with the line the visit would log, exits 0 or 1, and opens no
// line, score file or error log.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

struct Outcome {
  int status;
  std::string out;
};

// The clock runs from 10:00:00 at the real rate; a slow run may be a second on.
std::string AtTen(const std::string& text) {
  return std::regex_replace(text, std::regex(" at 10:00:0[0-9]"), " at 10:00:00");
}

// Runs jackpotr with the environment settings in front, in the directory,
// standard input a terminal-less /dev/null as a sysop's script would give;
// as the user nobody when as_nobody (the test runs as root, whom the
// kernel's access checks let through everywhere).
Outcome RunDoor(const ScratchDirectory& dir, const std::string& env, const std::string& arguments,
            bool as_nobody = false) {
  const std::string command = "cd " + dir.path() +
                              " && env -u JACKPOTR_CHANNEL -u JACKPOTR_COM1 -u JACKPOTR_CHARSET -u JACKPOTR_PACE "
                              "-u BBSDEV_DRP JACKPOTR_CLOCK='2026-12-15 10:00:00' TZ=UTC " +
                              env + " " + JACKPOTR_BIN + " " + arguments + " </dev/null 2>/dev/null";
  Outcome run{-1, ""};
  int out[2];
  if (pipe(out) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (as_nobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = AtTen(run.out);
  return run;
}

Outcome Check(const ScratchDirectory& dir, const std::string& env, const std::string& arguments) {
  return RunDoor(dir, env, arguments);
}

// What is in the directory, with each file's contents and change time.
std::vector<std::string> Snapshot(const std::string& dir) {
  std::vector<std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    seen.push_back(entry.path().string() + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec) + " " +
                   (entry.is_regular_file() ? ReadFile(entry.path().string()) : ""));
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

void ExpectLine(const std::string& out, const std::string& line) {
  EXPECT_NE(out.find(line + "\n"), std::string::npos) << "no line '" << line << "' in:\n" << out;
}

const std::string kBbsDev =
    "1.0\r\nsocket\r\n3\r\njane doe\r\nuser-key-1\r\n80\r\n24\r\nY\r\nN\r\n\r\n\r\nUTF-8\r\nen\r\n"
    "ENiGMA 1/2 0.3.0\r\nTest BBS\r\nSysop\r\n100\r\n4\r\nN\r\n";

}  // namespace

TEST(Check, ADoor32VisitWouldStart) {
  SocketNode node;  // configuration, score file, DOOR32.SYS on descriptor 3
  const auto before = Snapshot(node.dir.path());
  const Outcome run = Check(node.dir, "", "--check JACKPOTR.CFG " + node.dir.path() + "/DOOR32.SYS");
  EXPECT_EQ(run.status, 0) << run.out;
  ExpectLine(run.out, "configuration: JACKPOTR.CFG  (the command line)");
  ExpectLine(run.out, "caller:       'Tester'  (DOOR32.SYS line 7)");
  ExpectLine(run.out, "board:        'Test BBS'  (the configuration)");
  ExpectLine(run.out, "time left:    546 minutes  (DOOR32.SYS line 9)");
  ExpectLine(run.out, "node:         1  (DOOR32.SYS line 11)");
  ExpectLine(run.out, "graphics:     COLOR (ANSI colour)  (DOOR32.SYS line 10)");
  ExpectLine(run.out, "page length:  23  (DOOR32.SYS gives none: 23)");
  ExpectLine(run.out, "line:         socket:3 when the BBS hands the door that socket, else stdio  (DOOR32.SYS lines 1-2)");
  ExpectLine(run.out, "charset:      asked of the caller's terminal before the first screen  "
                      "(the default for a socket or standard input)");
  ExpectLine(run.out, "pacing:       9600 bps  (the default)");
  ExpectLine(run.out, "result:       a visit would start");
  EXPECT_EQ(run.out.find("PROBLEM"), std::string::npos);
  EXPECT_EQ(Snapshot(node.dir.path()), before);  // no error log, no watch socket, the score file untouched
}

// What the BBS wrote of its caller reaches the sysop's terminal: no byte of
// it may act there (clear the screen, retitle the window, ring).
TEST(Check, NoControlByteFromADropFileReachesTheSysopsTerminal) {
  SocketNode node;
  const std::string drop = node.dir.path() + "/door32.sys";
  std::string text = ReadFile(drop);
  text.replace(text.find("tester"), 6, "te\x1b[2J\x1b]0;owned\x07ster");
  WriteFile(drop, text);
  // The caller's name, and a problem's text naming a path the BBS gave.
  for (const std::string& path : {drop, node.dir.path() + "/\x1b[2J\x07/DOOR32.SYS"}) {
    const Outcome run = Check(node.dir, "", "--check JACKPOTR.CFG " + path);
    for (const char c : run.out)
      EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "byte " << int{c} << " in: " << run.out;
    EXPECT_NE(run.out.find(path == drop ? "caller:" : "PROBLEM:"), std::string::npos) << run.out;
  }
}

TEST(Check, BbsDevThroughTheEnvironment) {
  SocketNode node;
  WriteFile(node.dir.path() + "/BBSDEV.DRP", kBbsDev);
  const auto before = Snapshot(node.dir.path());
  const std::string drop = node.dir.path() + "/BBSDEV.DRP";
  const Outcome run = Check(node.dir, "BBSDEV_DRP=" + drop, "--check JACKPOTR.CFG");
  EXPECT_EQ(run.status, 0) << run.out;
  ExpectLine(run.out, "drop file:    " + drop + "  (BBSDEV_DRP, the command line naming none)");
  ExpectLine(run.out, "caller:       'Jane Doe'  (BBSDEV.DRP line 4)");
  ExpectLine(run.out, "time left:    9999 minutes  (BBSDEV.DRP line 11 is empty: no limit but the game's own)");
  ExpectLine(run.out, "node:         4  (BBSDEV.DRP line 18)");
  ExpectLine(run.out, "page length:  24  (BBSDEV.DRP line 7)");
  ExpectLine(run.out, "local screen: off  (BBSDEV.DRP line 19)");
  ExpectLine(run.out, "line:         socket:3  (BBSDEV.DRP lines 2-3: socket 3)");
  ExpectLine(run.out, "charset:      UTF-8  (BBSDEV.DRP line 12)");
  EXPECT_EQ(Snapshot(node.dir.path()), before);

  // A drop file on the command line wins; the sysop's settings win over the file's.
  const Outcome named = Check(node.dir, "BBSDEV_DRP=" + drop + " JACKPOTR_COM1=/dev/ttyUSB0 JACKPOTR_CHARSET=cp437",
                              "--check JACKPOTR.CFG " + node.dir.path() + "/DOOR32.SYS");
  EXPECT_EQ(named.status, 0) << named.out;
  ExpectLine(named.out, "caller:       'Tester'  (DOOR32.SYS line 7)");
  ExpectLine(named.out, "line:         /dev/ttyUSB0  (JACKPOTR_COM1, for COM1)");
  ExpectLine(named.out, "charset:      CP437  (JACKPOTR_CHARSET)");
  ExpectLine(named.out, "pacing:       none: the modem paces a serial line");
  const Outcome channel = Check(node.dir, "BBSDEV_DRP=" + drop + " JACKPOTR_CHANNEL=stdio JACKPOTR_PACE=off "
                                "JACKPOTR_CHARSET=latin1", "--check JACKPOTR.CFG");
  EXPECT_EQ(channel.status, 0) << channel.out;
  ExpectLine(channel.out, "line:         stdio  (JACKPOTR_CHANNEL)");
  ExpectLine(channel.out, "charset:      UTF-8  (BBSDEV.DRP line 12)");
  ExpectLine(channel.out, "pacing:       off  (JACKPOTR_PACE)");
  ExpectLine(channel.out, "note:         JACKPOTR_CHARSET='latin1' is not cp437, utf8 or auto; using utf8 "
                          "(logged at every visit)");
  // The sysop's socket as written, and paced as a socket is: no modem on it.
  const Outcome written = Check(node.dir, "BBSDEV_DRP=" + drop + " JACKPOTR_CHANNEL=socket:03", "--check JACKPOTR.CFG");
  EXPECT_EQ(written.status, 0) << written.out;
  ExpectLine(written.out, "line:         socket:03  (JACKPOTR_CHANNEL)");
  ExpectLine(written.out, "pacing:       9600 bps  (the default)");
}

// A line the BBS hands only to the door it starts is not there for a check
// run from a shell: the result says the visit settles it. A descriptor of
// the right kind is taken as the line; one of another kind is named.
TEST(Check, AnInheritedLineIsSettledByTheVisit) {
  SocketNode node;
  const std::string drop = node.dir.path() + "/BBSDEV.DRP";
  std::string bbsdev = kBbsDev;
  bbsdev.replace(bbsdev.find("socket\r\n3\r\n"), 11, "socket\r\n9\r\n");
  WriteFile(drop, bbsdev);
  struct Case {
    std::string redirect;
    std::vector<std::string> lines;
  };
  const std::string settled = "note:         the visit checks it when the BBS starts the door; if it is not a socket "
                              "there, the visit stops with \"Error: Problem opening com port\" and a line naming it";
  const std::string unsettled = "result:       a visit would start if the BBS hands the door a socket as socket:9";
  for (const Case& c : {
           Case{"9<&-", {"note:         socket:9 is not open in this check: the BBS hands it only to the door it starts",
                         settled, unsettled}},
           Case{"9<" + drop, {"note:         socket:9 is open in this check but is a file, not a socket: the check's "
                              "own, unless the BBS started this check as its door",
                              settled, unsettled}},
       }) {
    const Outcome run = Check(node.dir, "BBSDEV_DRP=" + drop, "--check JACKPOTR.CFG " + c.redirect);
    EXPECT_EQ(run.status, 0) << run.out;
    for (const std::string& line : c.lines) ExpectLine(run.out, line);
  }
}

// Every problem, each with the line the visit would have logged; exit 1.
TEST(Check, EveryProblemWithItsLogLine) {
  ScratchDirectory dir;
  std::string bad = kBbsDev;
  bad.replace(bad.find("\r\nY\r\nN\r\n"), 8, "\r\nyes\r\nN\r\n");
  WriteFile(dir.path() + "/BBSDEV.DRP", bad);
  const auto before = Snapshot(dir.path());
  const Outcome run = Check(dir, "BBSDEV_DRP=" + dir.path() + "/BBSDEV.DRP", "--check jackpotr.cfg");
  EXPECT_EQ(run.status, 1) << run.out;
  ExpectLine(run.out, "PROBLEM:      Error: Configuration file 'jackpotr.cfg' not found on 12-15-2026 at 10:00:00");
  ExpectLine(run.out, "PROBLEM:      Error: BBS Info file '" + dir.path() +
                          "/BBSDEV.DRP' line 8: 'yes' is not Y or N on 12-15-2026 at 10:00:00");
  ExpectLine(run.out, "PROBLEM:      Error: JACKPOTR.SCO file not found on 12-15-2026 at 10:00:00");
  ExpectLine(run.out, "result:       no visit would start (3 problems)");
  EXPECT_EQ(Snapshot(dir.path()), before);

  WriteConfiguration(dir.path(), "Test BBS");
  WriteFirstScoreFile(dir.path());
  struct Case {
    const char* file;
    std::string bytes;
    std::string expected;
    int status;
  };
  for (const Case& c : {
           Case{"SFDOORS.DAT", "\r\nJANE DOE\r\n\r\n\r\n14400\r\n0\r\n60\r\n",
                "PROBLEM:      Error: Problem opening com port 'COM0' on 12-15-2026 at 10:00:00", 1},
           Case{"DOOR.SYS", "COM0:\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJANE DOE\r\n",
                "line:         none: a local visit  (DOOR.SYS line 1)", 0},
           Case{"DOOR.SYS", "COM1:\r\n19200\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJANE DOE\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n32767\r\n",
                "note:         a visit is granted 9999 minutes at most", 0},
           Case{"DOOR.SYS", "COM2:\r\n19200\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJANE DOE\r\n",
                "line:         stdio when the BBS runs the door on a socket, pipe or pseudo-terminal, else /dev/ttyS1  "
                "(the default for COM2 (DOOR.SYS line 1))", 0},
           Case{"DOOR32.SYS", "2\r\n3\r\n38400\r\nWWIV 5.9\r\n1\r\nJane Doe\r\njane\r\n100\r\n1966020\r\n1\r\n1\r\n",
                "note:         a visit is granted 9999 minutes at most", 0},
           // From a shell the socket is not there: WWIV's file alone cannot tell its two modes apart.
           Case{"DOOR32.SYS", "2\r\n3\r\n38400\r\nWWIV 5.9\r\n1\r\nJane Doe\r\njane\r\n100\r\n60\r\n1\r\n1\r\n",
                "note:         WWIV writes its socket on line 2 in its STDIO Exec Mode too, where the caller is on "
                "standard input and output: there set JACKPOTR_CHANNEL=stdio, or run the door in the BBS's socket "
                "mode (DOOR32 (Socket)), or the two split the caller's keys", 0},
           Case{"PCBOARD.SYS", std::string(3, 'x'),
                "PROBLEM:      Error: BBS Info file '" + dir.path() + "/PCBOARD.SYS' gives no caller name on 12-15-2026 at 10:00:00", 1},
           Case{"NODE1.TXT", "x", "PROBLEM:      Error: Invalid BBS Info file, " + dir.path() +
                                      "/NODE1.TXT, specified on 12-15-2026 at 10:00:00", 1},
       }) {
    SCOPED_TRACE(c.expected);
    WriteFile(dir.path() + "/" + c.file, c.bytes);
    const auto files = Snapshot(dir.path());
    const Outcome one = Check(dir, "", "--check JACKPOTR.CFG " + dir.path() + "/" + c.file);
    EXPECT_EQ(one.status, c.status) << one.out;
    ExpectLine(one.out, c.expected);
    EXPECT_EQ(Snapshot(dir.path()), files);
    std::filesystem::remove(dir.path() + "/" + c.file);
  }
  // A score file no save could replace stops the visit before the caller plays.
  WriteFile(dir.path() + "/DOOR.SYS", "COM0:\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJANE DOE\r\n");
  chmod((dir.path() + "/JACKPOTR.SCO").c_str(), 0444);
  const Outcome read_only = Check(dir, "", "--check JACKPOTR.CFG " + dir.path() + "/DOOR.SYS");
  EXPECT_EQ(read_only.status, 1) << read_only.out;
  EXPECT_NE(read_only.out.find("\nPROBLEM:      Error: JACKPOTR.SCO cannot be saved: "), std::string::npos) << read_only.out;
  chmod((dir.path() + "/JACKPOTR.SCO").c_str(), 0644);
  // So does a lock file the nodes would refuse (a link), told without touching it.
  ASSERT_EQ(symlink("JACKPOTR.SCO", (dir.path() + "/JACKPOTR.LCK").c_str()), 0);
  const auto linked_files = Snapshot(dir.path());
  const Outcome linked = Check(dir, "", "--check JACKPOTR.CFG " + dir.path() + "/DOOR.SYS");
  EXPECT_EQ(linked.status, 1) << linked.out;
  EXPECT_NE(linked.out.find("\nPROBLEM:      Error: JACKPOTR.SCO cannot be saved: the lock file "), std::string::npos)
      << linked.out;
  EXPECT_NE(linked.out.find("JACKPOTR.LCK is a symbolic link on 12-15-2026 at 10:00:00"), std::string::npos) << linked.out;
  EXPECT_EQ(Snapshot(dir.path()), linked_files);
  std::filesystem::remove(dir.path() + "/JACKPOTR.LCK");

  const Outcome bare = Check(dir, "", "--check");
  EXPECT_EQ(bare.status, 1);
  ExpectLine(bare.out, "PROBLEM:      no configuration file named: jackpotr --check CONFIG [DROPFILE]");
}

// Set-ups a visit fails on although it starts: each named as the visit would
// fail, with the line it would log, checked against the visit's own log
// where the visit fails before the caller plays.
TEST(Check, WhatTheVisitWouldFailOn) {
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "Test BBS", "NOWHERE/JP.ANS", "JP.ASC");
  WriteFirstScoreFile(dir.path());
  WriteFile(dir.path() + "/DOOR.SYS", "COM0:\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nJANE DOE\r\n");
  const std::string door_sys = "JACKPOTR.CFG " + dir.path() + "/DOOR.SYS";
  const Outcome bulletin = Check(dir, "", "--check " + door_sys);
  EXPECT_EQ(bulletin.status, 1) << bulletin.out;
  ExpectLine(bulletin.out, "PROBLEM:      the ANSI bulletin cannot be written: the directory '" + dir.path() +
                               "/NOWHERE' cannot take a new file (No such file or directory); the visit logs: "
                               "Error: 'Path Not Found' writing bulletins to 'NOWHERE/JP.ANS' on 12-15-2026 at 10:00:00");
  WriteConfiguration(dir.path(), "Test BBS", "JP.ANS", "JP.ASC");
  EXPECT_EQ(Check(dir, "", "--check " + door_sys).status, 0);

  // The score file as the program's user finds it: root passes every access
  // check, so as root the door runs as nobody, whose folder this is.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((dir.path() + "/JACKPOTR.SCO").c_str(), 65534, 65534), 0);
  }
  const std::string score_file = "'" + dir.path() + "/JACKPOTR.SCO'";
  struct Case {
    mode_t mode;
    std::string problem;
  };
  for (const Case& c : {
           // Written at the save, but never read: the load fails with error 75.
           Case{0200, score_file + " cannot be read (Permission denied); the visit logs: "
                                   "Jackpotter! ERROR 75 at line 100 on 12-15-2026 at 10:00:00"},
           // Neither: not "read-only", which says it could be read.
           Case{0000, "Error: JACKPOTR.SCO cannot be saved: " + score_file +
                          " cannot be read or written (Permission denied) on 12-15-2026 at 10:00:00"},
       }) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod((dir.path() + "/JACKPOTR.SCO").c_str(), c.mode), 0);
    const Outcome run = RunDoor(dir, "", "--check " + door_sys, root);
    EXPECT_EQ(run.status, 1) << run.out;
    ExpectLine(run.out, "PROBLEM:      " + c.problem);
    // The visit itself logs the line the dry run said it would.
    std::filesystem::remove(dir.path() + "/JackPotr.ERR");
    EXPECT_EQ(RunDoor(dir, "", door_sys, root).status, 0);
    const std::string logged = c.problem.substr(c.problem.find("Error: ") == 0 ? 0 : c.problem.find("Jackpotter!"));
    EXPECT_EQ(AtTen(ReadFile(dir.path() + "/JackPotr.ERR")), logged + "\r\n");
  }
}

// A BBS that relays the caller through standard input and output (a
// pseudo-terminal) and leaves the socket of DOOR32.SYS line 2 open in the
// door too: the game would take the socket, and the two split the caller's keys.
TEST(Check, ASocketLeftOpenBesideARelayedCaller) {
  SocketNode node;
  const std::vector<std::string> args = {"--check", "JACKPOTR.CFG", node.dir.path() + "/DOOR32.SYS"};
  const std::string trap = "PROBLEM:      the BBS runs the door on standard input and output and leaves socket:3 "
                           "(DOOR32.SYS line 2) open as well: the game would take the socket while the BBS relays "
                           "the caller through standard input, and the two would split the caller's keys; set "
                           "JACKPOTR_CHANNEL=stdio, or run the door in the BBS's socket mode";
  {
    Caller relayed(node.dir.path(), args, {}, Caller::Line::PtyBesideSocket);
    EXPECT_TRUE(relayed.Expect(trap)) << relayed.received();
    EXPECT_TRUE(relayed.Expect("result:       no visit would start (1 problem)")) << relayed.received();
    EXPECT_EQ(relayed.Wait(), 1);
  }
  // The sysop's setting is the way out.
  Caller set(node.dir.path(), args, {"JACKPOTR_CHANNEL=stdio"}, Caller::Line::PtyBesideSocket);
  EXPECT_TRUE(set.Expect("line:         stdio  (JACKPOTR_CHANNEL)")) << set.received();
  EXPECT_TRUE(set.Expect("result:       a visit would start")) << set.received();
  EXPECT_EQ(set.Wait(), 0);
  // The socket alone, standard input no terminal: the BBS's socket mode.
  Caller socket(node.dir.path(), args, {}, Caller::Line::Socket);
  EXPECT_EQ(socket.Wait(), 0);
}

// A BBSDEV.DRP on the command line is read by its name, relative and in any
// letter case, with everything it gives: the board's name where the
// configuration has none, and a charset the game does not speak as a note.
TEST(Check, BbsDevNamedOnTheCommandLine) {
  ScratchDirectory dir;
  WriteConfiguration(dir.path(), "");
  WriteFirstScoreFile(dir.path());
  std::string bbsdev = kBbsDev;
  bbsdev.replace(bbsdev.find("UTF-8"), 5, "windows-1252");
  WriteFile(dir.path() + "/BBSDEV.DRP", bbsdev);
  const Outcome run = Check(dir, "", "--check jackpotr.cfg bbsdev.drp");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* line : {"drop file:    bbsdev.drp  (the command line, read as BBSDEV.DRP)",
                           "caller:       'Jane Doe'  (BBSDEV.DRP line 4)",
                           "board:        'Test BBS'  (BBSDEV.DRP line 15, the configuration's being blank)",
                           "charset:      CP437  (BBSDEV.DRP line 12)",
                           "note:         Note: BBS Info file 'bbsdev.drp' line 12: encoding 'windows-1252' is "
                           "neither CP437 nor UTF-8; the caller is served CP437 (logged at every visit)"})
    ExpectLine(run.out, line);
}

// The configuration is read as a drop file is: a FIFO is refused at once, a
// device or another user's link too, and nothing behind them is shown (a
// dry run as root through a group member's link showed a root-only file).
TEST(Check, AConfigurationThatIsNoRegularFileIsRefusedAndNothingOfItShown) {
  struct Case {
    const char* what;
    bool needs_root;
    std::function<void(const std::string&)> make;  // at the configuration's name
    const char* told;
  };
  const std::vector<Case> cases = {
      {"a FIFO", false, [](const std::string& cfg) { ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0); }, "a FIFO"},
      {"a link to /dev/zero", false, [](const std::string& cfg) { std::filesystem::create_symlink("/dev/zero", cfg); },
       "a link to a device"},
      {"another user's link to root's file", true,
       [](const std::string& cfg) {
         const std::string secret = std::filesystem::path(cfg).parent_path() / "root only";
         std::filesystem::create_directory(secret);
         WriteConfiguration(secret, "TOPSECRET BOARD");
         ASSERT_EQ(chmod((secret + "/JACKPOTR.CFG").c_str(), 0600), 0);
         std::filesystem::create_symlink(secret + "/JACKPOTR.CFG", cfg);
         ASSERT_EQ(lchown(cfg.c_str(), 65534, 65534), 0);
       },
       "a symbolic link of user 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) {
      std::cout << "skipped \"" << c.what << "\": needs root to give a link to another user (nobody)\n";
      continue;
    }
    ScratchDirectory dir;
    WriteFirstScoreFile(dir.path());
    c.make(dir.path() + "/JACKPOTR.CFG");
    const Outcome run = Check(dir, "", "--check JACKPOTR.CFG");
    EXPECT_EQ(run.status, 1) << run.out;
    ExpectLine(run.out, std::string("PROBLEM:      Error: Configuration file 'JACKPOTR.CFG' is not a regular file (") +
                            c.told + ") on 12-15-2026 at 10:00:00");
    EXPECT_EQ(run.out.find("TOPSECRET"), std::string::npos) << run.out;
  }
}
