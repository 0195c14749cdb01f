// The opening screen, the main menu, the instructions and the payoff table:
// the caller's bytes and screen, and the local screen, against the texts,
// colours and centring these screens are written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "host/clock.h"
#include "machine/machine.h"
#include "menus/menus.h"
#include "scores/scores.h"
#include "support/ansi_screen.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::string ESC = "\x1b";
const std::string kLine = "\xC4";  // the line-drawing rule character

std::string Times(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

enum class Mode { Color, Mono, Text, Reader };

struct Bench {
  ScratchDirectory dir;
  CapturePort port;
  Door door;
  int saves = 0;

  explicit Bench(Mode mode = Mode::Color, bool with_records = true) {
    ResetHost();
    auto& visit = door.visit;
    visit.localMode = 0;
    visit.localScreenOn = 1;
    visit.callerName = "Newt Comer";
    visit.bbsName = "Test BBS";
    visit.connectSpeed = "2400";
    visit.portOpen = true;
    visit.portNameAtStart = "COM1";
    visit.pageLength = "23";
    visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 60 * 60;
    door.port = &port;
    door.saveScores = [this](Door&) { ++saves; };
    door.todayText = "03-20-1995";
    if (mode == Mode::Color) SetColorMode(door);
    if (mode == Mode::Mono) SetMonoAnsiMode(door);
    if (mode == Mode::Text) SetTextMode(door);
    if (mode == Mode::Reader) SetReaderMode(door);

    auto& h = door.header;
    h.superJackpot = 101230000;
    h.lastWeekName = "Bob Last";
    h.lastWeekScore = 2000000;
    if (with_records) {
      h.allTimeName = "John Smith";
      h.allTimeDate = "03-13-1995";
      h.allTimeScore = 12345678;
      h.jackpotWinnerName = "Jane Q Doe";
      h.jackpotWinnerDate = "01-02-1995";
      h.jackpotWinnerAmount = 100000000;
    }
    // Two saved players and this visit's caller, a newcomer at the end.
    auto& t = door.table;
    t.at(1) = {"Alice Able", "03-19-1995", 900000, 400000, 0};
    t.at(2) = {"Bert Baker", "03-18-1995", 700000, 200000, 0};
    t.at(3) = {"Newt Comer", "03-20-1995", 500000, 0, 0};
    t.playerCount = 3;
    t.currentPlayer = 3;
    t.playerFound = false;
  }


  AnsiScreen Screen(int rows = 24) const {
    AnsiScreen screen(rows, 80);
    screen.Feed(port.sent);
    return screen;
  }
};

// The caller's bytes without colour and cursor sequences.
std::string Plain(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[i]))) ++i;
      continue;
    }
    out += bytes[i];
  }
  return out;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

struct Piece {
  std::string text;
  int color;
};
using Pieces = std::vector<Piece>;

// The pieces stand on the caller's screen from the column on, each
// character in its piece's colour, and nothing follows them on the row.
void ExpectPieces(const AnsiScreen& screen, int row, int column, const Pieces& pieces) {
  SCOPED_TRACE("row " + std::to_string(row));
  std::string line = std::string(static_cast<std::size_t>(column - 1), ' ');
  int c = column;
  for (const Piece& piece : pieces) {
    line += piece.text;
    for (std::size_t i = 0; i < piece.text.size(); ++i, ++c)
      EXPECT_EQ(screen.At(row, c).color, piece.color)
          << "column " << c << " of \"" << piece.text << "\"";
  }
  line.resize(80, ' ');
  EXPECT_EQ(screen.Row(row), line);
}

// The local screen shows what the caller sees, in the same colours; its
// text window is a row shorter, so it may have scrolled up by `scrolled`.
void ExpectLocalMatchesCaller(const AnsiScreen& screen, int first_row, int last_row,
                              int scrolled = 0) {
  for (int r = first_row; r <= last_row; ++r) {
    const int local = r - scrolled;
    EXPECT_EQ(ScreenRow(local), screen.Row(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c)
      if (screen.At(r, c).ch != ' ') {
        EXPECT_EQ(AttributeAt(local, c), screen.At(r, c).color) << "row " << r << " column " << c;
      }
  }
}

int FirstColumn(const std::string& row) { return static_cast<int>(row.find_first_not_of(' ')) + 1; }

std::string Rule(int count) { return Times(kLine, count); }

}  // namespace

// ---- Opening screen ----

TEST(OpeningScreen, TitleIsCentredInItsColours) {
  Bench b;
  b.port.incoming = "\rP\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(ShowOpeningScreen(b.door)); }));
  const std::string& sent = b.port.sent;
  ASSERT_EQ(sent.rfind(ESC + "[2J", 0), 0u);
  AnsiScreen title(24, 80);
  title.Feed(sent.substr(0, sent.find(ESC + "[2J", 1)));
  ExpectPieces(title, 5, 35, {{" Jackpotter!", 12}});
  ExpectPieces(title, 6, 35, {{" Version 2.5a", 14}});
  // Three credit lines, each centred and followed by an empty line.
  const int credit_colors[] = {15, 12, 15};
  for (int i = 0; i < 3; ++i) {
    const std::string row = title.Row(8 + 2 * i);
    const int first = FirstColumn(row);
    const int last = static_cast<int>(row.find_last_not_of(' ')) + 1;
    EXPECT_LE(std::abs((first - 1) - (80 - last)), 1) << row;
    EXPECT_EQ(title.At(8 + 2 * i, first).color, credit_colors[i]);
    EXPECT_EQ(title.Row(9 + 2 * i), std::string(80, ' '));
  }
  EXPECT_EQ(title.Row(16).substr(0, 28), "Press [ENTER] to continue...");
  EXPECT_EQ(Count(sent, "Choose Display Mode"), 0u);  // ANSI callers are never asked
}

TEST(OpeningScreen, AnnouncementsAreCentredAsAWhole) {
  Bench b;
  b.port.incoming = "\rP\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(ShowOpeningScreen(b.door)); }));
  const AnsiScreen screen = b.Screen();
  ExpectPieces(screen, 1, 31, {{"ALL TIME HIGH SCORER", 12}});
  ExpectPieces(screen, 2, 31, {{Rule(20), 15}});
  // 41 characters: 19.5 blanks, the half going to the even 20.
  ExpectPieces(
      screen, 3, 21,
      {{"John Smith", 11}, {" on ", 7}, {"03-13-1995", 15}, {" with ", 7}, {"$12,345,678", 10}});
  EXPECT_EQ(screen.Row(4), std::string(80, ' '));
  ExpectPieces(screen, 5, 1,
               {{"                  Last  ", 11},
                {"S ", 15},
                {"U ", 6},
                {"P ", 10},
                {"E ", 11},
                {"R ", 14},
                {" J ", 15},
                {"A ", 2},
                {"C ", 12},
                {"K ", 11},
                {"P ", 14},
                {"O ", 10},
                {"T ", 12},
                {" Winner was:", 11}});
  ExpectPieces(screen, 6, 19, {{Rule(43), 15}});
  // 45 characters: 17.5 blanks, the half going to the even 18.
  ExpectPieces(screen, 7, 19,
               {{"Jane Q Doe", 11},
                {" on ", 7},
                {"01-02-1995", 15},
                {" who won ", 7},
                {"$100,000,000", 10}});
  EXPECT_EQ(screen.Row(8), std::string(80, ' '));
  ExpectPieces(screen, 9, 27, {{"Progressive Jackpot is up to:", 12}});
  ExpectPieces(screen, 10, 27, {{Rule(29), 15}});
  ExpectPieces(screen, 11, 35, {{"$101,230,000", 10}});
  EXPECT_EQ(screen.Row(12), std::string(80, ' '));
  EXPECT_EQ(screen.Row(13).substr(0, 16), "Jackpotter! Menu");
  ExpectLocalMatchesCaller(screen, 2, 13, 1);  // the answer's line ends scrolled it
}

TEST(OpeningScreen, WithoutRecordsOnlyTheJackpotIsAnnounced) {
  Bench b(Mode::Color, false);
  b.port.incoming = "\rP\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(ShowOpeningScreen(b.door)); }));
  const AnsiScreen screen = b.Screen();
  EXPECT_EQ(screen.Row(1), std::string(80, ' '));
  EXPECT_EQ(screen.Row(2), std::string(80, ' '));
  ExpectPieces(screen, 3, 27, {{"Progressive Jackpot is up to:", 12}});
  ExpectPieces(screen, 4, 27, {{Rule(29), 15}});
  ExpectPieces(screen, 5, 35, {{"$101,230,000", 10}});
  EXPECT_EQ(screen.Row(7).substr(0, 16), "Jackpotter! Menu");
  ExpectLocalMatchesCaller(screen, 1, 7);
}

TEST(OpeningScreen, TextOnlyCallerChoosesADisplayMode) {
  const std::string question =
      "\r\n\r\n      Choose Display Mode:\r\n-------------------------------\r\n"
      "[1] - ANSI/Graphics ..... Color\r\n[2] - ANSI/Graphics ...... Mono\r\n"
      "[3] - Text only .......... Mono\r\n[4] - Screen reader ..... Plain\r\n"
      "-------------------------------\r\nYour Choice - (1,2,3,4): ";
  const std::string blanks30(30, ' ');
  const std::string text_announcements =
      "ALL TIME HIGH SCORER\r\n--------------------\r\n"
      "John Smith on 03-13-1995 with $12,345,678\r\n\r\n"
      "Last SuperJackpot Winner:\r\n-------------------------\r\n"
      "Jane Q Doe on 01-02-1995\r\nwho won $100,000,000\r\n\r\n"
      "Progressive Jackpot is up to:\r\n-----------------------------\r\n$101,230,000\r\n\r\n"
      "Jackpotter! Menu\r\n-----------------------------\r\n";
  struct Case {
    std::string keys;  // typed at the question
    std::string asked_and_echoed;
    bool ansi;
    bool mono_local;
    std::string then;  // what follows the form feed after the answer
  };
  // An ANSI choice also clears and homes the ANSI way: a form feed leaves
  // the cursor where it was on most terminals of today.
  const std::string ansi_clear = ESC + "[2J" + ESC + "[H";
  const Case cases[] = {
      {"1\r", question + "1", true, false,
       ansi_clear + ESC + "[1;31;40m" + blanks30 + "ALL TIME HIGH SCORER\r\n" + ESC + "[1;37;40m" +
           blanks30 + Rule(20) + "\r\n"},
      {"2\r", question + "2", true, true,
       ansi_clear + blanks30 + "ALL TIME HIGH SCORER\r\n" + blanks30 + Rule(20) + "\r\n"},
      {"3\r", question + "3", false, true, text_announcements},
      {"12\r", question + "12", false, true, text_announcements},
      {"\r1\r", question + question + "1", true, false, ansi_clear + ESC + "[1;31;40m" + blanks30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys " + c.keys);
    Bench b(Mode::Text);
    b.port.incoming = "\r" + c.keys + "P\r";
    EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(ShowOpeningScreen(b.door)); }));
    const std::string& sent = b.port.sent;
    ASSERT_EQ(sent.rfind("\f\r\n\r\n\r\n\r\nJackpotter!\r\nVersion 2.5a\r\n", 0), 0u);
    // Four credit lines, an empty line, two more, then the pause.
    const auto credits = sent.find("Version 2.5a\r\n") + 14;
    const std::string to_pause = sent.substr(credits, sent.find("Press [ENTER]") - credits);
    EXPECT_EQ(Count(to_pause, "\r\n"), 7u);
    EXPECT_EQ(to_pause.find("\r\n\r\n"), to_pause.size() - 8);
    const std::string after = sent.substr(sent.find("continue...") + 11);
    // An ANSI choice also has the terminal mark pastes from now on.
    const std::string paste_marks = c.ansi ? ESC + "[?2004h" : "";
    const std::string expected_start = "\f" + c.asked_and_echoed + paste_marks + "\f" + c.then;
    EXPECT_EQ(after.substr(0, expected_start.size()), expected_start);
    EXPECT_EQ(DrawsWithAnsi(b.door.con.mode), c.ansi);
    EXPECT_EQ(b.door.con.monoLocal, c.mono_local);
  }
}

// Reader mode: each announcement one sentence, the menu a line a command,
// and its prompt says what it takes.
TEST(OpeningScreen, ReaderModeSaysEachAnnouncementInASentence) {
  Bench b(Mode::Reader);
  b.port.incoming = "\rL\rE\r\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_FALSE(ShowOpeningScreen(b.door)); }));  // E leaves
  const std::string& sent = b.port.sent;
  for (const std::string line :
       {"Jackpotter! Version 2.5a.", "Press Enter to continue. ",
        "All-time high scorer: John Smith, with $12,345,678 on 03-13-1995.",
        "Last super jackpot winner: Jane Q Doe, who won $100,000,000 on 01-02-1995.",
        "The progressive jackpot is up to $101,230,000.",
        "Main menu.\r\nP: play Jackpotter!\r\nL: last week's high scorer.\r\nY: your stats.\r\n"
        "S: the scoreboard.\r\nI: instructions and payoff table.\r\nE: exit to the BBS.\r\n"
        "Your choice, P, L, Y, S, I, or E to exit: ",
        "Last week's high scorer: Bob Last, with $2,000,000.",
        "Rank 1: Alice Able, $900,000, last played 03-19-1995.", "Press Enter to return to Test BBS. "})
    EXPECT_NE(sent.find(line), std::string::npos) << line;
  EXPECT_EQ(Count(sent, "Choose Display Mode"), 0u);  // chosen already
  for (char c : sent) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= ' ' && c < 0x7F)) << int{c};
}

// ---- Main menu ----

TEST(MainMenu, ItemsInTheirColoursOnBothScreens) {
  Bench b;
  b.port.incoming = "P\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(MainMenu(b.door)); }));
  const AnsiScreen screen = b.Screen();
  ExpectPieces(screen, 1, 1, {{"Jackpotter! Menu", 11}});
  ExpectPieces(screen, 2, 1, {{Rule(29), 15}});
  const std::tuple<std::string, std::string, int> items[] = {
      {"P", "lay Jackpotter!", 10},
      {"L", "ast Week's High Scorer", 13},
      {"Y", "our Stats", 11},
      {"S", "coreboard", 14},
      {"I", "nstructions & Payoff Table", 15},
      {"E", "xit Jackpotter!", 11}};
  int row = 3;
  for (const auto& [key, rest, color] : items)
    ExpectPieces(screen, row++, 1, {{"[", 12}, {key, 15}, {"]", 12}, {rest, color}});
  ExpectPieces(screen, 9, 1, {{Rule(29), 15}});
  ExpectPieces(screen, 10, 1,
               {{"Command ", 11},
                {"( ", 12},
                {"P ", 10},
                {"L ", 13},
                {"Y ", 11},
                {"S ", 14},
                {"I ", 15},
                {"E ", 11},
                {")", 12},
                {": ", 15},
                {"P", 15}});
  EXPECT_EQ(screen.cursorRow(), 12);  // two line ends after the answer
  ExpectLocalMatchesCaller(screen, 1, 11);
}

TEST(MainMenu, TextOnlyMenuUsesDashes) {
  Bench b(Mode::Text);
  b.port.incoming = "p\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(MainMenu(b.door)); }));
  EXPECT_EQ(b.port.sent,
            "Jackpotter! Menu\r\n-----------------------------\r\n[P]lay Jackpotter!\r\n"
            "[L]ast Week's High Scorer\r\n[Y]our Stats\r\n[S]coreboard\r\n"
            "[I]nstructions & Payoff Table\r\n[E]xit Jackpotter!\r\n"
            "-----------------------------\r\nCommand ( P L Y S I E ): p\r\n\r\n");
}

TEST(MainMenu, CommandsInEitherCaseComeBackToTheMenu) {
  struct Case {
    std::string keys;   // the command and its own answers
    std::string shown;  // the caller's text, without colour sequences
  };
  const std::string menu = "Jackpotter! Menu";
  const Case cases[] = {
      {"\r", ": \r\n\r\n\r\n\r\n\r\n" + menu},
      {"L\r", "L\r\n\r\n\r\nLast Week's High Scorer - Bob Last with $2,000,000\r\n\r\n\r\n" + menu},
      {"l\r", "l\r\n\r\n\r\nLast Week's High Scorer - Bob Last with $2,000,000\r\n\r\n\r\n" + menu},
      {"Y\r", "Y\r\n\r\nYour Stats as of 03-20-1995\r\n"},
      {"y\r", "Total Losses: $0\r\n" + Rule(28) + "\r\n\r\n\r\n\r\n" + menu},
      {"S\r\r", "Press [ENTER] to return to Menu\r\n\r\n" + menu},
      {"s\r\r", "Press [ENTER] to return to Menu\r\n\r\n" + menu},
      {"I\rn\r", "([Y]/N)? n\r\n" + menu},
      {"i\rN\r", "([Y]/N)? N\r\n" + menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys " + c.keys);
    Bench b;
    b.port.incoming = c.keys + "P\r";
    EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(MainMenu(b.door)); }));
    const std::string shown = Plain(b.port.sent);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_EQ(Count(shown, menu), 2u);
    EXPECT_EQ(b.saves, 0);
  }
}

TEST(MainMenu, LastWeeksHighScorerInColourAndText) {
  Bench b;
  b.port.incoming = "L\rP\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(MainMenu(b.door)); }));
  EXPECT_NE(
      b.port.sent.find(ESC + "[0;37;40mLast Week's High Scorer - " + ESC + "[1;36;40mBob Last" +
                       ESC + "[0;37;40m with " + ESC + "[1;32;40m$2,000,000\r\n"),
      std::string::npos);
  Bench t(Mode::Text);
  t.port.incoming = "L\rP\r";
  EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(MainMenu(t.door)); }));
  EXPECT_NE(t.port.sent.find("L\r\n\r\n\r\nLast Week's High Scorer:\r\n------------------------\r\n"
                             "Bob Last with $2,000,000\r\n\r\n\r\nJackpotter! Menu"),
            std::string::npos);
}

TEST(MainMenu, ScoreboardLeavesAnUnsavedNewcomerOut) {
  for (const bool found : {false, true}) {
    SCOPED_TRACE(found ? "saved player" : "newcomer");
    Bench b;
    b.door.table.playerFound = found;
    b.door.con.nonStop = 1;
    b.port.incoming = "S\r\rP\r";
    EXPECT_FALSE(EndsVisit([&] { EXPECT_TRUE(MainMenu(b.door)); }));
    const std::string shown = Plain(b.port.sent);
    EXPECT_NE(shown.find("Alice Able"), std::string::npos);
    EXPECT_EQ(shown.find("Newt Comer") != std::string::npos, found);
    EXPECT_EQ(b.door.table.playerCount, 3);
    EXPECT_EQ(b.door.con.nonStop, 0);
  }
}

TEST(MainMenu, ExitLeavesWithoutSaving) {
  for (const bool found : {false, true}) {
    SCOPED_TRACE(found ? "saved player" : "newcomer");
    Bench b;
    b.door.table.playerFound = found;
    b.port.incoming = "e\r\r";
    EXPECT_FALSE(EndsVisit([&] { EXPECT_FALSE(MainMenu(b.door)); }));  // a normal way out returns
    const std::string shown = Plain(b.port.sent);
    EXPECT_NE(shown.find("e\r\n\r\n\r\n"), std::string::npos);
    EXPECT_EQ(shown.find("Newt Comer") != std::string::npos, found);
    EXPECT_NE(shown.find("Press [ENTER] to return to Test BBS\r\n\r\n"), std::string::npos);
    EXPECT_NE(shown.find("Closing Door and Returning to BBS"), std::string::npos);
    EXPECT_EQ(b.door.table.playerCount, found ? 3 : 2);
    EXPECT_EQ(b.saves, 0);
    EXPECT_TRUE(b.port.closed);
  }
}

TEST(MainMenu, CallerWhoExitsAndThenIdlesLeavesTheScoreFileAlone) {
  Bench b;
  b.door.saveScores = SaveScores;
  const std::string before = ScoreFileText(b.door.header, b.door.table, 2);
  WriteFile(kScoreFileName, before);
  b.port.incoming = "E\r";  // and nothing more at the last prompt
  EXPECT_TRUE(EndsVisit([&] { static_cast<void>(MainMenu(b.door)); }));
  EXPECT_NE(b.port.sent.find("No input in 3 minutes!"), std::string::npos);
  EXPECT_EQ(ReadFile(kScoreFileName), before);
}

// ---- Instructions ----

TEST(Instructions, ColourForm) {
  Bench b;
  b.port.incoming = "n\r";
  ShowInstructions(b.door);
  const AnsiScreen screen = b.Screen();
  const std::vector<Pieces> lines = {
      {{"Playing the game is simple, just place a ", 3},
       {"BET ", 10},
       {"and let the wheels spin.", 3}},
      {{"To repeat your last ", 3},
       {"BET ", 10},
       {"just hit ", 3},
       {"[ENTER].  ", 15},
       {"To end the game place a ", 3}},
      {{"BET ", 10}, {"of ", 3}, {"0", 14}, {".  ", 3}},
      {},
      {{"There is a ", 3},
       {"SUPER JACKPOT ", 15},
       {"which starts out at ", 3},
       {"$100,000,000 ", 10},
       {"and goes up", 3}},
      {{"$10,000 ", 10}, {"every time the ", 3}, {"GAME ", 14}, {"is played.", 3}},
      {},
      {{"Every week the ", 3},
       {"Scores ", 14},
       {"are ", 3},
       {"reset ", 14},
       {"and everybody starts out at ", 3},
       {"$500,000", 10},
       {".", 3}},
      {{"The ", 3}, {"SUPER JACKPOT ", 15}, {"will carry ", 3}, {"over from week to week.", 3}},
      {},
      {{"Play carefully", 12},
       {", ", 3},
       {"if you lose all of your ", 3},
       {"MONEY ", 10},
       {"you will have to wait", 3}},
      {{"until NEXT ", 3}, {"Monday ", 6}, {"to play again.  ", 3}, {"Good Luck!", 14}},
      {},
      {{"Do want to see the ODDS Table ", 14}, {"([Y]/N)? ", 15}, {"n", 15}},
  };
  EXPECT_EQ(screen.Row(1), std::string(80, ' '));
  EXPECT_EQ(screen.Row(2), std::string(80, ' '));
  for (std::size_t i = 0; i < lines.size(); ++i)
    ExpectPieces(screen, 3 + static_cast<int>(i), 1, lines[i]);
  ExpectLocalMatchesCaller(screen, 1, 16);
}

TEST(Instructions, TextForm) {
  Bench b(Mode::Text);
  b.port.incoming = "\rC\r\r";  // the table, Continue at its pause, ENTER at its end
  ShowInstructions(b.door);
  const std::string text =
      "\r\n\r\nPlaying the Game is simple, just place \r\na BET and let the wheels spin.  To \r\n"
      "repeat your last BET just hit [ENTER].\r\nTo end the Game place a BET of '0'.\r\n\r\n"
      "There is a SUPER JACKPOT which starts \r\nout at $100,000,000 and goes up $10,000 \r\n"
      "every time the Game is played. \r\n\r\nEvery week the Scores are reset and\r\n"
      "everybody starts out at $500,000.\r\nThe SUPER JACKPOT will carry over from\r\n"
      "week to week.  \r\n\r\nPlay carefully if you lose all of your\r\n"
      "MONEY you will have to wait until\r\nNEXT Monday to play again.  Good Luck!\r\n\r\n"
      "Do want to see the ODDS Table ([Y]/N)? \r\n\r\n         Cherries\r\n" +
      std::string(26, '-') + "\r\n";
  const std::string& sent = b.port.sent;
  EXPECT_EQ(sent.substr(0, text.size()), text);
  // Line 23 is written where the erased More prompt stood.
  EXPECT_NE(sent.find("\b \b       -------------\r\n         X X X X O"), std::string::npos);
  EXPECT_EQ(sent.find(ESC), std::string::npos);
  EXPECT_EQ(sent.find(kLine), std::string::npos);
}

TEST(Instructions, OddsQuestionShowsTheTableUnlessNo) {
  const std::tuple<std::string, bool> cases[] = {
      {"Y\r", true}, {"y\r", true}, {"\r", true}, {"N\r", false}, {"n\r", false}};
  for (const auto& [answer, shows] : cases) {
    SCOPED_TRACE("answer " + answer);
    Bench b;
    b.port.incoming = answer + (shows ? "C\r\r" : "");
    ShowInstructions(b.door);
    EXPECT_EQ(b.port.sent.find("Cherries") != std::string::npos, shows);
    EXPECT_TRUE(b.port.incoming.empty());
  }
}

// ---- Payoff table ----

namespace {

std::vector<Pieces> PayoffLines() {
  const auto either = [](int color, const std::string& xs, const std::string& os,
                         const std::string& pays) {
    return Pieces{
        {xs, color}, {os, 15}, {" -OR-  ", 3}, {os, 15}, {xs.substr(0, xs.size() - 1), color},
        {pays, 15}};
  };
  return {
      {{"         Cherries", 12}},
      {{Rule(26), 15}},
      either(12, "X ", "O O O O ", "   2 to 1"),
      either(12, "X X ", "O O O ", "   5 to 1"),
      either(12, "X X X ", "O O ", "  10 to 1"),
      either(12, "X X X X ", "O ", "  40 to 1"),
      {{"         X X X X X         ", 12}, {"100 to 1", 15}},
      {},
      {{"          Lemons", 14}},
      {{Rule(26), 15}},
      either(14, "X X ", "O O O ", "   2 to 1"),
      either(14, "X X X ", "O O ", "   5 to 1"),
      either(14, "X X X X ", "O ", "  20 to 1"),
      {{"         X X X X X          ", 14}, {"50 to 1", 15}},
      {},
      {{"          Oranges", 6}},
      {{"       " + Rule(13), 15}},
      {{"         X X X ", 6}, {"O O          10 to 1", 15}},
      {{"         X X X X ", 6}, {"O          15 to 1", 15}},
      {{"         X X X X X ", 6}, {"         20 to 1", 15}},
      {},
      {{"           Plums", 5}},
      {{"       " + Rule(13), 15}},
      {{"         X X X X ", 5}, {"O          12 to 1", 15}},
      {{"         X X X X X ", 5}, {"         18 to 1", 15}},
      {},
      {{"           Bell ", 11}},
      {{"       " + Rule(13), 15}},
      {{"         X X X X X          ", 11}, {"25 to 1", 15}},
      {},
      {{"   S ", 15},
       {"U ", 6},
       {"P ", 10},
       {"E ", 11},
       {"R ", 14},
       {" J ", 15},
       {"A ", 2},
       {"C ", 12},
       {"K ", 11},
       {"P ", 14},
       {"O ", 10},
       {"T ", 12}},
      {{Rule(30), 15}},
      {{"   =Bar =Bar =Bar =Bar =Bar", 15}},
      {},
  };
}

// Reads the winning lines back off the screen rows: the block's symbol from
// its heading, X for a reel showing it, and the odds.
std::set<std::tuple<int, int, int, int, bool>> RulesShown(const AnsiScreen& screen, int first_row) {
  using Reels = PayoutRow::Reels;
  std::set<std::tuple<int, int, int, int, bool>> rules;
  int symbol = 0;
  for (int r = first_row; r < first_row + 34; ++r) {
    const std::string row = screen.Row(r);
    const std::pair<const char*, int> headings[] = {{"Cherries", kCherry},
                                                    {"Lemons", kLemon},
                                                    {"Oranges", kOrange},
                                                    {"Plums", kPlum},
                                                    {"Bell", kBell}};
    for (const auto& [heading, number] : headings)
      if (row.find(heading) != std::string::npos) symbol = number;
    if (row.find("=Bar =Bar =Bar =Bar =Bar") != std::string::npos)
      rules.insert({kBar, 5, static_cast<int>(Reels::All), 0, true});
    const auto to = row.find(" to 1");
    if (to == std::string::npos) continue;
    const int pays = std::stoi(row.substr(row.rfind(' ', to - 1)));
    const auto add_side = [&](const std::string& reels, Reels side) {
      const int xs = static_cast<int>(std::count(reels.begin(), reels.end(), 'X'));
      rules.insert({symbol, xs, static_cast<int>(xs == 5 ? Reels::All : side), pays, false});
    };
    const std::string picture = row.substr(0, row.rfind(' ', to - 1));
    const auto orr = picture.find("-OR-");
    if (orr == std::string::npos) {
      add_side(picture, Reels::Left);
    } else {
      add_side(picture.substr(0, orr), Reels::Left);
      add_side(picture.substr(orr), Reels::Right);
    }
  }
  return rules;
}

}  // namespace

TEST(PayoffTable, ThirtyFourLinesWithOneMorePromptWithoutStop) {
  Bench b;
  b.door.con.nonStop = 1;  // the table turns paging back on
  b.port.incoming = "C\r\r";
  ShowPayoffTable(b.door);
  const std::string& sent = b.port.sent;
  EXPECT_EQ(Count(sent, " - More - "), 1u);
  EXPECT_EQ(sent.find("]top"), std::string::npos);
  const std::string before_pause = Plain(sent.substr(0, sent.find(" - More - ")));
  EXPECT_EQ(before_pause.substr(before_pause.size() - 18), "           Plums\r\n");  // line 22
  EXPECT_FALSE(b.door.con.noStopChoice);
  EXPECT_EQ(b.door.con.nonStop, 0);

  // A tall screen: the More prompt is erased and line 23 takes its place.
  const AnsiScreen screen = b.Screen(40);
  const auto lines = PayoffLines();
  ASSERT_EQ(lines.size(), 34u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    ExpectPieces(screen, 3 + static_cast<int>(i), 1, lines[i]);
  for (int r = 3; r <= 36; ++r) {
    const auto to = screen.Row(r).find(" to 1");
    if (to != std::string::npos) {
      EXPECT_EQ(to + 5, 35u) << "row " << r;  // ends in column 35
    }
  }
  EXPECT_EQ(screen.Row(37).substr(0, 28), "Press [ENTER] to continue...");
  EXPECT_TRUE(screen.unknownSequences().empty());
}

TEST(PayoffTable, AgreesWithThePayoutRules) {
  Bench b;
  b.port.incoming = "C\r\r";
  ShowPayoffTable(b.door);
  std::set<std::tuple<int, int, int, int, bool>> rules;
  for (const PayoutRow& row : PayoutTable)
    rules.insert({row.symbol, row.count, static_cast<int>(row.reels), row.pays, row.superJackpot});
  EXPECT_EQ(RulesShown(b.Screen(40), 3), rules);
}
