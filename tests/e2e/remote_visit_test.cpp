// Whole visits of the real jackpotr as a BBS starts it: a caller on a socket
// or a pseudo-terminal, every drop-file format, hang-ups, two nodes at once.
#include <gtest/gtest.h>
#include <unistd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::string kToday = "12-15-2026";

std::string PcBoardSys() {
  std::string b(128, ' ');
  b.replace(0, 2, "-1");
  b[11] = 'Y';
  b.replace(18, 5, "14400");
  b.replace(84, 25, "JANE DOE                 ");
  b[109] = 60;
  b[110] = 0;
  b[111] = 2;
  b[125] = '1';
  return b;
}

struct Format {
  const char* file;
  std::string bytes;
  const char* stored_name;
  bool text_mode;
};

std::vector<Format> Formats() {
  return {
      {"PCBOARD.SYS", PcBoardSys(), "Jane Doe", false},
      {"CALLINFO.BBS",
       NumberedLines({{1, "Jane Doe"}, {2, "3"}, {5, "60"}, {6, "COLOR"}, {23, "24"}, {28, "REMOTE"},
              {29, "COM1"}, {35, "2"}}),
       "Jane Doe", false},
      {"DOOR.SYS", ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/DOOR.SYS"), "Test Caller", false},
      {"DORINFO1.DEF", ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/DORINFO1.DEF"), "Tester Tester",
       false},
      {"SFDOORS.DAT",
       NumberedLines({{2, "JANE DOE"}, {5, "14400"}, {6, "1"}, {7, "60"}, {10, "FALSE"}, {24, "2"}}),
       "Jane Doe", true},
      {"door32.sys", ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/door32.sys").replace(3, 2, "3"),
       "Tester", false},
  };
}

std::string ScoreFileIn(const ScratchDirectory& dir) { return ReadFile(dir.path() + "/JACKPOTR.SCO"); }

}  // namespace

TEST(RemoteVisit, EveryDropFileFormatOnASocket) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.file);
    ScratchDirectory dir;
    WriteFirstScoreFile(dir.path());
    WriteConfiguration(dir.path(), "Test BBS");
    WriteFile(dir.path() + "/" + format.file, format.bytes);
    Caller caller(dir.path(), {"jackpotr.cfg", dir.path() + "/" + format.file}, {"JACKPOTR_CHANNEL=socket:3"});
    PlayShortVisit(caller, format.text_mode);
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_NE(ScoreFileIn(dir).find("\"" + std::string(format.stored_name) + "\",\"" + kToday + "\",500000,0,0\r\n"),
              std::string::npos)
        << ScoreFileIn(dir);
    if (format.text_mode) {
      EXPECT_EQ(caller.received().find('\x1b'), std::string::npos);
    }
  }
}

// A caller in an ANSI mode, from the start or from the display question on,
// has the terminal mark pastes for the rest of the visit; the mark is taken
// back as the last thing sent, also when the BBS hangs the visit up.
TEST(RemoteVisit, TheTerminalMarksPastesOnlyWhileTheVisitRuns) {
  const std::string on = "\x1b[?2004h", off = "\x1b[?2004l";
  const std::vector<Format> formats = Formats();
  const Format& ansi = formats.back();  // door32.sys
  const Format& text = formats[4];      // SFDOORS.DAT, text only
  for (const char* way : {"ANSI from the start", "ANSI chosen", "hang-up"}) {
    SCOPED_TRACE(way);
    const Format& format = std::string(way) == "ANSI chosen" ? text : ansi;
    ScratchDirectory dir;
    WriteFirstScoreFile(dir.path());
    WriteConfiguration(dir.path(), "Test BBS");
    WriteFile(dir.path() + "/" + format.file, format.bytes);
    Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/" + format.file},
                  {"JACKPOTR_PACE=off", "JACKPOTR_CHANNEL=socket:3"});
    ASSERT_TRUE(caller.Expect("] to continue..."));
    std::size_t asked_from = 0;  // where the display question ended
    caller.Send("\r");
    if (format.text_mode) {
      ASSERT_TRUE(caller.Expect("Your Choice - (1,2,3,4): "));
      EXPECT_EQ(caller.received().find('\x1b'), std::string::npos);
      asked_from = caller.received().size();
      caller.Send("1\r");
    }
    ASSERT_TRUE(caller.Expect("Command "));
    const std::size_t marked = caller.received().find(on);
    ASSERT_NE(marked, std::string::npos);
    if (format.text_mode) {
      EXPECT_GT(marked, asked_from);  // once the choice is made
    } else {
      EXPECT_EQ(marked, 0u);  // before the first screen
    }
    caller.Send("p\r");
    ASSERT_TRUE(caller.Expect("] to continue..."));  // the stake
    caller.Send("\r");
    ASSERT_TRUE(caller.Expect("Place Your Bet "));
    if (std::string(way) == "hang-up") {
      caller.Signal(SIGHUP);
    } else {
      ASSERT_NO_FATAL_FAILURE(QuitAtTheBet(caller));
    }
    ASSERT_TRUE(caller.Expect(off));
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_FALSE(caller.Expect("\x1b", 500));  // nothing after it
    EXPECT_EQ(caller.received().find(on, marked + 1), std::string::npos);  // asked once
  }
}

TEST(RemoteVisit, CookedPseudoTerminalOnStandardIo) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/DOOR.SYS", ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/DOOR.SYS"));
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR.SYS"}, {"JACKPOTR_CHANNEL=stdio"},
                Caller::Line::Pty);
  const termios before = caller.pty_settings_at_start();
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(caller.Expect("] to continue..."));
  termios during{};
  tcgetattr(caller.pty_slave(), &during);
  EXPECT_FALSE(during.c_lflag & (ECHO | ICANON));
  EXPECT_FALSE(during.c_oflag & OPOST);
  caller.Send("\r\n");  // a client that sends CR LF: one ENTER
  ASSERT_TRUE(caller.Expect("Command "));
  caller.Send("p\r\n");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r\n");
  ASSERT_TRUE(caller.Expect("Place Your Bet "));
  caller.Send("0\r\n");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r\n");
  ASSERT_TRUE(caller.Expect("Game Scoreboard"));
  caller.Send("n\n");  // a lone LF: ENTER too
  ASSERT_TRUE(caller.Expect("Closing Door and Returning to "));
  EXPECT_EQ(caller.Wait(), 0);
  termios after{};
  tcgetattr(caller.pty_slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_NE(ScoreFileIn(dir).find("\"Test Caller\",\"" + kToday + "\""), std::string::npos);
}

TEST(RemoteVisit, HangUpOrSighupMidRoundSavesExactlyOnce) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGHUP" : "hang-up");
    ScratchDirectory dir;
    WriteFirstScoreFile(dir.path());
    WriteConfiguration(dir.path(), "Test BBS");
    WriteFile(dir.path() + "/door32.sys", Formats().back().bytes);
    Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {});
    ToFirstBet(caller);
    caller.Send("1000\r");
    ASSERT_TRUE(caller.Expect("Place Your Bet "));  // the next turn
    if (by_signal) {
      caller.Signal(SIGHUP);
    } else {
      caller.HangUp();
    }
    EXPECT_EQ(caller.Wait(), 0);
    const std::string file = ScoreFileIn(dir);
    EXPECT_EQ(file.substr(file.find("\r\n") + 2, 11), "100010000\r\n") << file;  // one jackpot step
    EXPECT_NE(file.find("\"Tester\",\"" + kToday + "\""), std::string::npos) << file;
  }
}

TEST(RemoteVisit, SighupAfterGameOverDoesNotSaveAgain) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/door32.sys", Formats().back().bytes);
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {});
  PlayShortVisit(caller, false);
  EXPECT_EQ(caller.Wait(), 0);
  const std::string after_first = ScoreFileIn(dir);

  // The same caller on another day stops at the board question and hangs up.
  ASSERT_NE(after_first.find("100010000"), std::string::npos);
  Caller again(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"},
               {"JACKPOTR_CLOCK=2026-12-16 10:00:00"});
  ToFirstBet(again, false, false);
  again.Send("0\r");
  ASSERT_TRUE(again.Expect("] to continue..."));
  again.Send("\r");
  ASSERT_TRUE(again.Expect("Game Scoreboard"));
  again.Signal(SIGHUP);
  EXPECT_EQ(again.Wait(), 0);
  const std::string file = ScoreFileIn(dir);
  EXPECT_NE(file.find("\r\n100020000\r\n"), std::string::npos) << file;
}

// The real door over two weeks: the first visit of the next week resets the
// table and adds the week that ended to the hall of fame, once; a later
// visit of the same week adds nothing.
TEST(RemoteVisit, TheFirstVisitOfAWeekAddsTheWeekThatEndedToTheHallOfFame) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteFile(dir.path() + "/JACKPOTR.HOF", "");  // as jpsetup makes it
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/door32.sys", Formats().back().bytes);
  {
    Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {});
    PlayShortVisit(caller, false);
    EXPECT_EQ(caller.Wait(), 0);
  }
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.HOF"), "");  // the first week has not ended
  const std::string week = ScoreFileIn(dir);
  const std::string player = "\"Tester\",\"" + kToday + "\",";
  const std::size_t at = week.rfind(player);  // the player's line, after the all-time record's
  ASSERT_NE(at, std::string::npos) << week;
  const std::string score = week.substr(at + player.size(), week.find(',', at + player.size()) - at - player.size());
  const std::string jackpot = week.substr(week.find("\r\n") + 2, week.find("\r\n", week.find("\r\n") + 2) -
                                                                      week.find("\r\n") - 2);
  const std::string line = "\"12-14-2026\",\"12-20-2026\",\"Tester\"," + score + "," + jackpot + ",1\r\n";

  for (const char* now : {"2026-12-22 10:00:00", "2026-12-23 10:00:00"}) {
    SCOPED_TRACE(now);
    Caller again(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {std::string("JACKPOTR_CLOCK=") + now});
    const bool newcomer = std::string(now).starts_with("2026-12-22");  // the reset dropped the old record
    ToFirstBet(again, false, newcomer);
    QuitAtTheBet(again, false);
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.HOF"), line);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/JackPotr.ERR")) << ReadFile(dir.path() + "/JackPotr.ERR");
}

// A caller whose line drops before the first spin (on the title screen, at
// the first bet) has used the day: the visit is saved with the caller's
// record dated today and the super jackpot grown by $10,000, and a second
// call the same day is refused with the scoreboard.
TEST(RemoteVisit, ALineLostBeforeTheFirstSpinIsSavedAndCountsAsTheDaysPlay) {
  const std::string header = "99999999\r\n100000000\r\n\"Anna\",\"12-14-2026\",900000\r\n\"\",0\r\n"
                             "\"\",\"\",0\r\n";
  const std::string anna = "\"Anna\",\"12-14-2026\",900000,400000,0\r\n";
  const std::string saved = "99999999\r\n100010000\r\n\"Anna\",\"12-14-2026\",900000\r\n\"\",0\r\n\"\",\"\",0\r\n" +
                            anna + "\"Tester\",\"" + kToday + "\",500000,0,0\r\n";
  for (const bool at_the_bet : {false, true}) {
    SCOPED_TRACE(at_the_bet ? "at the first bet" : "on the title screen");
    ScratchDirectory dir;
    WriteFile(dir.path() + "/JACKPOTR.SCO", header + anna);
    WriteConfiguration(dir.path(), "Test BBS");
    WriteFile(dir.path() + "/door32.sys", Formats().back().bytes);
    const std::vector<std::string> args = {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"};
    Caller caller(dir.path(), args, {});
    if (at_the_bet) {
      ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller));
    } else {
      ASSERT_TRUE(caller.Expect("] to continue..."));
    }
    caller.HangUp();
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_EQ(ScoreFileIn(dir), saved);
    if (at_the_bet) continue;

    Caller again(dir.path(), args, {});
    EXPECT_TRUE(again.Expect("You can only play once each day, "));
    again.HangUp();
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_EQ(ScoreFileIn(dir), saved);  // a refused call adds nothing
  }
}

// An alias without bound (1 MB) is cut to a screen line's 80 characters
// before it reaches the score file, and the lines after it still give the
// visit its time: the caller plays as usual.
TEST(RemoteVisit, AnAliasWithoutBoundIsCutBeforeTheScoreFile) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  std::string door32 = Formats().back().bytes;
  door32.replace(door32.find("tester"), 6, std::string(std::size_t{1} << 20, 'x'));
  WriteFile(dir.path() + "/door32.sys", door32);
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {});
  ASSERT_NO_FATAL_FAILURE(PlayShortVisit(caller));
  EXPECT_EQ(caller.Wait(), 0);
  const std::string file = ScoreFileIn(dir);
  EXPECT_LT(file.size(), 260u) << file.size();
  EXPECT_NE(file.find("\"X" + std::string(79, 'x') + "\",\"" + kToday + "\",500000,0,0\r\n"), std::string::npos) << file;
}

// Callers with long names that a release without a bound on names saved: each
// finds the record under the whole name, so having played today they are
// refused rather than given a new record and $500,000.
TEST(RemoteVisit, ALongNameFindsItsRecordWhole) {
  const std::string thirty_two = "Maximilian Featherstonehaugh Iii";
  const std::string forty_one = "Bartholomew Featherstonehaugh-Worthington";
  ScratchDirectory dir;
  const std::string scores = "99999999\r\n100000000\r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n\"" + forty_one +
                             "\",\"" + kToday + "\",912500,412500,0\r\n\"" + thirty_two + "\",\"" + kToday +
                             "\",750000,250000,0\r\n";
  WriteFile(dir.path() + "/JACKPOTR.SCO", scores);
  WriteConfiguration(dir.path(), "Test BBS");
  for (const std::string& name : {thirty_two, forty_one}) {
    SCOPED_TRACE(name);
    std::string door32 = Formats().back().bytes;
    door32.replace(door32.find("tester"), 6, name);
    WriteFile(dir.path() + "/door32.sys", door32);
    Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {});
    EXPECT_TRUE(caller.Expect("You can only play once each day, "));
    caller.HangUp();
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_EQ(ScoreFileIn(dir), scores);
  }
}

// A file-size limit (ulimit -f) set by whatever started the door: the save
// fails like any failed write, through the error trap, and loses nothing.
TEST(RemoteVisit, FileSizeLimitAtTheSaveKeepsTheOldScoreFile) {
  ScratchDirectory dir;
  const std::string scores = "99999999 \r\n100000000 \r\n\"Anna\",\"12-14-2026\",900000\r\n\"\",0\r\n"
                             "\"\",\"\",0\r\n\"Anna\",\"12-14-2026\",900000,400000,0\r\n"
                             "\"Bert\",\"12-14-2026\",700000,200000,0\r\n";
  WriteFile(dir.path() + "/JACKPOTR.SCO", scores);
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/door32.sys", Formats().back().bytes);

  // The limit holds for the door alone: set around its start, inherited by it.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = scores.size() + 4;  // the caller's new line will not fit
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"}, {});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);

  ToFirstBet(caller);
  caller.Send("0\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Pgm failure in Jackpotter!")) << caller.received();
  EXPECT_EQ(caller.Wait(), 0);  // not killed by SIGXFSZ
  EXPECT_EQ(ScoreFileIn(dir), scores);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  // nodes/ is the watch sockets' folder, this user's part of it empty once the
  // visit has ended; JACKPOTR.LCK the score file's lock file.
  EXPECT_EQ(files, (std::vector<std::string>{"JACKPOTR.CFG", "JACKPOTR.LCK", "JACKPOTR.SCO", "JackPotr.ERR",
                                             "door32.sys", "nodes"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/nodes/u" + std::to_string(geteuid())));
  const std::string log = ReadFile(dir.path() + "/JackPotr.ERR");
  EXPECT_EQ(log.rfind("Jackpotter! ERROR 61 at line 104 on " + kToday + " at ", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(RemoteVisit, TwoNodesAtOnceBothLandInTheScoreFile) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  std::string first = Formats().back().bytes;
  std::string second = first;
  second.replace(second.find("tester"), 6, "second");
  ::mkdir((dir.path() + "/node1").c_str(), 0755);
  ::mkdir((dir.path() + "/node2").c_str(), 0755);
  WriteFile(dir.path() + "/node1/door32.sys", first);
  WriteFile(dir.path() + "/node2/door32.sys", second);
  Caller one(dir.path(), {"JACKPOTR.CFG", dir.path() + "/node1/DOOR32.SYS"}, {});
  Caller two(dir.path(), {"JACKPOTR.CFG", dir.path() + "/node2/DOOR32.SYS"}, {});
  for (Caller* c : {&one, &two}) ToFirstBet(*c);
  for (Caller* c : {&one, &two}) c->Send("0\r");
  for (Caller* c : {&one, &two}) {
    ASSERT_TRUE(c->Expect("] to continue..."));
    c->Send("\r");
    ASSERT_TRUE(c->Expect("Game Scoreboard"));
    c->Send("n\r");
    EXPECT_EQ(c->Wait(), 0);
  }
  const std::string file = ScoreFileIn(dir);
  EXPECT_NE(file.find("\"Tester\",\"" + kToday + "\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"Second\",\"" + kToday + "\""), std::string::npos) << file;
  EXPECT_NE(file.find("\r\n100020000\r\n"), std::string::npos) << file;
}

TEST(RemoteVisit, TheClockFollowsFaketime) {
  // What the faketime wrapper sets: a static program reads it itself.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build is linked dynamically: faketime preloads into it instead";
#endif
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/door32.sys", Formats().back().bytes);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const long seconds_to_target = 3 * 86400L;  // three days on
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR32.SYS"},
                {"JACKPOTR_CLOCK=", "FAKETIME=+" + std::to_string(seconds_to_target)});
  PlayShortVisit(caller, false);
  EXPECT_EQ(caller.Wait(), 0);
  const std::time_t later = now + seconds_to_target;
  std::tm faked{};
  localtime_r(&later, &faked);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &faked);
  EXPECT_NE(ScoreFileIn(dir).find(std::string("\"Tester\",\"") + date + "\""), std::string::npos)
      << ScoreFileIn(dir);
}

// At page length 3 every second line brings a More prompt, the line ends after
// an answer included: each command and question still takes the caller's
// answer, not the More prompt's.
TEST(RemoteVisit, EveryAnswerCountsAtPageLengthThree) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/CALLINFO.BBS", NumberedLines({{1, "Jane Doe"}, {2, "3"}, {5, "60"}, {6, "COLOR"}, {23, "3"},
                                                 {28, "REMOTE"}, {29, "COM1"}, {35, "2"}}));
  Caller caller(dir.path(), {"jackpotr.cfg", dir.path() + "/CALLINFO.BBS"}, {"JACKPOTR_CHANNEL=socket:3"});
  int more_prompts = 0;
  // Continues at each More prompt until text arrives; false when `instead`
  // (where a lost answer leads) comes first.
  auto reach = [&](const std::string& text, const std::string& instead = "Command ") {
    std::vector<std::string> texts = {"]onstop", text};
    if (!instead.empty()) texts.push_back(instead);
    for (;;) {
      const int got = caller.ExpectFirst(texts);
      if (got != 0) return got == 1;
      ++more_prompts;
      caller.Send("c\r");
    }
  };
  ASSERT_TRUE(reach("] to continue...")) << caller.received();
  caller.Send("\r");
  struct Step {
    const char* answer;
    const char* shows;
  };
  for (const Step& step : {Step{"l\r", "Last Week's High Scorer"}, Step{"y\r", "Total Winnings"},
                           Step{"s\r", "to return to "}, Step{"i\r", "ODDS Table"}}) {
    ASSERT_TRUE(reach("Command ")) << step.answer;
    caller.Send(step.answer);
    ASSERT_TRUE(reach(step.shows)) << step.answer << caller.received().substr(caller.received().size() - 300);
    if (std::string(step.shows) == "to return to ") caller.Send("\r");
    if (std::string(step.shows) == "ODDS Table") caller.Send("n\r");
  }
  ASSERT_TRUE(reach("Command "));
  caller.Send("p\r");
  ASSERT_TRUE(reach("] to continue..."));  // the stake
  caller.Send("\r");
  ASSERT_TRUE(reach("Place Your Bet "));
  caller.Send("0\r");
  ASSERT_TRUE(reach("] to continue...", "Game Over!"));
  caller.Send("\r");
  ASSERT_TRUE(reach("Game Scoreboard", "Closing Door"));
  caller.Send("y\r");
  ASSERT_TRUE(reach("to return to ", "Closing Door"));
  caller.Send("\r");
  ASSERT_TRUE(reach("Closing Door and Returning to ", ""));
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_GT(more_prompts, 10);  // the page really was 3 lines
}

// Another board's files for one caller, byte for byte: the formats that carry
// the alias (a NUL-padded PCBOARD.SYS name, DORINFO1.DEF with an empty last
// name, DOOR32.SYS) keep one record over three days, and no padding reaches
// the score file or the bulletins. Its CALLINFO.BBS names the port "1".
TEST(RemoteVisit, ASecondBoardsFilesKeepOneRecordForOneCaller) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS", dir.path() + "/JPANSI.BUL", dir.path() + "/JPTEXT.BUL");
  const std::string fixtures = std::string(FIXTURES_DIR) + "/dropfiles/second-bbs/";
  struct Visit {
    const char* file;
    const char* clock;
    const char* channel;
    Caller::Line line;
  };
  for (const Visit& v : {Visit{"PCBOARD.SYS", "2026-12-15 10:00:00", "socket:3", Caller::Line::Socket},
                         Visit{"DORINFO1.DEF", "2026-12-16 10:00:00", "socket:3", Caller::Line::Socket},
                         Visit{"DOOR32.SYS", "2026-12-17 10:00:00", "socket:3", Caller::Line::Socket},
                         Visit{"CALLINFO.BBS", "2026-12-17 11:00:00", "stdio", Caller::Line::Pty}}) {
    SCOPED_TRACE(v.file);
    WriteFile(dir.path() + "/" + v.file, ReadFile(fixtures + v.file));
    Caller caller(dir.path(), {"jackpotr.cfg", dir.path() + "/" + v.file},
                  {std::string("JACKPOTR_CLOCK=") + v.clock, std::string("JACKPOTR_CHANNEL=") + v.channel}, v.line);
    ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller, false, v.file == std::string("PCBOARD.SYS") ||
                                                          v.file == std::string("CALLINFO.BBS")));
    ASSERT_NO_FATAL_FAILURE(QuitAtTheBet(caller));
    EXPECT_EQ(caller.Wait(), 0);
  }
  const std::string scores = ScoreFileIn(dir);
  std::size_t records = 0;  // player lines have five fields; the header's record lines fewer
  std::istringstream lines(scores);
  for (std::string line; std::getline(lines, line);)
    records += line.rfind("\"Tester22\",", 0) == 0 && std::count(line.begin(), line.end(), ',') == 4;
  EXPECT_EQ(records, 1u) << scores;
  EXPECT_NE(scores.find("\"Tester22\",\"12-17-2026\","), std::string::npos) << scores;
  EXPECT_NE(scores.find("\"Tester Number22\",\"12-17-2026\","), std::string::npos) << scores;
  for (const std::string& text : {scores, ReadFile(dir.path() + "/JPANSI.BUL"), ReadFile(dir.path() + "/JPTEXT.BUL")})
    EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(ReadFile(dir.path() + "/JPTEXT.BUL").find("Tester22"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.path() + "/JackPotr.ERR").find("Error"), std::string::npos) << ReadFile(dir.path() + "/JackPotr.ERR");
}

// A name that carries terminal commands is stored and shown with '?' for
// each control character: the plain bulletin gets no escape at all.
TEST(RemoteVisit, ControlCharactersInANameAreNotPassedOn) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS", dir.path() + "/JPANSI.BUL", dir.path() + "/JPTEXT.BUL");
  WriteFile(dir.path() + "/DOOR.SYS", NumberedLines({{1, "COM1:"}, {2, "38400"}, {4, "1"}, {6, "Y"},
                                             {10, "\x1b[2J\x1b[1;1H\x1b]0;pwned\x07" "EVE"}, {19, "60"},
                                             {20, "GR"}, {21, "24"}}));
  Caller caller(dir.path(), {"jackpotr.cfg", dir.path() + "/DOOR.SYS"}, {"JACKPOTR_CHANNEL=socket:3"});
  PlayShortVisit(caller);
  EXPECT_EQ(caller.Wait(), 0);
  const std::string stored = "\"?[2J?[1;1H?]0;Pwned?Eve\",\"12-15-2026\",500000,0,0\r\n";
  EXPECT_NE(ScoreFileIn(dir).find(stored), std::string::npos) << ScoreFileIn(dir);
  const std::string text = ReadFile(dir.path() + "/JPTEXT.BUL");
  EXPECT_NE(text.find("?[2J?[1;1H?]0;Pwned?Eve"), std::string::npos) << text;
  EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.path() + "/JPANSI.BUL").find("\x1b]0;"), std::string::npos);
}
