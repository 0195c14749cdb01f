// The real jpsetup binary in an 80 x 25 tmux pane, driven as a sysop would
// drive it: keys sent to the pane, the screen read back, the files checked.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace {

using testing_support::ReadFile;
using testing_support::ShellQuote;

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Two runs in one scratch directory: the first fills a new form and saves, the second loads what
// the first wrote and saves again unchanged. The second run's checks depend on the files the first
// run left.
TEST(JpsetupInTerminal, SysopFillsTheFormSavesAndRunsItAgain) {
  if (!testing_support::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::ScratchDirectory dir;
  // tmux reports the screen as UTF-8, so the form's box characters come back as these Unicode code
  // points.
  const std::string bar = "\u2502", dash = "\u2500";

  {
    testing_support::TmuxPane pane(dir.path(), "first");
    pane.Start("LC_ALL=C.UTF-8 " + ShellQuote(JPSETUP_BIN));
    ASSERT_TRUE(pane.Shows("JackpotteR! Setup Utility"));
    const auto screen = pane.Rows();
    // Rows 0 to 21 are indexed below, so a screen shorter than 22 rows would read past the end.
    ASSERT_GE(screen.size(), 22u);
    EXPECT_EQ(screen[0], "\u250C" + Repeat(dash, 78) + "\u2510");
    EXPECT_EQ(screen[3], "\u251C" + Repeat(dash, 78) + "\u2524");
    EXPECT_EQ(screen[21], "\u2514" + Repeat(dash, 78) + "\u2518");
    EXPECT_EQ(screen[13], bar + "    COM3:     03E8h      4" + std::string(52, ' ') + bar);
    EXPECT_EQ(screen[20], bar + "Name of BBS as it will appear on the opening screen." +
                              std::string(26, ' ') + bar);

    // Typing starts on the BBS name, the first field; each Enter moves on one field.
    pane.Type("Sysop's Haven");
    pane.Keys("Enter");
    pane.Type("C:\\BBS\\BULL4.SCR");
    // Enter ends the ANSI path, Enter passes the ASCII path, which stays blank, and Ctrl-Y clears
    // the COM3 address so that 2F8 does not overwrite only the first digits of 03E8.
    pane.Keys("Enter Enter C-y");
    pane.Type("2F8");
    pane.Keys("Enter");
    // 9 is outside 2 to 7, so the editor stays on COM3's IRQ and the 5 typed next replaces it.
    pane.Type("9");
    pane.Keys("Enter");
    pane.Type("5");
    // Down leaves the IRQ only because 5 is accepted; the COM4 help text proves the move, and Up
    // proves the way back.
    pane.Keys("Down");
    ASSERT_TRUE(pane.Shows("Base Address of COM4"));
    pane.Keys("Up");
    ASSERT_TRUE(pane.Shows("Hardware Interrupt of COM3"));
    pane.Keys("Escape");
    ASSERT_TRUE(pane.Shows("Save Configuration File (Y/N)?"));
    pane.Keys("Y");
    ASSERT_TRUE(pane.Ended());
    EXPECT_EQ(pane.ExitCode(), 0);
    // The last picture stays on the terminal.
    EXPECT_EQ(
        pane.Rows()[6].substr(0, std::string(bar + "    BBS Name    : Sysop's Haven").size()),
        bar + "    BBS Name    : Sysop's Haven");
    // Under it, what was written where.
    EXPECT_TRUE(pane.Shows("jpsetup: configuration saved in " + dir.path() + "/JACKPOTR.CFG;")) << pane.Screen();
  }

  // 168 bytes: 2 leading bytes, 30 zeros, the name and the ANSI path each padded with blanks to 40
  // (13 + 27, 16 + 24), a blank 40-byte ASCII path, 8 zeros and 8 bytes for the COM3 and COM4
  // fields.
  const std::string expected = std::string("\x19\x00", 2) + std::string(30, '\0') +
                               "Sysop's Haven" + std::string(27, ' ') + "C:\\BBS\\BULL4.SCR" +
                               std::string(24, ' ') + std::string(40, ' ') + std::string(8, '\0') +
                               std::string("\xF8\x02\x05\x00\xE8\x02\x03\x00", 8);
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.CFG"), expected);
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.SCO"),
            "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");

  // A season later: the game owns the score file now.
  const std::string scores =
      "728000 \r\n123456789 \r\n\"Ann\",\"03-01-1995\",9000000\r\n\"\",0\r\n\"\",\"\",0\r\n"
      "\"Ann\",\"03-01-1995\",9000000,8600000,100000\r\n";
  // A score file the game has filled stands in for the fresh one, so the second run can show it
  // leaves an existing score file alone.
  testing_support::WriteFile(dir.path() + "/JACKPOTR.SCO", scores);
  {
    testing_support::TmuxPane pane(dir.path(), "again");
    pane.Start("LC_ALL=C.UTF-8 " + ShellQuote(JPSETUP_BIN));
    // The loaded name on the screen shows the second run read the saved file.
    ASSERT_TRUE(pane.Shows("Sysop's Haven"));
    const auto screen = pane.Rows();
    // The COM3 row now shows the values from the first run, not the defaults on row 13.
    EXPECT_EQ(screen[13], bar + "    COM3:     02F8h      5" + std::string(52, ' ') + bar);
    pane.Keys("Escape");
    ASSERT_TRUE(pane.Shows("Save Configuration File (Y/N)?"));
    pane.Keys("y");
    ASSERT_TRUE(pane.Ended());
  }
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.SCO"), scores);
  // Saving the loaded values without edits must give back the same bytes.
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.CFG"), expected);
}

TEST(JpsetupInTerminal, KeysTheFormDoesNotUseBeepAndAltIsNotEscape) {
  if (!testing_support::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::ScratchDirectory dir;
  testing_support::TmuxPane pane(dir.path());
  pane.Start("LC_ALL=C.UTF-8 TERM=tmux-256color " + ShellQuote(JPSETUP_BIN));
  ASSERT_TRUE(pane.Shows("JackpotteR! Setup Utility"));
  // The name is typed first so the saved bytes later show the keys below changed nothing.
  pane.Type("Haven");
  // Alt-E and Alt-X come as ESC and the letter: neither may end the form.
  pane.Keys("F1 F6 F11 F12 PPage NPage M-e M-x");
  // The eight keys in the line above each ring the bell; they arrive through tmux asynchronously,
  // so the count is polled rather than read once.
  ASSERT_TRUE(testing_support::Eventually([&] { return pane.Bells() >= 8; })) << pane.Bells();
  pane.Keys("Escape");  // a lone ESC still ends it
  ASSERT_TRUE(pane.Shows("Save Configuration File (Y/N)?")) << pane.Screen();
  // Still eight after the lone Escape: ending the form rings no bell, and neither M-e nor M-x
  // ended it early.
  EXPECT_EQ(pane.Bells(), 8);
  pane.Keys("y");
  EXPECT_EQ(pane.ExitCode(), 0);
  // The BBS name field starts at byte 32, after 2 bytes and 30 zeros, and holds 40 characters
  // padded with blanks.
  EXPECT_EQ(ReadFile(dir.path() + "/JACKPOTR.CFG").substr(32, 40), "Haven" + std::string(35, ' '));
}

TEST(JpsetupInTerminal, ATerminalThatIsNotUtf8GetsLineDrawingThenAsciiAtTheEnd) {
  if (!testing_support::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::ScratchDirectory dir;
  testing_support::TmuxPane pane(dir.path());
  // The C locale cannot show UTF-8, yet the live form still draws boxes; only the picture left
  // behind at exit turns into ASCII.
  pane.Start("LC_ALL=C LANG=C TERM=tmux-256color " + ShellQuote(JPSETUP_BIN));
  ASSERT_TRUE(pane.Shows("JackpotteR! Setup Utility"));
  const std::string bar = "\u2502", dash = "\u2500";
  auto rows = pane.Rows();
  ASSERT_GE(rows.size(), 22u) << pane.Screen();
  EXPECT_EQ(rows[0], "\u250C" + Repeat(dash, 78) + "\u2510");
  EXPECT_EQ(rows[3], "\u251C" + Repeat(dash, 78) + "\u2524");
  EXPECT_EQ(rows[13], bar + "    COM3:     03E8h      4" + std::string(52, ' ') + bar);
  EXPECT_EQ(rows[21], "\u2514" + Repeat(dash, 78) + "\u2518");
  pane.Keys("Escape");
  ASSERT_TRUE(pane.Shows("Save Configuration File (Y/N)?"));
  pane.Keys("n");
  EXPECT_EQ(pane.ExitCode(), 0);
  // The last picture stays behind as plain text the locale can show.
  rows = pane.Rows();
  ASSERT_GE(rows.size(), 22u) << pane.Screen();
  // After the program ends, corners become '+', lines '-' and bars '|'.
  EXPECT_EQ(rows[0], "+" + std::string(78, '-') + "+");
  EXPECT_EQ(rows[13], "|    COM3:     03E8h      4" + std::string(52, ' ') + "|");
  EXPECT_EQ(rows[21], "+" + std::string(78, '-') + "+");
}

}  // namespace
