// The round: bets as typed, quitting, redraw and bell keys, repeating a bet,
// turns and their limit, and what a win, a loss and the super jackpot show,
// in the ANSI modes (on the caller's terminal) and in the text-only mode.
#include <gtest/gtest.h>

#include <regex>

#include "host/hardware/keyboard.h"
#include "machine_bench.h"

using namespace machine_test;

namespace {

std::string At(const testing_support::AnsiScreen& s, int row, int column, std::size_t length) {
  return s.Row(row).substr(static_cast<std::size_t>(column - 1), length);
}

// The caller was sent text at row;column (a colour sequence may come between).
bool Sent(const std::string& sent, int row, int column, const std::string& text) {
  const std::string move = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  for (std::size_t at = sent.find(move); at != std::string::npos; at = sent.find(move, at + 1)) {
    std::size_t next = at + move.size();
    if (sent.compare(next, 2, "\x1b[") == 0 && sent.find('m', next) != std::string::npos)
      next = sent.find('m', next) + 1;
    if (sent.compare(next, text.size(), text) == 0) return true;
  }
  return false;
}

std::string CashLine(double amount) { return "Cash on Hand-" + PadLeft(MoneyText(amount), 18) + "\r\n"; }

}  // namespace

TEST(RoundBets, TypedAmountsWithCommasAndZeroBets) {
  struct Case {
    std::string typed;
    double bet;
  };
  for (const Case& c : {Case{"1,000", 1000}, Case{"1000", 1000}, Case{"1,0,0", 100}, Case{"00", 0},
                        Case{"0,", 0}, Case{",", 0}}) {
    Bench b;
    b.Type(c.typed + "\r", b.Loss());
    b.Type("0\r");
    ASSERT_TRUE(b.Play()) << c.typed;
    EXPECT_EQ(b.door.game.bet, c.bet) << c.typed;
    EXPECT_EQ(b.door.game.turnNumber, 2) << c.typed;
    EXPECT_EQ(b.door.game.currentScore, 500000 - c.bet) << c.typed;
    EXPECT_EQ(b.door.game.visitLosses, c.bet) << c.typed;
    const auto screen = b.CallerScreen();
    EXPECT_EQ(At(screen, 17, 31, 20), PadRight("You Lost - $" + InsertCommas(NumberText(c.bet)), 20));
    EXPECT_EQ(At(screen, 21, 17, 10), PadRight(MoneyText(c.bet), 10));
    EXPECT_EQ(screen.At(17, 31).color, 12);
  }
}

TEST(RoundBets, ZeroBetThatWinsPaysNothingButEarnsATurn) {
  Bench b;
  b.Type("0,\r", b.Win2to1());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.currentScore, 500000);
  EXPECT_EQ(b.door.game.visitWinnings, 0);
  EXPECT_EQ(b.door.game.turnLimit, 21);
  EXPECT_EQ(At(b.CallerScreen(), 4, 46, 3), " 21");
}

TEST(RoundBets, ZeroOrEnterOnTheFirstTurnEndsWithoutASpin) {
  for (const std::string typed : {"0\r", "\r"}) {
    Bench b;
    b.Type(typed);
    ASSERT_TRUE(b.Play());
    EXPECT_EQ(b.door.game.turnNumber, 1);
    EXPECT_EQ(b.door.game.currentScore, 500000);
    EXPECT_EQ(b.port.sent.find(ESC + "[9;67H"), std::string::npos);  // no lever pulled
    const auto screen = b.CallerScreen();
    EXPECT_EQ(At(screen, 16, 23, 26), "Place Your Bet (0=Quit): $");
    EXPECT_EQ(At(screen, 20, 61, 18), "          $500,000");
    EXPECT_EQ(At(screen, 4, 40, 9), "  1 of 20");
  }
}

TEST(RoundBets, InvalidAndTooLargeBetsAskAgain) {
  Bench b;
  b.door.game.currentScore = 1000;
  b.Type("5B\r");
  b.Type("1001\r");
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 1);
  EXPECT_EQ(b.door.game.currentScore, 1000);
  EXPECT_NE(b.port.sent.find("      Invalid Bet, "), std::string::npos);
  const auto screen = b.CallerScreen();
  EXPECT_EQ(At(screen, 17, 22, 34), "You bet more MONEY than you have!!");
  EXPECT_EQ(screen.At(17, 22).color, 12);
  EXPECT_EQ(screen.At(17, 35).color, 10);
  // Neither shows the status again: it was drawn once.
  EXPECT_EQ(Count(b.port.sent, ESC + "[20;61H"), 1);
}

TEST(RoundBets, InvalidBetMessage) {
  Bench b;
  b.Type("5B\r");
  b.Type("0\r", [&b] {
    const auto screen = b.CallerScreen();
    EXPECT_EQ(At(screen, 17, 22, 29), "      Invalid Bet, Bet again!");
    EXPECT_EQ(screen.At(17, 28).color, 12);
    EXPECT_EQ(screen.At(17, 41).color, 14);
    EXPECT_EQ(At(screen, 16, 49, 15), std::string(15, ' '));  // the typed bet is gone
  });
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 1);
}

TEST(RoundKeys, RedrawAndBellToggleLookOnlyAtTheFirstCharacter) {
  Bench b;
  b.Type("100\r", b.Loss());
  b.Type("R5\r");
  b.Type("B12\r", [&b] { EXPECT_EQ(Count(b.port.sent, ESC + "[2J"), 2); });
  b.Type("0\r", [&b] {
    EXPECT_FALSE(b.door.game.bellOn);
    EXPECT_EQ(b.door.game.bellText, "");
    EXPECT_EQ(At(b.CallerScreen(), 17, 16, 48), "                 Bell is now Off                ");
  });
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 2);
  const auto screen = b.CallerScreen();
  EXPECT_EQ(At(screen, 20, 17, 5), "$0   ");      // refilled after the redraw
  EXPECT_EQ(At(screen, 21, 17, 5), "$100 ");
  EXPECT_EQ(At(screen, 20, 61, 18), "          $499,900");
  EXPECT_EQ(At(screen, 4, 40, 9), "  2 of 20");
}

TEST(RoundKeys, BellComesBackOn) {
  Bench b;
  b.Type("b\r");
  b.Type("B\r");
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_TRUE(b.door.game.bellOn);
  EXPECT_EQ(b.door.game.bellText, "\a");
  EXPECT_EQ(At(b.CallerScreen(), 17, 16, 48), "                 Bell is now On                 ");
}

TEST(RoundRepeat, EnterRepeatsTheLastBetAndChecksItAgain) {
  Bench b;
  b.door.game.currentScore = 1000;
  b.Type("400\r", b.Loss());
  b.Type("\r", b.Loss());
  b.Type("\r");  // 400 against the 200 left
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 3);
  EXPECT_EQ(b.door.game.visitLosses, 800);
  EXPECT_EQ(b.door.game.currentScore, 200);
  EXPECT_TRUE(Sent(b.port.sent, 16, 49, "400"));
  EXPECT_EQ(At(b.CallerScreen(), 17, 22, 34), "You bet more MONEY than you have!!");
}

TEST(RoundRepeat, EnterRepeatsTheLastAcceptedBetNotARefusedOne) {
  Bench b;
  b.door.game.currentScore = 1000;
  b.Type("300\r", b.Loss());
  b.Type("5000\r");  // refused: more than the 700 left
  b.Type("\r", b.Loss());  // repeats 300
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 3);
  EXPECT_EQ(b.door.game.currentScore, 400);
  EXPECT_EQ(b.door.game.bet, 300);
}

TEST(RoundRepeat, EnterAfterChatRedrawsInsteadOfRepeating) {
  Bench b;
  b.Type("100\r", b.Loss());
  b.Type("\r", [&b] { b.door.con.redrawNeeded = true; });  // the sysop chatted meanwhile
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 2);
  EXPECT_FALSE(b.door.con.redrawNeeded);
  EXPECT_EQ(Count(b.port.sent, ESC + "[2J"), 2);
}

TEST(RoundEnd, LosingTheWholeBankrollEndsAtOnce) {
  Bench b;
  b.door.game.currentScore = 1000;
  b.Type("1000\r", b.Loss());  // nothing more typed: a further prompt would wait
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 2);
  EXPECT_EQ(b.door.game.currentScore, 0);
  EXPECT_EQ(At(b.CallerScreen(), 20, 61, 18), "                $0");
}

TEST(RoundEnd, FiveWinsGiveTwentyFiveTurns) {
  Bench b;
  for (int i = 0; i < 5; ++i) b.Type("10\r", b.Win2to1());
  for (int i = 0; i < 20; ++i) b.Type("10\r", b.Loss());
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 26);
  EXPECT_EQ(b.door.game.turnLimit, 25);
  EXPECT_EQ(b.door.game.visitWinnings, 100);
  EXPECT_EQ(b.door.game.visitLosses, 200);
  EXPECT_EQ(b.door.game.currentScore, 499900);
  EXPECT_TRUE(Sent(b.port.sent, 4, 40, " 21"));
  const auto screen = b.CallerScreen();
  EXPECT_EQ(At(screen, 4, 40, 9), " 25 of 25");
  EXPECT_EQ(At(screen, 20, 61, 18), "          $499,900");
}

TEST(RoundOutcome, WinFlashesAndShowsTheAmountAndTotal) {
  Bench b;
  b.Type("1,000\r", b.Win2to1());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.currentScore, 502000);
  const auto screen = b.CallerScreen();
  EXPECT_EQ(screen.bells(), 20);
  EXPECT_EQ(At(screen, 17, 31, 16), "You Won - $2,000");
  EXPECT_EQ(screen.At(17, 31).color, 10);
  EXPECT_EQ(At(screen, 20, 17, 6), "$2,000");
  EXPECT_EQ(At(screen, 12, 19, 7), "Cherry ");
  EXPECT_EQ(screen.At(12, 19).color, 12);
  EXPECT_EQ(At(screen, 12, 55, 7), "Orange ");
}

TEST(RoundOutcome, SuperJackpotAnnouncedWithThreeFlashes) {
  Bench b;
  b.door.header.superJackpot = 123000000;
  b.Type("1000\r", b.Jackpot());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.currentScore, 500000 + 123001000);
  EXPECT_EQ(b.door.header.superJackpot, 100000000);
  EXPECT_TRUE(b.door.game.jackpotWon);
  EXPECT_EQ(b.door.game.turnLimit, 21);
  const auto screen = b.CallerScreen();
  EXPECT_EQ(screen.bells(), 60);
  EXPECT_EQ(At(screen, 17, 16, 48), "S U P E R  J A C K P O T  You Win - $123,001,000");
  EXPECT_EQ(screen.At(17, 16).color, 15);
  EXPECT_EQ(screen.At(17, 18).color, 6);
  EXPECT_EQ(screen.At(17, 52).color, 10);
  for (int column = 19; column <= 55; column += 9) EXPECT_EQ(At(screen, 12, column, 7), "=Bar   ");
  EXPECT_EQ(At(screen, 20, 17, 12), "$123,001,000");  // the winnings field at once
  EXPECT_EQ(At(screen, 20, 61, 18), "      $123,501,000");
}

TEST(RoundStart, BrokeCallerGetsTwoEmptyLinesAndNoGame) {
  for (Mode mode : {Mode::Color, Mode::Text}) {
    Bench b(mode);
    b.door.game.currentScore = 0;
    ASSERT_TRUE(b.Play());
    EXPECT_EQ(b.door.game.turnNumber, 0);
    EXPECT_EQ(b.port.sent.find(ESC + "[2J"), std::string::npos);
    EXPECT_EQ(b.port.sent.substr(b.port.sent.size() - 4), "\r\n\r\n");
    EXPECT_EQ(Count(b.port.sent, "\r\n"), 2);
  }
}

TEST(RoundStart, NewPlayerIsToldAboutTheStake) {
  Bench b(Mode::Text);
  b.door.game.newPlayer = true;
  b.Type("\r");
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  const std::string start =
      "The House will stake you $500,000.\r\n"
      "Play Wisely!  If you go broke you will\r\n"
      "have to wait till NEXT Monday to play again.\r\n"
      "\r\n"
      "Press [ENTER] to continue...\r\n\r\n\r\n\r\n" +
      CashLine(500000);
  EXPECT_EQ(b.port.sent.substr(0, start.size()), start);
}

TEST(RoundMono, NoColourSequencesReachTheCaller) {
  Bench b(Mode::MonoAnsi);
  b.Type("10\r", b.Win2to1());
  b.Type("10\r", b.Loss());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_FALSE(std::regex_search(b.port.sent, std::regex("\x1b\\[[0-9;]*m")));
  EXPECT_EQ(At(b.CallerScreen(), 17, 31, 14), "You Lost - $10");
  for (int r = 1; r <= 21; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(testing_support::AttributeAt(r, c), 7) << r << ";" << c;
}

TEST(RoundText, PlainLinesForBetsRepeatsAndResults) {
  Bench b(Mode::Text);
  b.door.game.currentScore = 10000;
  b.Type("1,000\r", b.Loss());
  b.Type("\r", b.Loss());
  b.Type("B9R999\r");  // B and R cannot be typed: 9999 is more than is left
  b.Type(",\r", b.Win2to1());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(b.door.game.turnNumber, 4);
  EXPECT_EQ(b.door.game.turnLimit, 21);
  EXPECT_EQ(b.door.game.currentScore, 8000);
  const std::string& sent = b.port.sent;
  EXPECT_EQ(sent.find(ESC), std::string::npos);
  for (const std::string& line :
       {"\r\n\r\n" + CashLine(10000) + "Turn -  1 of 20\r\nPlace Your Bet (0=Quit): $1,000\r\n",
        "You Lost - $1,000\r\n" + CashLine(9000) + "Turn -  2 of 20\r\n",
        std::string("Place Your Bet (0=Quit): $\r\nRepeat Last Bet of - $1,000\r\n"),
        std::string("Place Your Bet (0=Quit): $9999\r\nYou bet more money than you have!!\r\n\r\n"
                    "Place Your Bet (0=Quit): $,"),
        "You Won - $0\a\r\n" + CashLine(8000) + "Turn -  4 of 21\r\n"})
    EXPECT_NE(sent.find(line), std::string::npos) << line;
  EXPECT_EQ(b.CallerScreen().bells(), 1);
}

TEST(RoundText, ReelsFollowEachOtherOnOneLine) {
  Bench b(Mode::Text);
  b.Type("5\r", b.Win2to1());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_EQ(Count(b.port.sent, std::string(7, '\b')), 45);
  const std::size_t reels = b.port.sent.find("Place Your Bet (0=Quit): $5\r\n") + 29;
  const std::size_t end = b.port.sent.find("\r\n", reels);
  testing_support::AnsiScreen line;
  line.Feed(b.port.sent.substr(reels, end - reels));
  EXPECT_EQ(line.Row(1).substr(0, 7), "Cherry ");
  EXPECT_EQ(line.Row(1).substr(28, 7), "Orange ");
  EXPECT_EQ(line.Row(1).substr(35, 1), " ");
  EXPECT_EQ(b.port.sent.substr(end, 6), "\r\n\r\n\r\n");
  EXPECT_NE(b.port.sent.find("\r\n\r\n\r\nYou Won - $10\a\r\n"), std::string::npos);
}

TEST(RoundText, SuperJackpotInPlainLines) {
  Bench b(Mode::Text);
  b.Type("5\r", b.Jackpot());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_NE(b.port.sent.find("S U P E R  J A C K P O T \r\n\r\n You Win - $100,000,005" + std::string(10, '\a') +
                             "\r\n\r\n" + CashLine(100500005)),
            std::string::npos);
}

TEST(RoundText, EnterAfterChatPrintsTwoEmptyLinesAndTheStatus) {
  Bench b(Mode::Text);
  b.Type("100\r", b.Loss());
  b.Type("\r", [&b] { b.door.con.redrawNeeded = true; });
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  EXPECT_NE(b.port.sent.find("Place Your Bet (0=Quit): $\r\n\r\nCash on Hand-"), std::string::npos);
  EXPECT_EQ(b.door.game.turnNumber, 2);
}

TEST(RoundLocal, KeysFromTheLocalKeyboardInBothWorlds) {
  for (Mode mode : {Mode::Color, Mode::Text}) {
    Bench b(mode, /*remote=*/false);
    host::keyboard::Type("1,0,0\r0\r");
    ASSERT_TRUE(b.Play());
    EXPECT_EQ(b.door.game.bet, 100);
    EXPECT_EQ(b.door.game.turnNumber, 2);
    const double moved = b.door.game.visitWinnings - b.door.game.visitLosses;
    EXPECT_EQ(b.door.game.currentScore, 500000 + moved);
    if (mode == Mode::Color) {
      EXPECT_EQ(testing_support::ScreenRow(16).substr(22, 30), "Place Your Bet (0=Quit): $0   ");
      EXPECT_EQ(testing_support::ScreenRow(9)[66], '\xDB');  // the lever is back up
      int shown = 0;  // reel 1's window holds a symbol in its colour
      for (int s = 1; s <= kSymbolCount; ++s)
        if (testing_support::ScreenRow(12).substr(18, 7) == PadRight(b.door.game.symbolNames[s], 7)) shown = s;
      ASSERT_NE(shown, 0);
      EXPECT_EQ(testing_support::AttributeAt(12, 19), SymbolColor(shown));
    } else {
      bool status = false;  // the second turn's status, on plain lines
      for (const std::string& row : testing_support::ScreenRows()) status |= row.rfind("Turn -  2 of 20", 0) == 0;
      EXPECT_TRUE(status);
    }
  }
}
