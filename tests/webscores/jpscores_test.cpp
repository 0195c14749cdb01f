// The jpscores program: its JSON through a standard parser, its exits, its
// output file, the league's bulletin.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>

#include "host/files.h"
#include "league/bulletins.h"
#include "scores/scores_support.h"
#include "scores/shared_file.h"
#include "webscores_support.h"

using namespace scores_test;
using namespace webscores_test;
using testing_support::AnsiScreen;
using testing_support::ReadFile;
using testing_support::ScratchDirectory;
using testing_support::WriteFile;

namespace {

// Python's json module reads the file and prints every fact as a line:
// money that is not an integer, or a date that is not a string, shows.
const std::string kReader = R"(
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
sys.stdout.reconfigure(encoding="utf-8")
def line(o, keys):
    return "null" if o is None else "|".join(repr(o[k]) for k in keys)
print(line(d, ["superJackpot", "nextReset", "playerCount"]))
print(line(d["allTimeHigh"], ["name", "date", "score"]))
print(line(d["lastWeekLeader"], ["name", "score"]))
print(line(d["lastJackpotWinner"], ["name", "date", "amount"]))
for p in d["players"]:
    print(line(p, ["rank", "name", "lastPlayed", "score", "totalWinnings", "totalLosses"]))
for w in d["hallOfFame"]:
    print(line(w, ["weekStart", "weekEnd", "name", "score", "superJackpot", "playerCount"]))
)";

std::string ParsedByPython(const std::string& json) {
  WriteFile("reader.py", kReader);
  WriteFile("scores.json", json);
  const int status = std::system("python3 reader.py scores.json >parsed.txt 2>&1");
  const std::string parsed = ReadFile("parsed.txt");
  EXPECT_EQ(status, 0) << parsed;
  return parsed;
}

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace

TEST(JpscoresJson, AStandardParserReadsTheScoreFile) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header("\"Top Dog\",912500") +
                                PlayerLine("<script>alert(1)</script>", 700000, "03-20-1995", 250000, 50000) +
                                PlayerLine("Back\\slash \"quoted\"", 600000) + PlayerLine("Jos\x82", 500000, "13-45-1995"));
  const ProgramRun run = RunJpscoresProgram("json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ParsedByPython(run.out),
            "200000000|'1995-03-27'|3\n"
            "'Ann Old'|'1995-01-02'|2000000\n"
            "'Top Dog'|912500\n"
            "'Jack Pot'|'1995-02-03'|150000000\n"
            "1|'<script>alert(1)</script>'|'1995-03-20'|700000|250000|50000\n"
            "2|'Back\\\\slash '|'1995-03-19'|600000|0|0\n"  // the reading rules end a quoted name at its quote
            "3|'José'|None|500000|0|0\n");
}

TEST(JpscoresJson, AFreshInstallationAndFiveHundredPlayers) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, kSetupFile);
  ProgramRun run = RunJpscoresProgram("json");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ParsedByPython(run.out), "100000000|None|0\nnull\nnull\nnull\n");

  std::string players;
  for (int i = 1; i <= 500; ++i) players += PlayerLine("P" + std::to_string(i), 1000000 - i);
  WriteFile(kScoreFileName, Header() + players);
  run = RunJpscoresProgram("json");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string parsed = ParsedByPython(run.out);
  EXPECT_TRUE(Has(parsed, "200000000|'1995-03-27'|500\n")) << parsed.substr(0, 200);
  EXPECT_TRUE(Has(parsed, "\n500|'P500'|'1995-03-19'|999500|0|0\n"));
}

// The hall of fame in the JSON, the most recent week first; a damaged file
// is said on standard error and leaves the array empty, and the page says the
// hall of fame is not available, but both are written.
TEST(JpscoresHallOfFame, TheJsonAndThePageShowTheWeeksMostRecentFirst) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000));
  WriteFile(kHallOfFameFileName, "\"03-06-1995\",\"03-12-1995\",\"Smith, John Q.\",750000,240000000,1\r\n"
                                 "\"03-13-1995\",\"03-19-1995\",\"<Top> & Dog\",912500,250000000,12\r\n");
  ProgramRun run = RunJpscoresProgram("json");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string parsed = ParsedByPython(run.out);
  EXPECT_TRUE(parsed.ends_with("'1995-03-13'|'1995-03-19'|'<Top> & Dog'|912500|250000000|12\n"
                               "'1995-03-06'|'1995-03-12'|'Smith, John Q.'|750000|240000000|1\n"))
      << parsed;
  run = RunJpscoresProgram("html");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.out.find("&lt;Top&gt; &amp; Dog"), run.out.find("Smith, John Q."));

  WriteFile(kHallOfFameFileName, "\"03-06-1995\",garbage\r\n");
  run = RunJpscoresProgram("json");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.out, "\"hallOfFame\":[\n]\n}\n")) << run.out;
  EXPECT_TRUE(Has(run.err, "jpscores: JACKPOTR.HOF line 1: 6 fields expected, 2 found; hallOfFame is left empty"))
      << run.err;
  run = RunJpscoresProgram("html");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.out, "<p>The hall of fame is not available.</p>"));
  EXPECT_TRUE(Has(run.err, "the page says the hall of fame is not available")) << run.err;
  EXPECT_EQ(ReadFile(kHallOfFameFileName), "\"03-06-1995\",garbage\r\n");  // jpscores only reads it
}

TEST(JpscoresHallOfFame, TheBulletinsNeedNoScoreFileAndKeepTheirLastGoodCopy) {
  ScratchDirectory dir;
  const std::string fixtures = std::string(FIXTURES_DIR) + "/scores/";
  // No hall of fame yet: the bulletins say so.
  ProgramRun run = RunJpscoresProgram("hof-text");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReadFile(fixtures + "expected-hof-empty.asc"));
  WriteFile(kHallOfFameFileName, ReadFile(fixtures + "JACKPOTR.HOF"));
  for (const char* args : {"hof-ansi -o JPHOF.ANS", "hof-text -o JPHOF.ASC"})
    EXPECT_EQ(RunJpscoresProgram(args).status, 0) << args;
  EXPECT_EQ(ReadFile("JPHOF.ANS"), ReadFile(fixtures + "expected-hof.ans"));
  EXPECT_EQ(ReadFile("JPHOF.ASC"), ReadFile(fixtures + "expected-hof.asc"));
  EXPECT_FALSE(std::filesystem::exists(kScoreFileName));

  WriteFile(kHallOfFameFileName, ReadFile(fixtures + "JACKPOTR.HOF") + "\"03-20-1995\",\"03-26-1995\"\r\n");
  run = RunJpscoresProgram("hof-ansi -o JPHOF.ANS");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "JACKPOTR.HOF line 4: 6 fields expected, 2 found; the bulletin is left as it was"))
      << run.err;
  EXPECT_EQ(ReadFile("JPHOF.ANS"), ReadFile(fixtures + "expected-hof.ans"));
  EXPECT_EQ(RunJpscoresProgram("hof-text -o nowhere/JPHOF.ASC").status, 1);
  run = RunJpscoresProgram("hof-ansi -o jackpotr.hof");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Has(run.err, "is the hall of fame")) << run.err;
  EXPECT_EQ(ReadFile(kHallOfFameFileName), ReadFile(fixtures + "JACKPOTR.HOF") + "\"03-20-1995\",\"03-26-1995\"\r\n");
}

// A name written into the hall of fame by hand reaches every caller who
// reads a bulletin: what the door keeps out of a caller's name stays out.
// A FIFO in its place is refused at once (a cron job must not pile up).
TEST(JpscoresHallOfFame, NamesAreCleanedAsACallersAndAFifoIsRefusedAtOnce) {
  ScratchDirectory dir;
  WriteFile(kHallOfFameFileName,
            "\"03-13-1995\",\"03-19-1995\",\"\x1b[2J\x1b]0;pwned\x07\x01" "Bob\",912500,250000000,3\r\n");
  for (const char* format : {"hof-ansi", "hof-text"}) {
    SCOPED_TRACE(format);
    const ProgramRun run = RunJpscoresProgram(format);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "?[2J?]0;pwned??Bob ")) << run.out;
    for (const char c : {'\x07', '\x01'}) EXPECT_EQ(run.out.find(c), std::string::npos) << int(c);
    EXPECT_FALSE(Has(run.out, "\x1b]")) << run.out;
  }
  std::filesystem::remove(kHallOfFameFileName);
  ASSERT_EQ(mkfifo(kHallOfFameFileName, 0600), 0);
  const ProgramRun run = RunJpscoresProgram("hof-text");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "JACKPOTR.HOF is not a regular file: a FIFO")) << run.err;
}

TEST(Jpscores, FailuresSayWhatAndExitNonZero) {
  ScratchDirectory dir;
  struct Case {
    const char* what;
    std::string file;  // "" for none
    std::string args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no score file", "", "html", 1, "jpscores: Error: JACKPOTR.SCO file not found"},
      {"letters for a number", "abc\r\n" + Header().substr(Header().find('\n') + 1), "json", 1, "(error 13)"},
      {"a player line cut short", Header() + "\"Kim Lee\",\"03-20-1995\",650000\r\n", "html", 1, "(error 62)"},
      {"no command", kSetupFile, "", 2, "usage: jpscores html"},
      {"an unknown command", kSetupFile, "pdf", 2, "usage: jpscores html"},
      {"-o without a file", kSetupFile, "html -o", 2, "usage: jpscores html"},
      {"an output directory that is not there", kSetupFile, "html -o nowhere/page.html", 1,
       "jpscores: cannot write nowhere/page.html"},
      {"the score file as the output", kSetupFile, "json -o jackpotr.sco", 2, "is the score file"},
      {"the score file as a bulletin", kSetupFile, "hof-text -o JACKPOTR.SCO", 2, "is the score file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(kScoreFileName);
    if (!c.file.empty()) WriteFile(kScoreFileName, c.file);
    const ProgramRun run = RunJpscoresProgram(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    EXPECT_EQ(run.out, "");
    if (!c.file.empty()) {
      EXPECT_EQ(ReadFile(kScoreFileName), c.file);  // never written
    }
  }
  const ProgramRun help = RunJpscoresProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "usage: jpscores html"));
  const ProgramRun version = RunJpscoresProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("jpscores 2.5a")) << version.out;
}

TEST(Jpscores, ReadsBesideOtherReadersButWaitsOutASave) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000));
  {
    const host::File loading_node = LockScoreFile(host::Sharing::DenyWrite, 0);
    const ProgramRun run = RunJpscoresProgram("json");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Kim Lee"));
  }
  const host::File saving_node = LockScoreFile(host::Sharing::DenyReadWrite, 0);
  const ProgramRun run = RunJpscoresProgram("html -o page.html");  // gives up after the door's wait
  EXPECT_EQ(run.status, 1);
  // The holder is named, where the system says: this test's process.
  EXPECT_TRUE(Has(run.err, "jpscores: ERROR: JACKPOTR.SCO (LOCKED by another process): ")) << run.err;
  if (std::filesystem::exists("/proc/locks")) {
    EXPECT_TRUE(Has(run.err, "held by " + std::to_string(getpid()) + " of user ")) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists("page.html"));
}

TEST(Jpscores, OutputFileIsReplacedWholeAndTheScoreFileLeftAlone) {
  ScratchDirectory dir;
  const std::string file = Header() + PlayerLine("Kim Lee", 650000);
  WriteFile(kScoreFileName, file);
  const auto written = std::filesystem::last_write_time(kScoreFileName);
  WriteFile("page.html", "old page");
  const ProgramRun to_file = RunJpscoresProgram("html -o page.html");
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  const ProgramRun to_stdout = RunJpscoresProgram("html");
  EXPECT_EQ(ReadFile("page.html"), to_stdout.out);
  EXPECT_TRUE(Has(to_stdout.out, "Kim Lee"));
  EXPECT_EQ(RunJpscoresProgram("json -o scores.json").status, 0);
  EXPECT_EQ(ReadFile("scores.json"), RunJpscoresProgram("json").out);
  EXPECT_EQ(ReadFile(kScoreFileName), file);
  EXPECT_EQ(std::filesystem::last_write_time(kScoreFileName), written);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO", "page.html", "scores.json"}));
}

// The page linked by its owner into the web server's folder stays linked; a
// link another user put at its name (to the door's configuration) is not
// followed: one line names it and its owner, the run fails, both files stay.
TEST(Jpscores, AnOutputLinkIsFollowedOnlyWhenItIsTheUsersOwn) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000));
  WriteFile("JACKPOTR.CFG", "configuration");
  std::filesystem::create_directory("www");
  WriteFile("www/scores.html", "old page");
  std::filesystem::create_symlink("www/scores.html", "page.html");
  const ProgramRun own = RunJpscoresProgram("html -o page.html");
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_TRUE(Has(ReadFile("www/scores.html"), "Kim Lee"));
  EXPECT_TRUE(std::filesystem::is_symlink("page.html"));

  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user (nobody)";
  for (const std::string target : {"JACKPOTR.CFG", kScoreFileName}) {
    SCOPED_TRACE(target);
    const std::string before = ReadFile(target);
    std::filesystem::remove("page.html");
    std::filesystem::create_symlink(target, "page.html");
    ASSERT_EQ(lchown("page.html", 65534, 65534), 0);
    const ProgramRun refused = RunJpscoresProgram("html -o page.html");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "jpscores: cannot write page.html: 'page.html' is a symbolic link owned by user nobody "
                           "(uid 65534), not by this program's user or root: not followed, nothing written\n");
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_TRUE(std::filesystem::is_symlink("page.html"));
    EXPECT_EQ(testing_support::FileNames("."),
              (std::vector<std::string>{"JACKPOTR.CFG", "JACKPOTR.LCK", "JACKPOTR.SCO", "page.html", "www"}));
  }
}

// Out of descriptors, a look through the folder for the output's name cannot
// be made: an error line and a failed run, the old page as it was.
TEST(Jpscores, NoDescriptorLeftIsAnErrorLineAndTheOldPageStays) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000));
  WriteFile("page.html", "old page");
  // Met once while descriptors are free, as the error and as the exception
  // it is caught as (the sanitizer build looks at each pairing of types
  // through a pipe the first time).
  const host::DosError met(host::kTooManyFiles, "met");
  EXPECT_EQ(met.number(), host::kTooManyFiles);
  EXPECT_STREQ(static_cast<const std::exception&>(met).what(), met.what());
  std::fflush(stderr);
  const int saved_stderr = dup(2);
  const int err_file = open("run.err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(saved_stderr, 0);
  ASSERT_GE(err_file, 0);
  dup2(err_file, 2);
  close(err_file);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit tight = before;
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> held;
  for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
  int status = -1;
  std::exception_ptr escaped;
  try {
    status = RunJpscores({"html", "-o", "PAGE.HTML"});  // case-blind: the folder must be read
  } catch (...) {
    escaped = std::current_exception();
  }
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
  std::cerr.flush();
  dup2(saved_stderr, 2);
  close(saved_stderr);
  const std::string err = ReadFile("run.err");
  std::remove("run.err");
  EXPECT_FALSE(escaped) << "an error escaped the program";
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(err, "jpscores: ") && Has(err, "Too many open files")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(ReadFile("page.html"), "old page");
  EXPECT_EQ(testing_support::FileNames("."), (std::vector<std::string>{"JACKPOTR.SCO", "page.html"}));
}

// The page and the JSON are public: a web server of another user reads them
// whatever the BBS's umask, and a page once made private is opened again.
TEST(Jpscores, OutputIsReadableByAllWhateverTheUmaskAndTheOldMode) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000));
  WriteFile("old.html", "old page");
  std::filesystem::permissions("old.html", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_write);
  std::filesystem::create_directory("web");
  WriteFile("web/linked.json", "{}");
  std::filesystem::permissions("web/linked.json", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write);
  std::filesystem::create_symlink("web/linked.json", "link.json");
  for (const char* args : {"html -o new.html", "html -o old.html", "json -o new.json", "json -o link.json"}) {
    SCOPED_TRACE(args);
    const std::string command = std::string("umask 077; ") + JPSCORES_BIN + " " + args + " 2>run.err";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile("run.err");
  }
  for (const char* file : {"new.html", "old.html", "new.json", "web/linked.json"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  }
  EXPECT_TRUE(std::filesystem::is_symlink("link.json"));
}

TEST(Jpscores, RunsAtOnceAllSucceedAndLeaveOneWholePage) {
  ScratchDirectory dir;
  std::string players;
  for (int i = 1; i <= 500; ++i) players += PlayerLine("P" + std::to_string(i), 1000000 - i);
  WriteFile(kScoreFileName, Header() + players);
  // Cron and a web hook at the same moment: each run succeeds and the page is
  // always one whole page.
  const std::string runs = "{ for i in 1 2 3 4 5 6 7 8; do (" + std::string(JPSCORES_BIN) +
                           " html -o page.html || echo failed) & done; wait; } >runs.txt 2>&1";
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(std::system(runs.c_str()), 0);
    EXPECT_EQ(ReadFile("runs.txt"), "");
  }
  EXPECT_EQ(ReadFile("page.html"), RunJpscoresProgram("html").out);
  EXPECT_EQ(testing_support::FileNames("."), (std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO", "page.html", "runs.txt"}));
}

// Under a file-size limit smaller than the output the run fails with the
// reason instead of dying: the old output kept, nothing left beside it.
TEST(Jpscores, AFileSizeLimitFailsTheRunAndKeepsTheOldOutput) {
  ScratchDirectory dir;
  std::string players;
  for (int i = 1; i <= 100; ++i) players += PlayerLine("P" + std::to_string(i), 1000000 - i);
  WriteFile(kScoreFileName, Header() + players);
  for (const std::string format : {"html", "json"}) {
    SCOPED_TRACE(format);
    WriteFile("scores.out", "old output");
    const std::string command = "(ulimit -f 8; " + std::string(JPSCORES_BIN) + " " + format +
                                " -o scores.out) 2>/tmp/jpscores-limit.err";  // 8 blocks: 4096 bytes
    const int raw = std::system(command.c_str());
    const std::string err = ReadFile("/tmp/jpscores-limit.err");
    std::remove("/tmp/jpscores-limit.err");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    EXPECT_TRUE(Has(err, "jpscores: cannot write scores.out: ") && Has(err, "File too large")) << err;
    EXPECT_EQ(ReadFile("scores.out"), "old output");
    EXPECT_EQ(testing_support::FileNames("."), (std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO", "scores.out"}));
  }
}

TEST(Jpscores, TheLeagueBulletinFollowsInTheSameStyle) {
  ScratchDirectory dir;
  WriteFile(kScoreFileName, Header() + PlayerLine("Kim Lee", 650000));
  // The league's own bulletin, as jpleague writes it.
  LeagueBoard board;
  board.league = "FIDOLG";
  board.week = "03-20-1995";
  board.allTimeName = "Ann Old";
  board.allTimeDate = "01-02-1995";
  board.allTimeBbs = "Alpha <BBS>";
  board.allTimeScore = 2000000;
  board.lastWeekWinner = {"Bob & Co", 1600000};
  board.lastWeekWinnerBbs = "Bravo BBS";
  board.rows = {{FtnAddress{}, "Alpha <BBS>", {"Kim Lee", 912500}, 12, "03-21-1995", false},
                {FtnAddress{}, "Bravo BBS", {"", 0}, 0, "03-10-1995", true}};
  const std::string league = LeagueAnsiBulletin(board);
  std::filesystem::create_directories("league");
  WriteFile("league/league.ans", league);
  WriteFile("JPLEAGUE.CFG", "# league settings\nleague = FIDOLG\n  ansi_bulletin =  league/league.ans\n"
                            "text_bulletin = league/league.asc\n");
  ProgramRun run = RunJpscoresProgram("html");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  AnsiScreen screen(24, 80);
  screen.Feed(league);
  ExpectGridIsScreen(CellsOf(PreBlock(run.out, 1)), screen);
  EXPECT_LT(run.out.find("id=\"standings\""), run.out.find("id=\"league\""));
  EXPECT_TRUE(Has(PreBlock(run.out, 1), "Alpha &lt;BBS&gt;"));
  // For screen readers: a picture with a name, then its lines as text, without
  // the line characters, the columns apart.
  EXPECT_TRUE(Has(run.out, "<pre class=\"ansi\" tabindex=\"0\" role=\"img\" aria-label=\"The league's bulletin"));
  const std::size_t lines = run.out.find("<div class=\"sr\">\n");
  ASSERT_NE(lines, std::string::npos);
  EXPECT_EQ(run.out.substr(lines, run.out.find("</div>", lines) - lines),
            "<div class=\"sr\">\n<p>Jackpotter! League FIDOLG</p>\n<p>Week of 03-20-1995</p>\n"
            "<p>LEAGUE ALL TIME HIGH SCORER</p>\n<p>Ann Old of Alpha &lt;BBS&gt; on 01-02-1995 with $2,000,000</p>\n"
            "<p>Last Week&#39;s League Winner, Bob &amp; Co of Bravo BBS, with $1,600,000</p>\n"
            "<p>BBS, This Week&#39;s Leader, Score Players, Reported</p>\n"
            "<p>Alpha &lt;BBS&gt;, Kim Lee, $912,500, 12, 03-21-1995</p>\n<p>Bravo BBS, no report since 03-10-1995</p>\n");

  std::filesystem::remove("league/league.ans");
  run = RunJpscoresProgram("html");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.out, "<p>The league bulletin is not available yet.</p>"));
  EXPECT_TRUE(Has(run.err, "league/league.ans")) << run.err;
  EXPECT_EQ(PreBlock(run.out, 1), "");

  WriteFile("JPLEAGUE.CFG", "league = FIDO\n#ansi_bulletin = league/league.ans\n");
  run = RunJpscoresProgram("html");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.err, "names no ansi_bulletin")) << run.err;
  EXPECT_TRUE(Has(run.out, "not available yet"));
}

TEST(LeagueSettings, AnsiBulletinLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ansi_bulletin = /bbs/gen/league.ans\n", "/bbs/gen/league.ans"},
      {"ansi_bulletin=a.ans\r\n", "a.ans"},
      {"# ansi_bulletin = old.ans\n  ansi_bulletin = new.ans\n", "new.ans"},
      {"ansi_bulletin = /bbs/#1/league.ans", "/bbs/#1/league.ans"},
      {"ansi_bulletins = x\ntext_bulletin = y\n", ""},
      {"ansi_bulletin = first\nansi_bulletin = second\n", "second"},
      // jpleague would refuse these files; the page still finds its line.
      {"league FIDO\nansi_bulletin = a.ans\n", "a.ans"},
      {"ansi_bulletin = a=b.ans\nhubb = 1:1/1\n", "a=b.ans"},
      {"ansi_bulletin = \n", ""},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(AnsiBulletinSetting(text), value) << text;
}

// Which boards are in a league: only a board with no JPLEAGUE.CFG by any
// spelling is in none; anything else by that name is a league whose
// settings are read, or a problem named on the page.
TEST(LeagueSettings, ABoardIsInALeagueWhenItsSettingsAreThere) {
  {
    ScratchDirectory dir;
    const LeagueBulletin none = ReadLeagueBulletin();
    EXPECT_FALSE(none.configured);
    EXPECT_EQ(none.problem, "");
    EXPECT_FALSE(none.bytes.has_value());
  }
  {
    ScratchDirectory dir;
    WriteFile("jpleague.cfg", "ansi_bulletin = league.ans\n");
    WriteFile("league.ans", "\x1b[1mLeague\r\n");
    const LeagueBulletin league = ReadLeagueBulletin();
    EXPECT_TRUE(league.configured);
    EXPECT_EQ(league.problem, "");
    EXPECT_EQ(league.bytes.value_or(""), "\x1b[1mLeague\r\n");
  }
  {
    ScratchDirectory dir;
    std::filesystem::create_directory("JPLEAGUE.CFG");
    const LeagueBulletin league = ReadLeagueBulletin();
    EXPECT_TRUE(league.configured);
    EXPECT_NE(league.problem.find("JPLEAGUE.CFG"), std::string::npos) << league.problem;
  }
}
