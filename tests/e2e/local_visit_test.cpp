// A whole local visit of the real jackpotr in an 80 x 25 tmux pane, as the
// sysop tries the door: menu items, a few spins, game over, the board.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "support/caller.h"
#include "support/test_support.h"
#include "support/tmux_pane.h"

using namespace testing_support;

namespace {

// A local visit on the settable clock, in its own pane.
void StartLocal(TmuxPane& pane, const std::string& date) {
  pane.Start("TERM=xterm-256color JACKPOTR_CLOCK='" + date + "' " + JACKPOTR_BIN + " local");
}

}  // namespace

TEST(LocalVisit, TheSysopPlaysAWholeVisitAndMayPlayAgain) {
  ScratchDirectory dir;
  WriteFile(dir.path() + "/jackpotr.sco", "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
  {
    TmuxPane pane(dir.path(), "first");
    StartLocal(pane, "2026-12-15 10:00:00");
    ASSERT_TRUE(pane.Shows("Press [ENTER] to continue...")) << pane.Screen();
    const std::string opening = pane.Screen();
    EXPECT_NE(opening.find(std::string(35, ' ') + "Jackpotter!"), std::string::npos) << opening;
    EXPECT_NE(opening.find(" SysOp                        Jackpotter! 2.5a        Local"), std::string::npos);
    EXPECT_NE(opening.find("[Alt-D]=Drop to DOS    [F7]=Chat On    [F9]=Screen Off    [F10]=Return to BBS"),
              std::string::npos);
    pane.Keys("Enter");
    ASSERT_TRUE(pane.Shows("Command ( P L Y S I E ):"));
    EXPECT_NE(pane.Screen().find("$100,000,000"), std::string::npos);

    pane.Keys("y Enter");
    ASSERT_TRUE(pane.Shows("Score: $500,000"));
    pane.Keys("S Enter");
    ASSERT_TRUE(pane.Shows("Press [ENTER] to return to Menu"));
    pane.Keys("Enter");
    pane.Keys("i Enter");
    ASSERT_TRUE(pane.Shows("Do want to see the ODDS Table ([Y]/N)?"));
    pane.Keys("n Enter");
    pane.Keys("p Enter");
    ASSERT_TRUE(pane.Shows("The House will stake you $500,000."));
    pane.Keys("Enter");
    ASSERT_TRUE(pane.Shows("Place Your Bet (0=Quit): $"));
    EXPECT_NE(pane.Screen().find("P R O G R E S S I V E   J A C K P O T T E R !"), std::string::npos);
    pane.Keys("1,000 Enter");
    ASSERT_TRUE(pane.Shows("Turn -   2 of"));
    pane.Keys("Enter");  // the same bet again
    ASSERT_TRUE(pane.Shows("Turn -   3 of"));
    pane.Keys("0 Enter");
    ASSERT_TRUE(pane.Shows("Press [ENTER] to continue..."));
    pane.Keys("Enter");
    ASSERT_TRUE(pane.Shows("Game Over!"));
    ASSERT_TRUE(pane.Shows("Do you want to see Game Scoreboard ([Y]/N)?"));
    pane.Keys("y Enter");
    ASSERT_TRUE(pane.Shows("Press [ENTER] to return to DOS"));
    EXPECT_NE(pane.Screen().find("    1      12-15-2026    SysOp"), std::string::npos) << pane.Screen();
    pane.Keys("Enter");
    EXPECT_EQ(pane.ExitCode(), 0);
  }
  const std::string file = ReadFile(dir.path() + "/jackpotr.sco");
  EXPECT_NE(file.find("\"SysOp\",\"12-15-2026\","), std::string::npos) << file;
  EXPECT_NE(file.find("\r\n100010000\r\n"), std::string::npos) << file;

  // The sysop is never held to once a day.
  TmuxPane again(dir.path(), "again");
  StartLocal(again, "2026-12-15 11:00:00");
  ASSERT_TRUE(again.Shows("Press [ENTER] to continue..."));
  again.Keys("Enter");
  ASSERT_TRUE(again.Shows("Command ( P L Y S I E ):")) << again.Screen();
  again.Keys("e Enter");
  ASSERT_TRUE(again.Shows("Press [ENTER] to return to DOS"));
  again.Keys("Enter");
  EXPECT_EQ(again.ExitCode(), 0);
}

// A terminal smaller than 80 x 25 holds the visit back. The sysop may leave
// there with q, Esc or Ctrl-C, or close the window: nothing is saved, since
// nobody played. Made larger, the visit begins.
TEST(LocalVisit, TooSmallTerminalCanBeLeftWithoutASave) {
  // Next reset on Monday 12-21-2026: loading it changes nothing, only a save would.
  const std::string scores = "740336\r\n100000000\r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n";
  for (const std::string way : {"q", "Escape", "C-c", "close", "resize"}) {
    SCOPED_TRACE(way);
    ScratchDirectory dir;
    WriteFile(dir.path() + "/jackpotr.sco", scores);
    TmuxPane pane(dir.path());
    // The program keeps the shell's process id, so the test can tell when it ends.
    // A sanitizer build's leak check at exit stops the program's threads with
    // ptrace, and the hang-up signals of a closed window arriving meanwhile can
    // stall it for good: this case is about leaving, so it runs without one.
    const std::string leak_check = way == "close" ? "ASAN_OPTIONS=detect_leaks=0 " : "";
    pane.Start("sh -c " + ShellQuote("echo $$ > jackpotr.pid; " + leak_check +
                                     "TERM=xterm-256color JACKPOTR_CLOCK='2026-12-15 "
                                     "10:00:00' exec " + std::string(JACKPOTR_BIN) + " local"),
               72, 20);
    ASSERT_TRUE(pane.Shows("needs an 80 x 25 terminal; this one is 72 x 20")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("press q, Esc or Ctrl-C to leave"), std::string::npos);
    const int pid = std::atoi(ReadFile(dir.path() + "/jackpotr.pid").c_str());
    ASSERT_GT(pid, 0);
    pane.Keys("x Enter");  // any other key is not kept for the visit
    if (way == "resize") {
      pane.Resize(80, 25);
      ASSERT_TRUE(pane.Shows("Press [ENTER] to continue...")) << pane.Screen();
      pane.Keys("Enter");
      ASSERT_TRUE(pane.Shows("Command ( P L Y S I E ):")) << pane.Screen();
      pane.Keys("F10");
      EXPECT_EQ(pane.ExitCode(), 0);
      continue;
    }
    if (way == "close") {
      pane.Kill();
      // Gone, or a zombie nobody has reaped yet.
      EXPECT_TRUE(Eventually([&] {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        return kill(pid, 0) != 0 || stat.find(") Z ") != std::string::npos;
      }));
    } else {
      pane.Keys(way);
      EXPECT_EQ(pane.ExitCode(), 0);
    }
    EXPECT_EQ(ReadFile(dir.path() + "/jackpotr.sco"), scores);
  }
}

TEST(LocalVisit, UsageScreenOnAnEmptyCommandLine) {
  ScratchDirectory dir;
  TmuxPane pane(dir.path());
  pane.Start(JACKPOTR_BIN);
  ASSERT_TRUE(pane.Shows("Pausing for 5 seconds......"));
  const std::string screen = pane.Screen();
  EXPECT_EQ(screen.substr(0, 24), "Improper command line!\n\n");
  EXPECT_NE(screen.find("JACKPOTR JACKPOTR.CFG 'Full pathname to BBS info file'\n\nLocal testing mode"),
            std::string::npos);
  EXPECT_EQ(pane.ExitCode(), 0);
  EXPECT_TRUE(ReadFile(dir.path() + "/JackPotr.ERR").empty());  // nothing logged
}

TEST(LocalVisit, SysopKeysThroughTheTerminal) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  TmuxPane pane(dir.path());
  ASSERT_NO_FATAL_FAILURE(StartLocalVisitAtMenu(pane, "SHELL=/bin/sh PS1=shell-prompt: TERM=xterm-256color"));

  pane.Keys("Up");  // five more minutes
  ASSERT_TRUE(pane.Shows("Local               1004")) << pane.Screen();
  pane.Keys("F9");  // screen off: blank, status bar and all
  pane.ShowsNo("Command");  // only a wait: the check follows
  EXPECT_EQ(pane.Screen().find("Jackpotter! 2.5a"), std::string::npos);
  pane.Keys("x");  // any key only turns it on again
  ASSERT_TRUE(pane.Shows("Screen writing is now on")) << pane.Screen();
  ASSERT_TRUE(pane.Shows("[F10]=Return to BBS"));
  pane.Keys("M-d");  // Alt-D: the command shell
  ASSERT_TRUE(pane.Shows("shell-prompt:")) << pane.Screen();
  pane.Keys("echo shell-was-here Enter");
  ASSERT_TRUE(pane.Shows("shell-was-here"));
  pane.Keys("exit Enter");
  ASSERT_TRUE(pane.Shows("SysOp has returned from DOS, You may now resume...")) << pane.Screen();
  pane.Keys("F10");
  EXPECT_EQ(pane.ExitCode(), 0);
}
