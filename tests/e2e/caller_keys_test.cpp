// The keys of today's terminals through a real socket, at every kind of
// prompt: cursor, editing and function keys are one key each and type
// nothing, DEL erases as BS does, a bracketed paste types but only the
// caller's ENTER answers; a sequence cut between two reads is still one key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::string ESC = "\x1b";
const std::string kErase = "\b \b";

// One row at one prompt: the keys sent before ENTER, what the caller sees
// echoed, and what the prompt then holds (which decides what ENTER does).
struct AtPrompt {
  std::string sent, echo, holds;
};
struct Row {
  std::string name;
  AtPrompt bet, menu, more, enterWait;
};

// Keys no prompt has a use for: typed between two digits at the bet prompt
// they leave the two digits; elsewhere the prompt holds nothing.
Row Ignored(const std::string& name, const std::string& keys) {
  return {name, {"1" + keys + "2", "12", "12"}, {keys, "", ""}, {keys, "", ""}, {keys, "", ""}};
}

// Backspace as BS or as DEL: the last character goes, on the screen too.
Row Erasing(const std::string& name, const std::string& backspace) {
  return {name,
          {"12" + backspace + "3", "12" + kErase + "3", "13"},
          {"s" + backspace, "s" + kErase, ""},
          {"n" + backspace, "n" + kErase, ""},
          {backspace, "", ""}};  // nothing may be typed there, so nothing to erase
}

std::vector<Row> Rows() {
  const std::string paste = ESC + "[200~", end = ESC + "[201~";
  return {
      Ignored("F1-F4, SS3", ESC + "OP" + ESC + "OQ" + ESC + "OR" + ESC + "OS"),
      Ignored("F1-F12, CSI ~", ESC + "[11~" + ESC + "[12~" + ESC + "[13~" + ESC + "[14~" + ESC + "[15~" + ESC +
                                   "[17~" + ESC + "[18~" + ESC + "[19~" + ESC + "[20~" + ESC + "[21~" + ESC +
                                   "[23~" + ESC + "[24~"),
      Ignored("F1-F5, Linux console", ESC + "[[A" + ESC + "[[B" + ESC + "[[C" + ESC + "[[D" + ESC + "[[E"),
      Ignored("arrows", ESC + "[A" + ESC + "[B" + ESC + "[C" + ESC + "[D"),
      Ignored("arrows, SS3", ESC + "OA" + ESC + "OB" + ESC + "OC" + ESC + "OD"),
      Ignored("Home, End", ESC + "[H" + ESC + "[K" + ESC + "[F" + ESC + "[1~" + ESC + "[4~" + ESC + "OH" + ESC + "OF"),
      Ignored("PgUp, PgDn", ESC + "[V" + ESC + "[U" + ESC + "[5~" + ESC + "[6~"),
      Ignored("Insert, and Delete as a sequence", ESC + "[@" + ESC + "[2~" + ESC + "[3~"),
      // A paste types its characters; its line ends do not answer.
      {"bracketed paste",
       {paste + "25\r\n" + end, "25", "25"},
       {paste + "s\r\n" + end, "s", "s"},
       {paste + "n\r" + end, "n", "n"},
       {paste + "x\r" + end, "", ""}},
      Erasing("DEL", "\x7f"),
      Erasing("BS", "\b"),
  };
}

// Sends keys and ENTER at a prompt whose text has been read up to its end;
// next is the first text of the answer. Returns what came between: the echo
// and the start of the answer.
std::string Answer(Caller& caller, const std::string& keys, const std::string& next) {
  const std::size_t from = caller.consumed();
  caller.Send(keys + "\r");
  if (!caller.Expect(next)) {
    ADD_FAILURE() << "no " << next << " after the keys: " << caller.received().substr(from);
    return "";
  }
  return caller.received().substr(from, caller.consumed() - next.size() - from);
}

// The echo, then something the door sends (a line end, a colour, a cursor
// move), never a key typed.
void ExpectEcho(const std::string& between, const AtPrompt& at) {
  EXPECT_EQ(between.substr(0, at.echo.size()), at.echo) << between;
  const std::string rest = between.substr(std::min(at.echo.size(), between.size()));
  EXPECT_TRUE(rest.empty() || rest[0] == '\r' || rest[0] == '\x1b') << between;
}

void ToMenuPrompt(Caller& caller) {
  ASSERT_TRUE(caller.Expect("Command "));
  ASSERT_TRUE(caller.Expect(": "));
}

// Last week's high scorer, asked at the menu: what ENTER did must have led to
// this menu prompt and no further. A second pass through the menu between
// would be an ENTER the keys gave.
void ProbeAtTheMenu(Caller& caller) {
  const std::string between = Answer(caller, "l", "Last Week's High Scorer");
  EXPECT_EQ(between.find("Command "), std::string::npos) << between;
  ToMenuPrompt(caller);
}

}  // namespace

TEST(CallerKeys, EveryKeyAtEveryKindOfPrompt) {
  SocketNode node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=0"});
  ASSERT_TRUE(caller.Expect("] to continue..."));
  // A lone LF, the first key after the game has spoken, is ENTER.
  caller.Send("\n");
  ASSERT_NO_FATAL_FAILURE(ToMenuPrompt(caller));

  for (const Row& row : Rows()) {
    SCOPED_TRACE("main menu: " + row.name);
    if (row.menu.holds.empty()) {  // ENTER alone: the menu again
      ExpectEcho(Answer(caller, row.menu.sent, "Command "), row.menu);
      ASSERT_TRUE(caller.Expect(": "));
    } else {  // S: the scoreboard
      ExpectEcho(Answer(caller, row.menu.sent, "to return to "), row.menu);
      ASSERT_TRUE(caller.Expect("Menu"));
      caller.Send("\r");
      ASSERT_NO_FATAL_FAILURE(ToMenuPrompt(caller));
    }
    ASSERT_NO_FATAL_FAILURE(ProbeAtTheMenu(caller));
  }

  for (const Row& row : Rows()) {
    SCOPED_TRACE("ENTER wait: " + row.name);
    caller.Send("s\r");
    ASSERT_TRUE(caller.Expect("to return to "));
    ASSERT_TRUE(caller.Expect("Menu"));
    ExpectEcho(Answer(caller, row.enterWait.sent, "Command "), row.enterWait);  // back to the menu
    ASSERT_TRUE(caller.Expect(": "));
    ASSERT_NO_FATAL_FAILURE(ProbeAtTheMenu(caller));
  }

  for (const Row& row : Rows()) {
    SCOPED_TRACE("More prompt: " + row.name);
    caller.Send("i\r");
    ASSERT_TRUE(caller.Expect("ODDS Table "));
    ASSERT_TRUE(caller.Expect("? "));
    caller.Send("y\r");  // the payoff table pauses once
    ASSERT_TRUE(caller.Expect(" - More - "));
    ASSERT_TRUE(caller.Expect("]onstop"));
    ASSERT_TRUE(caller.Expect(": "));
    // ENTER goes on, erasing the prompt and what it holds (33 + that
    // length); N would have stopped all paging, C or ENTER alone not.
    const std::string between = Answer(caller, row.more.sent, "] to continue...");
    EXPECT_EQ(between.substr(0, row.more.echo.size()), row.more.echo) << between;
    std::string erased;
    for (std::size_t i = 0; i < 33 + row.more.holds.size(); ++i) erased += kErase;
    EXPECT_EQ(between.substr(row.more.echo.size(), erased.size() + 1), erased + "\x1b") << between;
    EXPECT_EQ(between.find(" - More - "), std::string::npos) << between;
    caller.Send("\r");
    ASSERT_NO_FATAL_FAILURE(ToMenuPrompt(caller));
    ASSERT_NO_FATAL_FAILURE(ProbeAtTheMenu(caller));
  }

  caller.Send("p\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));  // the stake
  caller.Send("\r");
  for (const Row& row : Rows()) {
    SCOPED_TRACE("bet prompt: " + row.name);
    ASSERT_TRUE(caller.Expect("(0=Quit):"));
    ASSERT_TRUE(caller.Expect(" $"));
    // ENTER spins what the prompt holds: lost, won, or the super jackpot.
    const std::size_t from = caller.consumed();
    caller.Send(row.bet.sent + "\r");
    const int outcome = caller.ExpectFirst({"You Lost - $", "You Won - $", " - $"});
    ASSERT_GE(outcome, 0) << caller.received().substr(from);
    const std::string between = caller.received().substr(from);
    ExpectEcho(between, row.bet);
    if (outcome == 0) {
      ASSERT_TRUE(caller.Expect(row.bet.holds + ESC));
    }
    // One spin: the bell's toggle answers next, no spin before it.
    ASSERT_TRUE(caller.Expect("(0=Quit):"));
    ASSERT_TRUE(caller.Expect(" $"));
    const std::string before_bell = Answer(caller, "b", "Bell is now O");
    EXPECT_EQ(before_bell.find(" - $"), std::string::npos) << before_bell;
  }
  ASSERT_TRUE(caller.Expect("(0=Quit):"));
  ASSERT_TRUE(caller.Expect(" $"));
  ASSERT_NO_FATAL_FAILURE(QuitAtTheBet(caller));
  EXPECT_EQ(caller.Wait(), 0);
}

// F5 cut after ESC [ 1 by the line: the door has read the first half (its
// echo of the 1 came back) before the rest is sent. A long escape time keeps
// the test free of the machine's speed.
TEST(CallerKeys, ASequenceCutBetweenTwoReadsIsOneKey) {
  SocketNode node;
  Caller caller(node.dir.path(), node.Args(), {"JACKPOTR_PACE=0", "JACKPOTR_ESCAPE_TIME=10000"});
  ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller));
  ASSERT_TRUE(caller.Expect(" $"));
  const std::size_t from = caller.consumed();
  caller.Send("1" + ESC + "[1");
  ASSERT_TRUE(caller.Expect("1"));
  ASSERT_TRUE(caller.AllRead());
  caller.Send("5~2\r");
  ASSERT_GE(caller.ExpectFirst({"You Lost - $", "You Won - $", " - $"}), 0);
  EXPECT_EQ(caller.received().substr(from, 3), "12\x1b") << caller.received().substr(from);
  ASSERT_TRUE(caller.Expect("(0=Quit):"));
  ASSERT_TRUE(caller.Expect(" $"));
  ASSERT_NO_FATAL_FAILURE(QuitAtTheBet(caller));
  EXPECT_EQ(caller.Wait(), 0);
}

// The once-a-day refusal waits for a key to be read. The LF of the Enter
// that started the door may come late, after the refusal is drawn: it is
// still no key. Telnet's Are You There, sent once the door has read the LF,
// is answered while the door waits; then a key ends the wait.
TEST(CallerKeys, ALateLfDoesNotEndTheOnceADayRefusal) {
  SocketNode node;
  {
    Caller first(node.dir.path(), node.Args(), {"JACKPOTR_PACE=0"});
    ASSERT_NO_FATAL_FAILURE(PlayShortVisit(first));
    ASSERT_EQ(first.Wait(), 0);
  }
  Caller again(node.dir.path(), node.Args(), {});
  ASSERT_TRUE(again.Expect("Sorry!\r\n"));
  again.Send("\n");
  ASSERT_TRUE(again.AllRead());
  again.Send("\xFF\xF6");
  ASSERT_TRUE(again.Expect("[Yes]"));
  EXPECT_EQ(again.received().find("Closing Door"), std::string::npos);
  again.Send(ESC + "[A");  // a key of no use does not end it either
  ASSERT_TRUE(again.AllRead());
  again.Send("\xFF\xF6");
  ASSERT_TRUE(again.Expect("[Yes]"));
  EXPECT_EQ(again.received().find("Closing Door"), std::string::npos);
  again.Send("x");
  EXPECT_TRUE(again.Expect("Closing Door"));
  EXPECT_EQ(again.Wait(), 0);
}
