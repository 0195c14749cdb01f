// The round in reader mode: a spin is one line of the five symbols, then the
// outcome and the bankroll; no escape, backspace or line graphics; the same
// spins as the other modes from the same seed.
#include <gtest/gtest.h>

#include <string>

#include "machine_bench.h"

using namespace machine_test;

namespace {

// Bytes a speech program could not say: controls but CR, LF and bell, and
// anything beyond ASCII.
std::string Unsayable(const std::string& sent) {
  std::string out;
  for (char c : sent) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\r' && c != '\n' && c != '\a') || byte >= 0x7F) out += c;
  }
  return out;
}

}  // namespace

TEST(ReaderRound, EachOutcomeInWordsAfterOneLineOfReels) {
  struct Case {
    const char* what;
    std::function<void()> (Bench::*spin)();
    std::string reels_start;
    std::string outcome;  // what follows the reels' line
    int bells;
  };
  const Case cases[] = {
      {"a loss", &Bench::Loss, "Reels: Plum, Orange, ",
       "You lost $1,000.\r\nBankroll $499,000.\r\n", 0},
      {"a win", &Bench::Win2to1, "Reels: Cherry, Orange, ",
       "You won $2,000.\a\r\nBankroll $502,000.\r\n", 1},
      {"the super jackpot", &Bench::Jackpot, "Reels: Bar, Bar, Bar, Bar, Bar.",
       "Super jackpot! You won $100,001,000.\a\r\nBankroll $100,501,000.\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b(Mode::Reader);
    b.Type("1,000\r", (b.*c.spin)());
    b.Type("0\r");
    ASSERT_TRUE(b.Play());
    const std::string& sent = b.port.sent;
    EXPECT_EQ(Unsayable(sent), "");
    const auto reels = sent.find(c.reels_start);
    ASSERT_NE(reels, std::string::npos) << sent;
    const auto line_end = sent.find("\r\n", reels);
    EXPECT_EQ(sent.substr(line_end + 2, c.outcome.size()), c.outcome);
    EXPECT_EQ(Count(sent, "Reels: "), 1);
    EXPECT_EQ(Count(sent, "\a"), c.bells);  // one bell a win, where the others ring 1 to 61 times
    EXPECT_NE(sent.find("Turn 1 of 20.\r\nBankroll $500,000.\r\nTime left: 60 minutes.\r\n"
                        "Your bet in dollars, or 0 to end the game: "),
              std::string::npos);
  }
}

TEST(ReaderRound, PromptsSayWhatTheyTakeAndRefusalsSayWhy) {
  Bench b(Mode::Reader);
  b.Type("1\r", b.Loss());
  b.Type("9,999,999\r");
  b.Type("\r", b.Loss());
  b.Type("0\r");
  ASSERT_TRUE(b.Play());
  const std::string& sent = b.port.sent;
  EXPECT_NE(sent.find("Your bet in dollars; Enter bets $1 again, 0 ends the game: "), std::string::npos);
  EXPECT_NE(sent.find("You bet more money than you have. Your bankroll is $499,999."), std::string::npos);
  EXPECT_NE(sent.find("You bet $1 again."), std::string::npos);
  EXPECT_EQ(b.door.game.turnNumber, 3);
  EXPECT_EQ(Unsayable(sent), "");
}

// The reels draw as in the other modes: the same seed gives the same spins,
// and the generator ends in the same state.
TEST(ReaderRound, SameSpinsAsTheOtherModesFromTheSameSeed) {
  auto play = [](Mode mode) {
    Bench b(mode);
    for (int i = 0; i < 12; ++i) b.Type("1,000\r");
    b.Type("0\r");
    EXPECT_TRUE(b.Play());
    return std::vector<double>{b.door.game.currentScore, b.door.game.visitWinnings, b.door.game.visitLosses,
                               static_cast<double>(b.door.game.turnLimit),
                               static_cast<double>(b.door.game.generator())};
  };
  const auto reader = play(Mode::Reader);
  EXPECT_EQ(reader, play(Mode::Text));
  EXPECT_EQ(reader, play(Mode::Color));
}
