// A caller with a screen reader, through a real socket: the first line names
// the key, the display question's fourth answer takes reader mode, and from
// there every line is plain text a speech program can say, with each fact
// the other modes show.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/caller.h"
#include "support/sysop_console.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::string kUp = "\x1bOA", kDown = "\x1bOB";  // the sysop's arrows on an xterm

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool Ordinary(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string(" .,;:!?'\"()-$/&%").find(c) != std::string::npos;
}

}  // namespace

TEST(ReaderVisit, EveryLineIsPlainAndEveryFactIsSaid) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  // No ANSI: the display question is asked; 6.5 minutes, so that the sysop's
  // taking 5 brings the warning at once.
  WriteFile(dir.path() + "/SFDOORS.DAT",
            NumberedLines({{2, "JANE DOE"}, {5, "14400"}, {6, "1"}, {7, "6.5"}, {10, "FALSE"}, {24, "2"}}));
  Console console;
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/SFDOORS.DAT"},
                {"JACKPOTR_PACE=off", "JACKPOTR_CHANNEL=socket:3", "JACKPOTR_CONSOLE=" + console.path(),
                 "TERM=xterm"});

  // The very first line says which key takes reader mode.
  ASSERT_TRUE(caller.Expect("] to continue..."));
  ASSERT_EQ(LinesOf(caller.received()).at(0),
            "Screen reader users: type R and Enter at the first prompt for plain text.");
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Your Choice - (1,2,3,4): "));
  const std::size_t from = caller.received().size();
  caller.Send("4\r");

  const std::string menu = "Your choice, P, L, Y, S, I, or E to exit: ";
  ASSERT_TRUE(caller.Expect(menu));
  caller.Send("i\r");
  ASSERT_TRUE(caller.Expect("See the payoff table? Type Y or N; Enter means yes: "));
  caller.Send("y\r");
  ASSERT_TRUE(caller.Expect("End of the payoff table."));
  ASSERT_TRUE(caller.Expect("Press Enter to continue. "));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect(menu));
  caller.Send("p\r");
  ASSERT_TRUE(caller.Expect("Press Enter to continue. "));  // the newcomer's stake
  caller.Send("\r");

  // $1 a spin until one wins (about one spin in three does; 20 turns and
  // one more a win).
  ASSERT_TRUE(caller.Expect("Your bet in dollars, or 0 to end the game: "));
  caller.Send("1\r");
  int spins = 0, wins = 0;
  for (;;) {
    const int outcome = caller.ExpectFirst({"You won $", "You lost $"});
    ASSERT_GE(outcome, 0) << caller.received().substr(from);
    ++spins;
    wins += outcome == 0;
    const int next = caller.ExpectFirst({"0 ends the game: ", "Game Over!"});
    ASSERT_EQ(next, 0) << "no win in " << spins << " spins";
    if (wins > 0) break;
    caller.Send("\r");  // the same bet again
  }

  // The sysop takes 5 minutes (the warning comes), then gives them back.
  console.Type(kDown);
  ASSERT_TRUE(caller.Expect("You have 1 minute left.\a"));
  ASSERT_TRUE(caller.Expect("The sysop took 5 minutes of your time. You have 1 minute left.")) << caller.received().substr(caller.received().size() - 300);
  console.Type(kUp);
  ASSERT_TRUE(caller.Expect("The sysop gave you 5 minutes more. You have 6 minutes left."));

  caller.Send("0\r");
  ASSERT_TRUE(caller.Expect("See the scoreboard? Type Y or N; Enter means yes: "));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Press Enter to return to Test BBS. "));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Goodbye."));
  EXPECT_EQ(caller.Wait(), 0);

  const std::string visit = caller.received().substr(from);
  std::size_t printable = 0, unusual = 0, bells = 0;
  for (char c : visit) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\a') ++bells;
    if (byte < 0x20) {
      EXPECT_TRUE(c == '\r' || c == '\n' || c == '\a') << "byte " << int{byte} << " in reader mode";
      continue;
    }
    ++printable;
    unusual += !Ordinary(c);
  }
  EXPECT_LE(unusual * 20, printable) << unusual << " of " << printable;
  EXPECT_EQ(bells, static_cast<std::size_t>(wins) + 1);  // a bell a win, one for the warning

  // One line a spin, each naming its five symbols, with the outcome and the
  // bankroll in words after it.
  const std::regex reels("Reels: (Cherry|Orange|Lemon|Plum|Bar|Bell)(, (Cherry|Orange|Lemon|Plum|Bar|Bell)){4}\\.");
  const std::vector<std::string> lines = LinesOf(visit);
  int reel_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Reels:", 0) != 0) continue;
    ++reel_lines;
    EXPECT_TRUE(std::regex_match(lines[i], reels)) << lines[i];
    ASSERT_LT(i + 2, lines.size());
    EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex("You (won|lost) \\$[0-9,]+\\.\a?"))) << lines[i + 1];
    EXPECT_TRUE(std::regex_match(lines[i + 2], std::regex("Bankroll \\$[0-9,]+\\."))) << lines[i + 2];
  }
  EXPECT_EQ(reel_lines, spins);

  // The facts of the other modes' screens, each in words.
  for (const std::string fact :
       {"The progressive jackpot is up to $100,000,000.", "Five Bars win the super jackpot.",
        "Five Cherries pay 100 to 1.", "The House will stake you $500,000.", "Turn 1 of 20.",
        "Bankroll $500,000.", "Time left: 6 minutes.", "Turn 2 of ", "Game Over!", "Your stats as of 12-15-2026.", "Score: $",
        "Total winnings: $", "Total losses: $", "Jackpotter! scoreboard, 1 player.",
        "All-time high scorer: Jane Doe, with $", "Rank 1: Jane Doe, $", ", last played 12-15-2026.",
        "Closing the door and returning you to the BBS. Goodbye."})
    EXPECT_NE(visit.find(fact), std::string::npos) << fact;
}

// A caller whose drop file says ANSI takes reader mode with R alone at the
// title's prompt: the paste marks are taken back at once, and nothing after
// is an escape sequence. Other typing that holds an R keeps the mode.
TEST(ReaderVisit, AnAnsiCallerTakesItWithRAloneAtTheTitle) {
  struct Case {
    std::string typed;
    bool reader;
  };
  for (const Case& c : {Case{"r\r", true}, Case{"R\r", true}, Case{"car\r", false}}) {
    SCOPED_TRACE(c.typed);
    ScratchDirectory dir;
    WriteFirstScoreFile(dir.path());
    WriteConfiguration(dir.path(), "Test BBS");
    WriteFile(dir.path() + "/door32.sys",
              ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/door32.sys").replace(3, 2, "3"));
    Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/door32.sys"},
                  {"JACKPOTR_PACE=off", "JACKPOTR_CHANNEL=socket:3"});
    ASSERT_TRUE(caller.Expect("] to continue..."));
    caller.Send(c.typed);
    if (!c.reader) {
      ASSERT_TRUE(caller.Expect("Command "));
      EXPECT_NE(caller.received().find("Jackpotter! Menu"), std::string::npos);  // the ANSI menu
      EXPECT_EQ(caller.received().find("Main menu."), std::string::npos);
      LeaveFromTheMenu(caller);
      continue;
    }
    ASSERT_TRUE(caller.Expect("Your choice, P, L, Y, S, I, or E to exit: "));
    caller.Send("e\r");
    ASSERT_TRUE(caller.Expect("Press Enter to return to Test BBS. "));
    caller.Send("\r");
    ASSERT_TRUE(caller.Expect("Goodbye."));
    EXPECT_EQ(caller.Wait(), 0);
    const std::string& got = caller.received();
    const std::size_t off = got.find("\x1b[?2004l");
    ASSERT_NE(off, std::string::npos);
    EXPECT_EQ(got.find('\x1b', off + 1), std::string::npos) << got.substr(off);
    EXPECT_NE(got.find("Jackpotter! scoreboard, 0 players.", off), std::string::npos);
  }
}
