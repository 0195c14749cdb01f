// The sysop's own terminal on a local visit, in a tmux pane: keys as today's
// terminals send them, the command shell, a terminal that is not UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "support/caller.h"
#include "support/test_support.h"
#include "support/tmux_pane.h"

using namespace testing_support;

namespace {

constexpr const char* kStatusBarKeys = "[F10]=Return to BBS";

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A local visit waiting at the main menu, in a UTF-8 locale unless
// environment names another; before runs first in the pane's shell,
// environment is added to the door's.
void StartAtMenu(TmuxPane& pane, const ScratchDirectory& dir, const std::string& environment,
                 const std::string& before = "") {
  WriteFirstScoreFile(dir.path());
  StartLocalVisitAtMenu(pane, before + "LC_ALL=C.UTF-8 TERM=tmux-256color " + environment);
}

}  // namespace

TEST(SysopTerminal, AltLettersAreNotTypedAndEveryKeyWakesADarkScreen) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory dir;
  TmuxPane pane(dir.path());
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(pane, dir, ""));
  // Alt-E comes as ESC and e: typed as "e" it would leave the door.
  pane.Keys("M-e s Enter");
  ASSERT_TRUE(pane.Shows("Press [ENTER] to return to Menu")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Command ( P L Y S I E ):"));

  for (const char* key : {"F1", "F6", "F11", "F12", "PPage", "NPage", "IC", "DC", "Home", "End", "M-x"}) {
    pane.Keys("F9");
    ASSERT_TRUE(pane.ShowsNo(kStatusBarKeys)) << key;
    pane.Keys(key);
    ASSERT_TRUE(pane.Shows("Screen writing is now on")) << key << "\n" << pane.Screen();
    ASSERT_TRUE(pane.Shows(kStatusBarKeys)) << key;
  }
  pane.Keys("F10");
  EXPECT_EQ(pane.ExitCode(), 0);
}

TEST(SysopTerminal, TheShellRunsInTheForegroundWithJobControlAndDefaultSignals) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory dir;
  TmuxPane pane(dir.path());
  // A BBS that starts the door in the background leaves these ignored.
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(pane, dir, "SHELL=/bin/sh PS1=shell-prompt:", "trap '' INT QUIT TSTP; "));
  pane.Keys("M-d");
  ASSERT_TRUE(pane.Shows("shell-prompt:")) << pane.Screen();
  const auto rows = pane.Rows();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[2], std::string(20, ' ') + " Type Exit to return to Jackpotter!") << pane.Screen();
  EXPECT_EQ(rows[3], "shell-prompt:");

  // The low seven hex digits: signals 1 to 28, job control's among them.
  pane.Type("case $- in *m*) echo job-control-on;; esac; "
            "sed -n 's/^\\(Sig[IB][a-z]*\\):\\s*[0-9a-f]\\{9\\}/\\1=/p' /proc/self/status");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("\njob-control-on\n")) << pane.Screen();
  ASSERT_TRUE(pane.Shows("\nSigBlk=0000000\n")) << pane.Screen();
  EXPECT_TRUE(pane.Shows("\nSigIgn=0000000\n")) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("job control turned off"), std::string::npos);

  // Ctrl-C in the shell stops the shell's command, never the door. The
  // shell prints "sleeping" before it starts sleep, and until sleep has
  // taken the terminal's foreground a Ctrl-C reaches the shell, which does
  // not stop the sleep it starts a moment later. Typed before the shell's
  // next prompt, the command would be echoed ahead of that prompt and its
  // output would follow the prompt on the prompt's own row.
  pane.Type("echo sleeping; sleep 600; echo slept");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("\nsleeping\n")) << pane.Screen();
  ASSERT_TRUE(pane.RunsInTheForeground("sleep")) << pane.Screen();
  pane.Keys("C-c");
  ASSERT_TRUE(pane.Shows("\nsleeping\n^C\nshell-prompt:")) << pane.Screen();
  pane.Type("echo interrupted");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("\ninterrupted\n")) << pane.Screen();
  pane.Type("exit");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("SysOp has returned from DOS, You may now resume...")) << pane.Screen();
  // The door has its terminal back as it was: keys arrive one by one.
  pane.Keys("y Enter");
  ASSERT_TRUE(pane.Shows("Score: $500,000")) << pane.Screen();
  pane.Keys("F10");
  EXPECT_EQ(pane.ExitCode(), 0);
}

TEST(SysopTerminal, ATerminalThatIsNotUtf8GetsLineDrawing) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory dir;
  TmuxPane pane(dir.path());
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(pane, dir, "LC_ALL=C LANG=C"));
  EXPECT_TRUE(pane.Shows("Jackpotter! Menu\n" + Repeat("\u2500", 29) + "\n")) << pane.Screen();
  pane.Keys("p Enter");
  ASSERT_TRUE(pane.Shows("The House will stake you $500,000."));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Place Your Bet (0=Quit): $")) << pane.Screen();
  const std::string screen = pane.Screen();
  EXPECT_NE(screen.find("\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252C"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2502        \u2502"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"), std::string::npos) << screen;
  pane.Keys("F10");
  EXPECT_EQ(pane.ExitCode(), 0);
}
