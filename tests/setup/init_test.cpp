// jpsetup --init: a new door directory the nodes of a BBS share, made by the
// real program as a sysop runs it, and played in by the real door.
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/records.h"
#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ShellQuote;
using testing_support::WriteFile;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// jpsetup with these words (already quoted), under a umask that would keep
// the group out, without a terminal; env (NAME=value ...) goes in front.
Outcome Jpsetup(const std::string& words, const std::string& env = "") {
  const std::string command =
      "umask 077; " + env + " " + ShellQuote(JPSETUP_BIN) + " " + words + " </dev/null >out.txt 2>err.txt";
  Outcome run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile("out.txt");
  run.err = ReadFile("err.txt");
  return run;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string OwnUserName() {
  const struct passwd* p = getpwuid(geteuid());
  return p ? p->pw_name : std::to_string(geteuid());
}

std::string OwnGroupName() {
  const struct group* g = getgrgid(getgid());
  return g ? g->gr_name : "";
}

const std::string kInitialScores = "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n";

}  // namespace

TEST(JpsetupInit, MakesADoorDirectoryTheNodesShareAndTheDoorPlaysIn) {
  testing_support::ScratchDirectory scratch;
  const std::string group = OwnGroupName();
  ASSERT_FALSE(group.empty());
  const std::string door = scratch.path() + "/bbs/doors/jackpotr";  // the parents are made too
  fs::create_directory("srv");
  const std::string ascii = scratch.path() + "/srv/bull/BULL.BBS";  // a bulletin folder to be made
  const Outcome run = Jpsetup("--init " + ShellQuote(door) + " --group " + ShellQuote(group) +
                          " --bbs \"Sysop's Haven\" --ansi ../BULL.ANS --ascii " + ShellQuote(ascii));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "jpsetup: made the door directory " + door +
                         ": JACKPOTR.CFG, JACKPOTR.SCO, JACKPOTR.HOF, JACKPOTR.LCK, run-jackpotr.sh and links to "
                         "jackpotr, jpsetup, jpwatch, jpscores, jpleague\n"
                         "jpsetup: made the bulletin folder " + scratch.path() + "/srv/bull\n");
  const struct stat bulletins = StatOf(scratch.path() + "/srv/bull");
  EXPECT_EQ(bulletins.st_mode & 07777, 02775u);  // the nodes' users write there, the BBS reads
  EXPECT_EQ(bulletins.st_gid, getgid());
  EXPECT_EQ(run.err, "");

  const struct stat dir = StatOf(door);
  EXPECT_EQ(dir.st_mode & 07777, 02770u);  // set-group-ID: new files take the group
  EXPECT_EQ(dir.st_gid, getgid());
  for (const char* name : {"JACKPOTR.CFG", "JACKPOTR.SCO", "JACKPOTR.HOF"})
    EXPECT_EQ(StatOf(door + "/" + name).st_mode & 07777, 0660u) << name;
  EXPECT_EQ(StatOf(door + "/run-jackpotr.sh").st_mode & 07777, 0750u);

  const ConfigRecord record = ParseConfigRecord(ReadFile(door + "/JACKPOTR.CFG"));
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.CFG").size(), kConfigRecordBytes);
  EXPECT_EQ(record.version, kConfigVersion);
  EXPECT_EQ(TrimConfigText(record.bbsName), "Sysop's Haven");
  EXPECT_EQ(TrimConfigText(record.ansiBulletinPath), "../BULL.ANS");
  EXPECT_EQ(TrimConfigText(record.asciiBulletinPath), ascii);
  EXPECT_EQ(record.com3Base, kDefaultCom3Base);
  EXPECT_EQ(record.com4Irq, kDefaultCom4Irq);
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.SCO"), kInitialScores);
  // One start script: the example door directory's.
  EXPECT_EQ(ReadFile(door + "/run-jackpotr.sh"),
            ReadFile(std::string(FIXTURES_DIR) + "/../../docs/examples/door/run-jackpotr.sh"));
  EXPECT_EQ(fs::read_symlink(door + "/jackpotr"), fs::path(JACKPOTR_BIN));

  // The door reads the configuration through the script: it gets as far as
  // the drop file, which is not there.
  ASSERT_EQ(std::system((ShellQuote(door + "/run-jackpotr.sh") + " /no/such/DOOR32.SYS").c_str()), 0);
  EXPECT_EQ(ReadFile(door + "/JackPotr.ERR").rfind("Error: BBS Info file '/no/such/DOOR32.SYS' not found on ", 0), 0u)
      << ReadFile(door + "/JackPotr.ERR");
  EXPECT_EQ(StatOf(door + "/JackPotr.ERR").st_gid, getgid());
}

TEST(JpsetupInit, RefusesWhatItWouldSpoilAndSaysWhy) {
  testing_support::ScratchDirectory scratch;
  fs::create_directory("used");
  WriteFile("used/JACKPOTR.SCO", "the week's players");
  fs::create_directory("empty");
  fs::create_directory("target");
  fs::create_directory_symlink("target", "link");
  WriteFile("plain", "a file");
  const std::string long_path = "/" + std::string(40, 'b');
  struct Case {
    std::string words;
    int status;
    std::string err;  // what the message starts with
    bool made;        // the directory exists afterwards
  };
  for (const Case& c : {
           Case{"--init used --bbs X", 1, "jpsetup: " + scratch.path() + "/used is not empty", true},
           Case{"--init plain --bbs X", 1, "jpsetup: " + scratch.path() + "/plain exists and is not a directory", true},
           Case{"--init new --bbs X --ansi " + long_path, 1,
                "jpsetup: The ANSI bulletin path '" + long_path + "' is 41 characters long; it holds 40", false},
           Case{"--init new --bbs " + std::string(41, 'N'), 1,
                "jpsetup: The BBS name '" + std::string(41, 'N') + "' is 41 characters long; it holds 40\n", false},
           Case{"--init new --group no-such-group-here --bbs X", 1,
                "jpsetup: no group named 'no-such-group-here' in /etc/group", false},
           // The start of another group's name is no group's name.
           Case{"--init new --group roo --bbs X", 1, "jpsetup: no group named 'roo' in /etc/group", false},
           Case{"--init new --bbs X --ascii /nowhere-at-all/bull/B.BBS", 1,
                "jpsetup: the bulletin path '/nowhere-at-all/bull/B.BBS' lies in /nowhere-at-all/bull, and neither "
                "it nor /nowhere-at-all exists",
                false},
           Case{"--init new --bbs X --ansi ../plain/B.ANS", 1,
                "jpsetup: the bulletin path '../plain/B.ANS' leads through " + scratch.path() +
                    "/plain, which is not a directory",
                false},
           // A link to a folder: whoever controls the link or its target controls the door.
           Case{"--init link --bbs X", 1, "jpsetup: " + scratch.path() + "/link is a symbolic link", true},
           Case{"--init link/ --bbs X", 1, "jpsetup: " + scratch.path() + "/link is a symbolic link", true},
           // Exactly as long as the fields hold: taken.
           Case{"--init new --bbs " + std::string(40, 'N') + " --ansi /" + std::string(39, 'b'), 0, "", true},
           Case{"--init new --ansi BULL.ANS", 2, "usage: jpsetup --init DIR", false},
           Case{"--init", 2, "usage: jpsetup --init DIR", false},
           Case{"--init new --bbs", 2, "usage: jpsetup --init DIR", false},
           Case{"--init empty --bbs X", 0, "", true},  // an empty directory will do
       }) {
    SCOPED_TRACE(c.words);
    const Outcome run = Jpsetup(c.words);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(fs::exists("new"), c.made && c.words.find(" new ") != std::string::npos);
    fs::remove_all("new");
  }
  EXPECT_EQ(ReadFile("used/JACKPOTR.SCO"), "the week's players");
  EXPECT_EQ(std::distance(fs::directory_iterator("used"), fs::directory_iterator()), 1);
  EXPECT_EQ(ReadFile("plain"), "a file");
  EXPECT_TRUE(fs::exists("empty/JACKPOTR.CFG"));
  EXPECT_TRUE(fs::is_empty("target"));
}

// The manual's own example: a bulletin folder beside the door folder, made
// with it when the BBS has none there yet.
TEST(JpsetupInit, MakesTheBulletinFolderBesideANewDoorFolder) {
  testing_support::ScratchDirectory scratch;
  const Outcome run = Jpsetup("--init doors/jackpotr --bbs X --ansi ../bulletins/JACKPOT.ANS");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1),
            "jpsetup: made the bulletin folder " + scratch.path() + "/doors/bulletins\n");
  EXPECT_TRUE(fs::is_directory("doors/bulletins"));
  EXPECT_TRUE(fs::is_empty("doors/bulletins"));
}

// A folder another user made beforehand (empty, so that it looks like the
// sysop's own) stays theirs to change: jpsetup refuses it and says whose it is.
TEST(JpsetupInit, RefusesAnotherUsersDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user (nobody)";
  testing_support::ScratchDirectory scratch;
  fs::create_directory("theirs");
  ASSERT_EQ(chown("theirs", 65534, 65534), 0);
  const Outcome run = Jpsetup("--init theirs --bbs X");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("jpsetup: " + scratch.path() + "/theirs belongs to the user nobody, not to root who runs "
                          "jpsetup: its owner could later swap the start script or the programs the BBS runs",
                          0),
            0u)
      << run.err;
  EXPECT_TRUE(fs::is_empty("theirs"));
}

// A group the user is not in (in this session): the refusal says that is why.
TEST(JpsetupInit, AGroupTheUserIsNotInIsNamedAsTheCause) {
  const bool root = geteuid() == 0;
  std::vector<gid_t> groups(64);
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  if (!root && (getegid() == 0 || std::find(groups.begin(), groups.begin() + std::max(count, 0), 0u) !=
                                      groups.begin() + std::max(count, 0)))
    GTEST_SKIP() << "this user is in the group root, the one group every system has";
  // Root may give anything to any group: the refusal is shown as nobody.
  if (root && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
  testing_support::ScratchDirectory scratch;
  ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
  const Outcome run = Jpsetup("--init door --group root --bbs X",
                              root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "jpsetup: cannot give " + scratch.path() + "/door to the group 'root' (Operation not permitted): "
                         "the user " + (root ? std::string("nobody") : OwnUserName()) +
                         " is not in that group in this session (join it, then log in again)\n");
  EXPECT_FALSE(fs::exists("door"));
}

// Without answers on the command line the form asks them, in the new directory.
TEST(JpsetupInit, WithoutAnswersTheFormAsksThem) {
  if (!testing_support::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::ScratchDirectory scratch;
  testing_support::TmuxPane pane(scratch.path(), "init");
  pane.Start("LC_ALL=C.UTF-8 " + ShellQuote(JPSETUP_BIN) + " --init door");
  ASSERT_TRUE(pane.Shows("JackpotteR! Setup Utility"));
  pane.Type("Form Haven");
  pane.Keys("Escape");
  ASSERT_TRUE(pane.Shows("Save Configuration File (Y/N)?"));
  pane.Keys("y");
  ASSERT_TRUE(pane.Ended());
  EXPECT_EQ(pane.ExitCode(), 0);
  ASSERT_TRUE(pane.Shows("jpsetup: made the door directory " + scratch.path() + "/door"));
  const std::string door = scratch.path() + "/door";
  EXPECT_EQ(TrimConfigText(ParseConfigRecord(ReadFile(door + "/JACKPOTR.CFG")).bbsName), "Form Haven");
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.SCO"), kInitialScores);
  EXPECT_EQ(StatOf(door).st_mode & 07777, 02770u);
  EXPECT_EQ(StatOf(door + "/JACKPOTR.CFG").st_mode & 07777, 0660u);
}

// The example drop file of the package plays a caller's visit from a
// terminal through the start script, as the install guide shows, before any
// BBS is set up; the visit counts like any other.
TEST(JpsetupInit, TheExampleDropFilePlaysACallersVisitFromATerminal) {
  if (!testing_support::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::ScratchDirectory scratch;
  const std::string door = scratch.path() + "/door";
  ASSERT_EQ(Jpsetup("--init door --bbs \"Example BBS\"").status, 0);
  fs::copy_file(std::string(FIXTURES_DIR) + "/../../docs/examples/door/door32.sys", scratch.path() + "/door32.sys");
  testing_support::TmuxPane pane(scratch.path(), "visit");
  pane.Start("JACKPOTR_CLOCK='2026-12-15 10:00:00' JACKPOTR_PACE=off " + ShellQuote(door + "/run-jackpotr.sh") +
             " " + ShellQuote(scratch.path() + "/door32.sys"));
  ASSERT_TRUE(pane.Shows("] to continue...")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Command ")) << pane.Screen();
  pane.Keys("p Enter");
  ASSERT_TRUE(pane.Shows("The House will stake you")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Place Your Bet ")) << pane.Screen();
  pane.Type("0");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("] to continue...")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Game Scoreboard")) << pane.Screen();
  pane.Keys("n Enter");
  ASSERT_TRUE(pane.Ended()) << pane.Screen();
  EXPECT_EQ(pane.ExitCode(), 0);
  // The alias of line 7, on the live score file, on the day of the visit.
  EXPECT_NE(ReadFile(door + "/JACKPOTR.SCO").find("\"Tester\",\"12-15-2026\","), std::string::npos)
      << ReadFile(door + "/JACKPOTR.SCO");
  EXPECT_FALSE(fs::exists(door + "/JackPotr.ERR")) << ReadFile(door + "/JackPotr.ERR");
}

// jpsetup --new-season as the sysop runs it: what it did, where, and its
// exit status; the hall of fame stays as it was.
TEST(JpsetupNewSeason, TheProgramSaysWhatItDidWithItsExitStatus) {
  testing_support::ScratchDirectory scratch;
  const std::string scores = "728000\r\n250000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"\",0\r\n\"\",\"\",0\r\n";
  const std::string fame = "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,3\r\n";
  WriteFile("JACKPOTR.SCO", scores);
  WriteFile("JACKPOTR.HOF", fame);
  // The archive is named by the settable clock's date, as the door's saves are dated.
  const std::string clock = "JACKPOTR_CLOCK='1995-03-22 10:00:00'";
  const Outcome run = Jpsetup("--new-season", clock);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string archive = "JACKPOTR-19950322.SCO";
  EXPECT_EQ(run.out, "jpsetup: new season: " + scratch.path() + "/JACKPOTR.SCO archived as " + scratch.path() + "/" +
                         archive + "; a fresh " + scratch.path() + "/JACKPOTR.SCO begins the season; the hall of fame " +
                         scratch.path() + "/JACKPOTR.HOF kept\n");
  EXPECT_EQ(ReadFile(archive), scores);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kInitialScores);
  EXPECT_EQ(ReadFile("JACKPOTR.HOF"), fame);

  EXPECT_EQ(Jpsetup("--new-season now").status, 2);

  // Where there is neither score file nor configuration, no board is reset:
  // it refuses in one line and makes nothing.
  fs::create_directory("home");
  fs::current_path("home");
  const Outcome elsewhere = Jpsetup("--new-season", clock);
  fs::current_path("..");
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_EQ(elsewhere.out, "");
  EXPECT_EQ(elsewhere.err, "jpsetup: no new season: " + scratch.path() +
                               "/home holds neither JACKPOTR.SCO nor JACKPOTR.CFG; run it in the door's directory\n");
  EXPECT_EQ(testing_support::FileNames("home"), (std::vector<std::string>{"err.txt", "out.txt"}));
  // A configuration alone is a door's directory whose score file went missing.
  WriteFile("home/jackpotr.cfg", "");
  fs::current_path("home");
  const Outcome configured = Jpsetup("--new-season", clock);
  fs::current_path("..");
  EXPECT_EQ(configured.status, 0) << configured.err;
  EXPECT_EQ(configured.out, "jpsetup: new season: no score file to archive; a fresh " + scratch.path() +
                                "/home/JACKPOTR.SCO begins the season; an empty hall of fame " + scratch.path() +
                                "/home/JACKPOTR.HOF begun\n");
  // A directory it may not write: nothing changes, and it says so.
  if (geteuid() != 0) {
    fs::create_directory("locked");
    WriteFile("locked/JACKPOTR.SCO", scores);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string command = "cd locked && " + ShellQuote(JPSETUP_BIN) + " --new-season >../out.txt 2>../err.txt";
    const int raw = std::system(command.c_str());
    fs::permissions("locked", fs::perms::owner_all);
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(ReadFile("err.txt").rfind("jpsetup: no new season (DOS error ", 0), 0u) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("locked/JACKPOTR.SCO"), scores);
  }
}
