// The console: output bytes, input, paging, time and idle limits, the ways out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "console/console.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/hardware/keyboard.h"
#include "host/wait.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

const std::string ESC = "\x1b";

struct Bench {
  ScratchDirectory dir;
  CapturePort port;
  Door door;
  int saves = 0;

  explicit Bench(bool remote = true, const std::string& start = "1995-03-20 14:05:09") {
    ResetHost(start);
    door.visit.localMode = remote ? 0 : 1;
    door.visit.localScreenOn = 1;
    door.visit.callerName = "John Smith";
    door.visit.bbsName = "Test BBS";
    door.visit.connectSpeed = remote ? "2400" : "Local";
    door.visit.portOpen = remote;
    door.visit.portNameAtStart = "COM1";
    door.port = remote ? &port : nullptr;
    door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 60 * 60;
    door.saveScores = [this](Door&) { ++saves; };
    SetColorMode(door);
  }
};

}  // namespace

TEST(Output, ColourSequenceOnlyWhenTheColourChanges) {
  Bench b;
  Print(b.door, "one", 14);
  Print(b.door, "two", 14);
  EXPECT_EQ(b.port.sent, ESC + "[1;33;40mone\r\ntwo\r\n");
  EXPECT_EQ(ScreenRow(1).substr(0, 3), "one");
  EXPECT_EQ(AttributeAt(1, 1), 14);
}

TEST(Output, ClearScreenSequenceDefersTheColour) {
  Bench b;
  b.door.con.outColor = 10;
  ClearScreen(b.door);
  Print(b.door, "x", 10);
  EXPECT_EQ(b.port.sent, ESC + "[2J" + ESC + "[H" + ESC + "[1;32;40mx\r\n");
}

TEST(Output, ColourZeroIsGreyForTheCallerAndBlackLocally) {
  Bench b;
  Print(b.door, "y", 14);
  Print(b.door, "z", 0);
  EXPECT_EQ(b.port.sent, ESC + "[1;33;40my\r\n" + ESC + "[0;37;40mz\r\n");
  EXPECT_EQ(AttributeAt(2, 1), 0);
}

TEST(Output, LocalVisitSendsNothingAndKeepsLastColor) {
  Bench b(false);
  Print(b.door, "local", 12);
  EXPECT_EQ(b.door.con.lastColor, 0);
  EXPECT_TRUE(b.port.sent.empty());
}

TEST(Output, ScreenOffStillCountsLinesAndSends) {
  Bench b;
  b.door.visit.localScreenOn = 0;
  Print(b.door, "hidden", 7);
  EXPECT_EQ(ScreenRow(1).substr(0, 6), "      ");
  EXPECT_EQ(b.door.con.lineCount, 1);
  EXPECT_NE(b.port.sent.find("hidden"), std::string::npos);
}

TEST(Output, ModeChangeDoesNotResendColour) {
  Bench b;
  SetTextMode(b.door);
  Print(b.door, "a", 7);  // lastColor 0 -> 7, but the table is empty
  SetColorMode(b.door);
  Print(b.door, "b", 7);
  EXPECT_EQ(b.port.sent, "a\r\nb\r\n");
}

TEST(Input, EnterAloneAndEditing) {
  Bench b;
  b.door.con.allowedKeys = "abc";
  b.port.incoming = "ab\bc\ax!c\r";  // backspace and bell both erase
  b.door.con.outText = "? ";
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText, "ac");
  EXPECT_EQ(b.port.sent, ESC + "[0;37;40m? ab\b \bc\b \bc");  // echo unchanged, no line end after ENTER
  b.port.incoming = "\r";
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText, "");
}

TEST(Input, LengthLimitsAndEmptyAllowedKeys) {
  Bench b;
  b.door.con.allowedKeys = "CcNnSs";
  b.door.con.maxInputLength = 1;
  b.port.incoming = "cn\bn\r";
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText, "n");
  EXPECT_EQ(b.door.con.maxInputLength, 0);

  b.door.con.allowedKeys = "";
  b.port.incoming = "xyz\r";
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText, "");

  b.door.con.allowedKeys = "x";
  b.port.incoming = std::string(300, 'x') + "\r";
  b.port.sent.clear();
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText.size(), 255u);
  EXPECT_EQ(b.port.sent, std::string(300, 'x'));  // echoed but not kept
}

TEST(Input, LocalKeyboardWinsAndSysopKeysAreConsumed) {
  // Cursor up gives the caller five minutes, cursor down takes them away.
  for (const auto& [scan, change] : std::vector<std::pair<std::uint8_t, int>>{
           {host::keyboard::kUp, 300}, {host::keyboard::kDown, -300}}) {
    Bench b;
    b.door.con.allowedKeys = "ab";
    host::keyboard::Type("a");
    host::keyboard::Push(host::keyboard::Extended(scan));
    b.port.incoming = "b\r";
    const auto end_before = b.door.visit.visitEnd;
    GetInput(b.door);
    EXPECT_EQ(b.door.con.inputText, "ab");
    EXPECT_EQ(b.door.visit.visitEnd, end_before + change) << int(scan);
    EXPECT_EQ(ScreenRow(24).substr(74, 4), change > 0 ? "  65" : "  55");
  }
}

// Lines sent before the More prompt, for a remote caller with this page length.
static int LinesBeforeMore(const std::string& page_length) {
  Bench b;
  b.door.visit.pageLength = page_length;
  b.port.incoming = "c\r";
  for (int i = 0; i < 30 && b.port.sent.find(" - More - ") == std::string::npos; ++i) Print(b.door, "line", 7);
  const auto more = b.port.sent.find(" - More - ");
  if (more == std::string::npos) return -1;
  return static_cast<int>(std::count(b.port.sent.begin(), b.port.sent.begin() + more, '\n'));
}

TEST(Paging, RemotePausesAtPageLengthLessOne) {
  // A page too short to hold two lines besides the prompt pages as 23 does.
  for (const auto& [page, lines] : std::vector<std::pair<std::string, int>>{
           {"24", 23}, {"3", 2}, {"2", 22}, {"1", 22}, {"0", 22}, {"99999999", -1}})
    EXPECT_EQ(LinesBeforeMore(page), lines) << "page length " << page;

  Bench b;
  b.door.visit.pageLength = "24";
  b.port.incoming = "c\r";
  for (int i = 0; i < 23; ++i) Print(b.door, "line", 7);
  std::string erase;
  for (int i = 0; i < 41; ++i) erase += "\b \b";
  EXPECT_EQ(b.port.sent.substr(b.port.sent.size() - erase.size()), erase);
}

TEST(Paging, LocalPausesAfter22Lines) {
  Bench b(false);
  b.door.visit.pageLength = "50";  // a local visit pages at 22 whatever the drop file said
  host::keyboard::Type("n\r");
  for (int i = 0; i < 21; ++i) Print(b.door, "line", 7);
  EXPECT_TRUE(host::keyboard::KeyWaiting());  // no prompt yet
  Print(b.door, "line", 7);
  EXPECT_FALSE(host::keyboard::KeyWaiting());  // the prompt at line 22 took the answer
  EXPECT_EQ(b.door.con.nonStop, 1);            // N: no further pauses
}

TEST(Paging, StopAndNoStopChoice) {
  Bench b;
  b.port.incoming = "s\r";
  b.door.con.outText.clear();
  MorePrompt(b.door);
  EXPECT_TRUE(b.door.con.stopRequested);
  EXPECT_NE(b.port.sent.find("S" + ESC + "[1;33;40m]top ["), std::string::npos);

  Bench c;
  c.door.con.noStopChoice = true;
  c.port.incoming = "s\r";  // not offered: ignored, ENTER continues
  MorePrompt(c.door);
  EXPECT_FALSE(c.door.con.stopRequested);
  EXPECT_EQ(c.port.sent.find("]top"), std::string::npos);
  std::string erase;
  for (int i = 0; i < 33; ++i) erase += "\b \b";
  EXPECT_EQ(c.port.sent.substr(c.port.sent.size() - erase.size()), erase);
}

TEST(Time, WarningsAtTwoOneAndZeroMinutesThenTheLimit) {
  Bench b;
  const auto now = pc::TimeToSeconds(host::TimeText());
  b.door.visit.visitEnd = now + 150;
  CheckTime(b.door);
  // No line end after it: on the last row one would scroll the screen.
  EXPECT_NE(b.port.sent.find(ESC + "[s" + ESC + "[23;1H** You have 2 minutes remaining! **\a" + ESC + "[u"),
            std::string::npos);
  host::clock::Advance(40 * 1000);
  CheckTime(b.door);
  EXPECT_NE(b.port.sent.find("** You have 1 minutes remaining! **"), std::string::npos);
  host::clock::Advance(60 * 1000);
  CheckTime(b.door);
  EXPECT_NE(b.port.sent.find("** You have 0 minutes remaining! **"), std::string::npos);
  EXPECT_EQ(std::string(ScreenRow(24).substr(74, 4)), "   0");
  host::clock::Advance(60 * 1000);
  EXPECT_TRUE(EndsVisit([&] { CheckTime(b.door); }));
  EXPECT_NE(b.port.sent.find(ESC + "[23;1H" + ESC + "[2J" + ESC + "[HTIME LIMIT EXCEEDED!\r\n"), std::string::npos);
  EXPECT_EQ(b.saves, 1);
  EXPECT_TRUE(b.port.closed);
}

TEST(Time, ThirtySecondsLeftGetsNoWarningAndEndsOnceTheTimePasses) {
  Bench b;
  b.door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 30;
  b.door.con.allowedKeys = "x";
  EXPECT_TRUE(EndsVisit([&] { GetInput(b.door); }));
  EXPECT_EQ(b.port.sent.find("remaining"), std::string::npos);
  EXPECT_NE(b.port.sent.find("TIME LIMIT EXCEEDED!"), std::string::npos);
  EXPECT_EQ(host::TimeText(), "14:05:40");  // the first second after the limit
  EXPECT_EQ(b.saves, 1);
}

TEST(Time, IdleLimitEndsTheVisitAfterThreeMinutes) {
  Bench b;
  b.door.con.allowedKeys = "x";
  EXPECT_TRUE(EndsVisit([&] { GetInput(b.door); }));
  EXPECT_NE(b.port.sent.find(ESC + "[23;1H"), std::string::npos);
  EXPECT_NE(b.port.sent.find("No input in 3 minutes!  Returning to BBS.\r\n"), std::string::npos);
  EXPECT_EQ(b.saves, 1);
  EXPECT_EQ(host::TimeText(), "14:08:10");  // 3 minutes and one second later
  EXPECT_EQ(ScreenRow(24), std::string(80, ' '));
}

// On a modem line the idle limit may be the only end of a caller who hung up
// (a driver that never drops carrier): the log says so. Elsewhere, or with
// the carrier gone, it says nothing.
TEST(Time, IdleLimitOnAModemLineWithCarrierIsLogged) {
  struct Case {
    bool modem, carrier, logged;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false}}) {
    SCOPED_TRACE(c.modem ? "modem" : "no modem");
    Bench b;
    b.port.modem = c.modem;
    b.port.carrier = c.carrier;
    b.door.visit.portLine = "COM5";
    b.door.con.allowedKeys = "x";
    EXPECT_TRUE(EndsVisit([&] { GetInput(b.door); }));
    EXPECT_EQ(b.saves, 1);
    EXPECT_EQ(ReadFile("JackPotr.ERR"),
              c.logged ? "Note: no key for 3 minutes from the caller on COM1 (line 'COM5') while its carrier was up; "
                         "if callers who hung up end so, the port's driver does not report the loss of carrier on "
                         "03-20-1995 at 14:08:10\r\n"
                       : "");
  }
}

// Both limits end a visit only after their second, never at it: a key that
// arrives in the very second of the idle deadline or of visitEnd is taken.
TEST(Time, AKeyInTheLastSecondOfALimitIsTaken) {
  for (const bool idle : {true, false}) {
    Bench b;
    if (!idle) b.door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 60;
    b.door.con.allowedKeys = "x";
    host::keyboard::Pause((idle ? 180 : 60) * 1000);
    host::keyboard::Type("x\r");
    EXPECT_FALSE(EndsVisit([&] { GetInput(b.door); })) << (idle ? "idle" : "time");
    EXPECT_EQ(host::TimeText(), idle ? "14:08:09" : "14:06:09");
    EXPECT_EQ(b.door.con.inputText, "x");
    EXPECT_EQ(b.saves, 0);
  }
}

TEST(Time, LimitsStillWorkAcrossMidnight) {
  // Twenty minutes before midnight with an hour to play: ends at 00:40.
  Bench b(true, "1995-03-20 23:40:00");
  b.door.visit.visitEnd = pc::TimeToSeconds("23:40:00") + 3600;
  b.door.con.allowedKeys = "x";
  b.port.incoming = "";
  int ends = 0;
  for (int round = 0; round < 30 && ends == 0; ++round) {
    b.port.incoming = "x\r";  // keep typing so the idle limit never fires
    if (EndsVisit([&] { GetInput(b.door); })) ++ends;
    host::clock::Advance(150 * 1000);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(host::DateText(), "03-21-1995");
  EXPECT_NE(b.port.sent.find("TIME LIMIT EXCEEDED!"), std::string::npos);

  // An idle caller at 23:59 is still sent back three minutes later.
  Bench c(true, "1995-03-20 23:59:00");
  c.door.visit.visitEnd = pc::TimeToSeconds("23:59:00") + 7200;
  EXPECT_TRUE(EndsVisit([&] { GetInput(c.door); }));
  EXPECT_NE(c.port.sent.find("No input in 3 minutes!"), std::string::npos);
}

// The seconds the checks read are the clock's, to the millisecond before
// midnight and after it; past midnight the deadlines move back a day with
// them, once, so the time left stays what it was.
TEST(Time, SecondsReadAcrossMidnightKeepTheTimeLeft) {
  Bench b(true, "1995-03-20 23:59:58");
  host::clock::Advance(999);
  b.door.visit.visitEnd = ReadSeconds(b.door) + 600;
  b.door.con.idleDeadline = b.door.visit.visitEnd - 420;
  struct Step {
    int advanceMs;
    std::int32_t seconds;
  };
  for (const Step step : {Step{0, 86398}, {1000, 86399}, {1, 0}, {998, 0}, {2, 1}, {86398 * 1000, 86399}}) {
    host::clock::Advance(step.advanceMs);
    const std::int32_t now = ReadSeconds(b.door);
    EXPECT_EQ(now, step.seconds) << host::TimeText();
    EXPECT_EQ(now, pc::TimeToSeconds(host::TimeText())) << host::TimeText();
  }
  // 86398 + 600 before midnight; one day (less a second) on, with no second
  // midnight passed, the same deadlines a day back.
  EXPECT_EQ(b.door.visit.visitEnd, 86398 + 600 - 86400);
  EXPECT_EQ(b.door.con.idleDeadline, 86398 + 180 - 86400);
}

TEST(Carrier, LossSavesOnlyWhenPlayersAreLoaded) {
  Bench b;
  b.port.carrier = false;
  EXPECT_TRUE(EndsVisit([&] { CheckCarrier(b.door); }));
  EXPECT_EQ(b.saves, 0);
  EXPECT_NE(ScreenRow(12).find("Carrier Dropped - Returning to Test BBS"), std::string::npos);

  Bench c;
  c.door.table.playerCount = 3;
  c.port.carrier = false;
  EXPECT_TRUE(EndsVisit([&] { Print(c.door, "hello", 7); }));
  EXPECT_EQ(c.saves, 1);
}

// Each of these ways out saves the visit, also one that has not spun yet
// (the bench's game is untouched): it counts as the day's play.
TEST(WaysOut, EachSavesTheVisitAlsoBeforeTheFirstSpin) {
  struct Case {
    const char* way;
    std::function<void(Bench&)> end;
  };
  const Case cases[] = {
      {"idle limit", [](Bench& b) { GetInput(b.door); }},
      {"time limit",
       [](Bench& b) {
         b.door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 30;
         GetInput(b.door);
       }},
      {"sysop takes the time",
       [](Bench& b) {
         b.door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 200;
         host::keyboard::Push(host::keyboard::Extended(host::keyboard::kDown));
         GetInput(b.door);
       }},
      {"lost carrier",
       [](Bench& b) {
         b.port.carrier = false;
         Print(b.door, "hello", 7);
       }},
      {"failed write",
       [](Bench& b) {
         b.port.failWrites = 1;
         Print(b.door, "hello", 7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Bench b;
    b.door.table.playerCount = 2;  // the caller's record and one more are loaded
    b.door.con.allowedKeys = "x";
    EXPECT_TRUE(EndsVisit([&] { c.end(b); }));
    EXPECT_EQ(b.saves, 1);
  }
}

TEST(Status, LayoutOfTheBar) {
  Bench b;
  b.door.visit.nodeNumber = 3;
  DrawStatusLine(b.door);
  const std::string row24 = ScreenRow(24);
  EXPECT_EQ(row24.substr(1, 10), "John Smith");
  EXPECT_EQ(row24.substr(30, 16), "Jackpotter! 2.5a");
  EXPECT_EQ(row24.substr(54, 7), "2400BPS");
  EXPECT_EQ(row24.substr(65, 6), "Node:3");
  EXPECT_EQ(row24.substr(74, 4), "  60");
  const std::string row25 = ScreenRow(25);
  EXPECT_EQ(row25.substr(1, 19), "[Alt-D]=Drop to DOS");
  EXPECT_EQ(row25.substr(24, 12), "[F7]=Chat On");
  EXPECT_EQ(row25.substr(40, 15), "[F9]=Screen Off");
  EXPECT_EQ(row25.substr(59, 19), "[F10]=Return to BBS");
  EXPECT_EQ(AttributeAt(24, 1), 0x70);

  b.door.visit.nodeNumber = 0;
  DrawStatusLine(b.door);
  EXPECT_EQ(ScreenRow(24).substr(65, 6), "      ");
}

TEST(SysopKeys, ScreenOffThenF10TurnsItOnThenReturns) {
  Bench b;
  b.door.con.allowedKeys = "x";
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kF9));
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kF10));
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kF10));
  EXPECT_TRUE(EndsVisit([&] { GetInput(b.door); }));
  EXPECT_EQ(b.door.visit.localScreenOn, 1);
  EXPECT_EQ(b.saves, 0);  // the sysop's return saves nothing
  EXPECT_NE(b.port.sent.find("SysOp has requested that you return to "), std::string::npos);
  EXPECT_NE(b.port.sent.find("\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF"),
            std::string::npos);
  EXPECT_TRUE(b.port.closed);
}

TEST(SysopKeys, DownWithLessThanFiveMinutesEndsTheVisit) {
  Bench b;
  b.door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 200;
  b.door.con.allowedKeys = "x";
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kDown));
  EXPECT_TRUE(EndsVisit([&] { GetInput(b.door); }));
  EXPECT_NE(b.port.sent.find("TIME LIMIT EXCEEDED!"), std::string::npos);
  EXPECT_EQ(host::TimeText(), "14:05:09");  // at once
  EXPECT_EQ(b.saves, 1);
}

TEST(SysopKeys, ChatWrapsShortWordsAndGivesTheTimeBack) {
  Bench b;
  host::keyboard::Pause(600 * 1000);  // ten minutes of chat
  host::keyboard::Type(std::string(70, 'a') + " word");
  host::keyboard::Type("\x1b");
  const auto left_before = b.door.visit.visitEnd - pc::TimeToSeconds(host::TimeText());
  SysopChat(b.door);
  EXPECT_EQ(b.door.visit.visitEnd - pc::TimeToSeconds(host::TimeText()), left_before);
  // "word" crossed column 72: taken back and carried to the next line.
  EXPECT_NE(b.port.sent.find("wo\b \b\b \b\r\nwo"), std::string::npos);
  EXPECT_NE(b.port.sent.find("SysOp CHAT Deactivated.  Press [ENTER] to continue..."), std::string::npos);
  EXPECT_TRUE(b.door.con.redrawNeeded);
}

// Reader mode hears what the sysop's keys did, in words and plain lines.
TEST(SysopKeys, ReaderModeIsToldWhatTheSysopDid) {
  using namespace host::keyboard;
  struct Case {
    const char* what;
    std::function<void()> keys;
    std::vector<std::string> said;
    bool ends;
  };
  const Case cases[] = {
      {"time given", [] { Push(Extended(kUp)); Type("\r"); },
       {"\r\nThe sysop gave you 5 minutes more. You have 65 minutes left.\r\n"}, false},
      {"time taken", [] { Push(Extended(kDown)); Type("\r"); },
       {"\r\nThe sysop took 5 minutes of your time. You have 55 minutes left.\r\n"}, false},
      {"chat", [] { Push(Extended(kF7)); Type(std::string(70, 'a') + " word\x1b\r"); },
       {"The sysop is here to chat with you.", "aaa wo\r\nrd", "The chat has ended. Press Enter to continue."},
       false},
      {"sent back", [] { Push(Extended(kF10)); },
       {"The sysop has asked you to return to Test BBS.\r\n", "returning you to your BBS. Please wait."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    SetReaderMode(b.door);
    b.door.con.allowedKeys = "x";
    c.keys();
    EXPECT_EQ(EndsVisit([&] { GetInput(b.door); }), c.ends);
    for (const std::string& words : c.said) EXPECT_NE(b.port.sent.find(words), std::string::npos) << words;
    for (char ch : b.port.sent) EXPECT_TRUE(ch == '\r' || ch == '\n' || (ch >= ' ' && ch < 0x7F)) << int{ch};
  }
}

TEST(ErrorTrap, LogLinesAndTheGeneralWay) {
  Bench b;
  EXPECT_TRUE(EndsVisit([&] { ErrorTrap(b.door, 62, 100); }));
  EXPECT_EQ(ReadFile("JackPotr.ERR"), "Jackpotter! ERROR 62 at line 100 on 03-20-1995 at 14:05:09\r\n");
  // Written on row 23 with a line end; the closing lines scroll it up to row 20.
  EXPECT_EQ(ScreenRow(20).substr(0, 22), "Error  62 in line  100");
  EXPECT_EQ(AttributeAt(20, 1), 12);
  EXPECT_NE(b.port.sent.find("Please notify SYSOP: Pgm failure in Jackpotter!\r\nError  62 in line  100\r\n"),
            std::string::npos);
  EXPECT_NE(b.port.sent.find("\xAE Closing Door and Returning to your BBS -- Please Wait \xAF"),
            std::string::npos);
}

TEST(ErrorTrap, AConflictEndsWithTheLockedLineAtOnce) {
  // The opening waited for the other node already; no second wait follows.
  Bench b;
  int attempts = 0;
  auto body = [&] {
    ++attempts;
    throw host::DosError(host::kPermissionDenied, "busy");
  };
  EXPECT_TRUE(EndsVisit([&] { Guarded(b.door, kStepRereadScores, "JACKPOTR.SCO", body); }));
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(ReadFile("JackPotr.ERR"),
            "ERROR: JACKPOTR.SCO (LOCKED by another process) on 03-20-1995 at 14:05:09\r\n");
}

TEST(ErrorTrap, BadBulletinPathIsLoggedAndSkipped) {
  Bench b;
  EXPECT_EQ(Guarded(b.door, kStepAnsiBulletin, "/nowhere/B.SCR",
                    [] { throw host::DosError(host::kPathNotFound, "no dir"); }),
            GuardResult::Skipped);
  EXPECT_EQ(ReadFile("JackPotr.ERR"),
            "Error: 'Path Not Found' writing bulletins to '/nowhere/B.SCR' on 03-20-1995 at 14:05:09\r\n");
}

TEST(ErrorTrap, UnwritableLogStillEndsCleanly) {
  Bench b(false);
  chmod(".", 0500);
  const bool root = access(".", W_OK) == 0;  // root writes anyway; then the test says nothing
  b.door.visit.errorText = "Error: something";
  EXPECT_TRUE(EndsVisit([&] { ErrorExit(b.door); }));
  chmod(".", 0700);
  if (!root) {
    EXPECT_EQ(ReadFile("JackPotr.ERR"), "");
  }
}

TEST(Closing, CloseDoorLeavesStatusRowsBlank) {
  Bench b(false);
  DrawStatusLine(b.door);
  b.door.con.outColor = 12;
  EXPECT_FALSE(EndsVisit([&] { CloseDoor(b.door); }));  // the normal way out returns to main
  EXPECT_EQ(b.door.con.outColor, 7);
  EXPECT_EQ(ScreenRow(24), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(25), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(2).substr(0, 42), "\xAE Closing Door and Returning to BBS .... \xAF");
}

TEST(SysopKeys, CallerBytesNeverActAsSysopKeys) {
  Bench b;
  // With the sysop's screen off any local key would switch it back on, and
  // a sysop key would act: neither may happen for what the caller sends.
  b.door.visit.localScreenOn = 0;
  b.door.con.allowedKeys = "[ADOPx";
  const auto end_before = b.door.visit.visitEnd;
  b.port.incoming = std::string(
      "\x1b[A"       // cursor up from an ANSI terminal
      "\x1b[D"       // cursor left
      "\x1bOP"       // F1
      "\0\x50"      // 0 and the scan code of cursor down (the byte is a P)
      "\0\x44"      // 0 and the scan code of F10 (a D)
      "\xe0\x48"    // the other prefix of extended keys
      "x\r",
      17);
  GetInput(b.door);
  // The terminal's keys are keys, not typing; of the PC's two-byte codes
  // only the printable bytes reach the input.
  EXPECT_EQ(b.door.con.inputText, "PDx");
  EXPECT_EQ(b.door.visit.localScreenOn, 0);
  EXPECT_EQ(b.door.visit.visitEnd, end_before);
  EXPECT_FALSE(b.door.con.redrawNeeded);
  EXPECT_FALSE(b.port.closed);
}

TEST(SysopKeys, ChatLeavesTwoMinutesOfIdleTime) {
  Bench b;
  b.door.con.allowedKeys = "x";
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kF7));
  host::keyboard::Pause(600 * 1000);  // ten minutes of chat
  host::keyboard::Type("\x1b");
  EXPECT_TRUE(EndsVisit([&] { GetInput(b.door); }));
  EXPECT_NE(b.port.sent.find("SysOp CHAT Deactivated."), std::string::npos);
  EXPECT_NE(b.port.sent.find("No input in 3 minutes!"), std::string::npos);
  EXPECT_EQ(host::TimeText(), "14:17:10");  // chat ended 14:15:09, then 120 s and one
}

TEST(SysopKeys, ChatKeyIsSwallowedOnALocalVisit) {
  Bench b(false);
  b.door.con.allowedKeys = "a";
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kF7));
  host::keyboard::Type("a\r");
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText, "a");
  EXPECT_FALSE(b.door.con.redrawNeeded);  // no chat ran
  for (const std::string& row : ScreenRows()) EXPECT_EQ(row.find("SysOp CHAT active"), std::string::npos);
}

namespace {

// A caller whose bytes come in pieces, each once the clock reaches its
// moment, as a line cuts what a terminal sent between two reads.
class PiecesPort final : public CallerPort {
 public:
  struct Piece {
    std::int64_t afterMs;  // after the port was made
    std::string bytes;
  };
  explicit PiecesPort(std::vector<Piece> pieces) : start_(host::NowMs()), pieces_(std::move(pieces)) {}
  std::string sent;

  void Write(std::string_view bytes) override { sent.append(bytes); }
  bool InputEmpty() override {
    Arrive();
    return waiting_.empty();
  }
  std::string Read(int count) override {
    Arrive();
    std::string out = waiting_.substr(0, static_cast<std::size_t>(count));
    waiting_.erase(0, out.size());
    return out;
  }
  bool CarrierDetect() override { return true; }
  void Close() override {}
  int error() const override { return 0; }

 private:
  void Arrive() {
    while (!pieces_.empty() && host::NowMs() >= start_ + pieces_.front().afterMs) {
      waiting_ += pieces_.front().bytes;
      pieces_.erase(pieces_.begin());
    }
  }
  std::int64_t start_;
  std::vector<Piece> pieces_;
  std::string waiting_;
};

}  // namespace

// Every key a terminal sends as a sequence is one key, ignored whole at a
// prompt that allows every byte any of them holds; what is typed around
// them stays as typed.
TEST(CallerKeys, SequencesAreOneKeyAndTypeNothing) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"cursor keys", ESC + "[A" + ESC + "[B" + ESC + "[C" + ESC + "[D"},
      {"cursor keys, application mode", ESC + "OA" + ESC + "OB" + ESC + "OC" + ESC + "OD"},
      {"Home, End, Insert, PgUp, PgDn (ANSI-BBS)", ESC + "[H" + ESC + "[K" + ESC + "[@" + ESC + "[V" + ESC + "[U"},
      {"Home to PgDn (VT)", ESC + "[1~" + ESC + "[2~" + ESC + "[3~" + ESC + "[4~" + ESC + "[5~" + ESC + "[6~"},
      {"F1-F4 (SS3)", ESC + "OP" + ESC + "OQ" + ESC + "OR" + ESC + "OS"},
      {"F1-F12 (CSI)", ESC + "[11~" + ESC + "[12~" + ESC + "[13~" + ESC + "[14~" + ESC + "[15~" + ESC + "[17~" +
                           ESC + "[18~" + ESC + "[19~" + ESC + "[20~" + ESC + "[21~" + ESC + "[23~" + ESC + "[24~"},
      {"with modifiers", ESC + "[1;5A" + ESC + "[1;2P" + ESC + "[15;3~" + ESC + "[1;5H"},
      {"F1 (Linux console)", ESC + "[[A"},
      {"F2 (Linux console)", ESC + "[[B"},
      {"F3 (Linux console)", ESC + "[[C"},
      {"F4 (Linux console)", ESC + "[[D"},
      {"F5 (Linux console)", ESC + "[[E"},
  };
  for (const auto& [name, sequence] : keys) {
    SCOPED_TRACE(name);
    Bench b;
    b.door.con.allowedKeys = "0123456789[]~;@ABCDEFHKOPQRSUV";
    b.port.incoming = "1" + sequence + "2\r";
    GetInput(b.door);
    EXPECT_EQ(b.door.con.inputText, "12");
    EXPECT_EQ(b.port.sent.substr(b.port.sent.size() - 2), "12");  // nothing else echoed
    EXPECT_TRUE(b.port.incoming.empty());
  }
}

TEST(CallerKeys, DeleteErasesAsBackspaceDoesAndEscapeAloneStaysAKey) {
  Bench b;
  b.door.con.allowedKeys = "0123456789";
  b.port.incoming = "12\x7f" "3" + ESC + "4\r";
  b.door.con.outText = "$";
  GetInput(b.door);
  EXPECT_EQ(b.door.con.inputText, "134");  // ESC and the 4 after it: two keys
  EXPECT_EQ(b.port.sent, ESC + "[0;37;40m$12\b \b34");
}

// The rest of a sequence cut between two reads is waited for 100 ms after
// each of its bytes (the documented figure, written out here); what comes
// later is a key of its own.
TEST(CallerKeys, ACutSequenceIsWaitedForTheEscapeTime) {
  struct Case {
    const char* name;
    std::vector<PiecesPort::Piece> pieces;
    std::string input;
  };
  for (const Case& c : std::vector<Case>{
           {"rest at 90 ms", {{0, "1" + ESC + "[1"}, {90, "5~2\r"}}, "12"},
           {"each byte 90 ms after the last", {{0, "1" + ESC}, {90, "["}, {180, "1"}, {270, "5"}, {360, "~2\r"}}, "12"},
           {"SS3 cut after ESC O", {{0, "1" + ESC + "O"}, {90, "P2\r"}}, "12"},
           {"Linux console F5 cut after ESC [ [", {{0, "1" + ESC + "[["}, {90, "E2\r"}}, "12"},
           {"rest at 150 ms: dropped whole", {{0, "1" + ESC + "[1"}, {150, "5~2\r"}}, "152"},
           {"ESC alone, then a key", {{0, "1" + ESC}, {150, "[2\r"}}, "1[2"},
       }) {
    SCOPED_TRACE(c.name);
    Bench b;
    PiecesPort port(c.pieces);
    b.door.port = &port;
    b.door.con.allowedKeys = "0123456789[E";
    const std::int64_t started = host::NowMs();
    GetInput(b.door);
    EXPECT_EQ(b.door.con.inputText, c.input);
    // The waits slept (the clock moved only through them) and returned;
    // the pieces are no wake source, so a late one is seen at the next check.
    EXPECT_LT(host::NowMs() - started, 180 * 1000);
  }
}

// ESC whose rest never comes is handed up as the Escape key once the escape
// time has passed, and what comes later is a key of its own.
TEST(CallerKeys, ALoneEscIsTheEscapeKeyAfterTheEscapeTime) {
  Bench b;
  PiecesPort port({{0, ESC}, {150, "x"}});
  b.door.port = &port;
  const std::int64_t started = host::NowMs();
  std::vector<std::pair<std::string, std::int64_t>> keys;  // each key and when it came
  while (host::NowMs() - started < 1000) {
    const std::string key = TakeCallerKey(b.door);
    if (key.empty())
      host::WaitUntil(host::NowMs() + 10);
    else
      keys.emplace_back(key, host::NowMs() - started);
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].first, ESC);
  EXPECT_GE(keys[0].second, 100);
  EXPECT_LT(keys[0].second, 150);
  EXPECT_EQ(keys[1].first, "x");
}

// A sysop's key during the wait for a sequence's rest acts at once, and the
// sequence is still one key.
TEST(CallerKeys, TheSysopsKeyIsNotHeldUpByACutSequence) {
  Bench b;
  PiecesPort port({{0, ESC + "["}, {kEscapeTimeMs / 2, "A1\r"}});
  b.door.port = &port;
  b.door.con.allowedKeys = "1A[";
  host::keyboard::Pause(kEscapeTimeMs / 4);
  host::keyboard::Push(host::keyboard::Extended(host::keyboard::kUp));
  const auto end_before = b.door.visit.visitEnd;
  GetInput(b.door);
  EXPECT_EQ(b.door.visit.visitEnd, end_before + 300);
  EXPECT_EQ(b.door.con.inputText, "1");
}

// A paste types its characters; its line ends are not ENTER. A paste whose
// end mark never comes ends when the line falls quiet.
TEST(CallerKeys, APasteTypesButOnlyEnterAnswers) {
  {
    Bench b;
    b.door.con.allowedKeys = "0123456789";
    b.port.incoming = ESC + "[200~12\r\n3\r" + ESC + "[201~4\r";
    GetInput(b.door);
    EXPECT_EQ(b.door.con.inputText, "1234");
  }
  {
    Bench b;
    PiecesPort port({{0, ESC + "[200~45\r\n"}, {60 * 1000, "6\r"}});
    b.door.port = &port;
    b.door.con.allowedKeys = "0123456789";
    GetInput(b.door);
    EXPECT_EQ(b.door.con.inputText, "456");
  }
}

// A caller in an ANSI mode is asked once to mark what is pasted; a text-only
// caller and a local visit get no sequence. Every way out of the visit asks
// the terminal to stop, last before the port closes, so the BBS gets the
// line back as it was.
TEST(CallerKeys, PasteMarksAreAskedForInAnsiAndStoppedAtEveryWayOut) {
  const std::string on = ESC + "[?2004h", off = ESC + "[?2004l";
  {
    Bench text;
    SetTextMode(text.door);
    AskForPasteMarks(text.door);
    Bench local(false);
    AskForPasteMarks(local.door);
    EXPECT_TRUE(EndsVisit([&] { ForceReturn(text.door); }));
    EXPECT_EQ(text.port.sent.find(ESC), std::string::npos);
    EXPECT_EQ(local.port.sent, "");
  }
  const std::vector<std::pair<const char*, std::function<void(Bench&)>>> ways_out = {
      {"goodbye", [](Bench& b) { CloseDoor(b.door); }},
      {"sysop's return", [](Bench& b) { ForceReturn(b.door); }},
      {"idle limit", [](Bench& b) { GetInput(b.door); }},
      {"time limit", [](Bench& b) { b.door.visit.visitEnd -= 2 * 60 * 60; CheckTime(b.door); }},
      {"hang-up", [](Bench& b) { b.port.carrier = false; CheckCarrier(b.door); }},
      {"error trap", [](Bench& b) { ErrorTrap(b.door, 62, 0); }},
      {"error exit", [](Bench& b) { b.door.visit.errorText = "Error: x"; ErrorExit(b.door); }},
  };
  for (const auto& [name, way_out] : ways_out) {
    SCOPED_TRACE(name);
    Bench b;
    AskForPasteMarks(b.door);
    AskForPasteMarks(b.door);
    EXPECT_EQ(b.port.sent, on);
    EndsVisit([&] { way_out(b); });
    EXPECT_TRUE(b.port.closed);
    ASSERT_GE(b.port.sent.size(), off.size());
    EXPECT_EQ(b.port.sent.substr(b.port.sent.size() - off.size()), off);
    EXPECT_EQ(b.port.sent.find(off), b.port.sent.size() - off.size());  // once
  }
}

// A byte is the same key whether it comes with nothing held before it or
// held behind an ESC (whose next byte makes the ESC a key of its own): DEL
// is a backspace either way, every other byte itself.
TEST(CallerKeys, AByteIsTheSameKeyAloneAndHeldBehindAnother) {
  Bench b;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    if (byte == '\x1b' || byte == '[' || byte == 'O') continue;  // each goes on with an ESC before it
    SCOPED_TRACE(value);
    const std::string key = byte == '\x7f' ? "\b" : std::string(1, byte);
    b.port.incoming = std::string(1, byte) + ESC + byte;
    EXPECT_EQ(TakeCallerKey(b.door), key);
    EXPECT_EQ(TakeCallerKey(b.door), ESC);
    EXPECT_EQ(TakeCallerKey(b.door), key);
    EXPECT_EQ(TakeCallerKey(b.door), "");
  }
}

// What a terminal sent, cut by the line anywhere into two reads that come
// within the escape time, makes the same keys as in one read.
TEST(CallerKeys, TheKeysAreTheSameWhereverTheLineCutsThem) {
  const struct {
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"5\x7f" "5\r", {"5", "\b", "5", "\r"}},
      {"1" + ESC + "[A2", {"1", ESC + "[A", "2"}},
      {ESC + "OP\x7f", {ESC + "OP", "\b"}},
      {"1" + ESC + "[[E2", {"1", ESC + "[[E", "2"}},  // the Linux console's F5
      {ESC + "[1\r5", {"\r", "5"}},  // a control breaks the sequence off
      {ESC + "[200~1\r\x7f" "2" + ESC + "[201~\r", {"1", "2", "\r"}},  // a paste types no control
      {"\xC3\xA9\xFF\n", {"\xC3", "\xA9", "\xFF", "\n"}},
  };
  const std::int64_t t = kEscapeTimeMs;
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.bytes) << " cut at " << cut);
      Bench b;
      PiecesPort port({{0, c.bytes.substr(0, cut)}, {t / 2, c.bytes.substr(cut)}});
      b.door.port = &port;
      std::vector<std::string> keys;
      for (const std::int64_t end = host::NowMs() + 3 * t; host::NowMs() < end;) {
        const std::string key = TakeCallerKey(b.door);
        if (key.empty())
          host::WaitUntil(host::NowMs() + t / 4);
        else
          keys.push_back(key);
      }
      EXPECT_EQ(keys, c.keys);
    }
  }
}

// Chat takes the caller's keys through the same way: a sequence types
// nothing, DEL erases; neither does ESC alone (ESC c would reset the
// caller's terminal) nor any other control but ENTER and backspace.
TEST(CallerKeys, ChatTakesTheSameKeys) {
  Bench b;
  b.port.incoming = "ab" + ESC + "[D" + ESC + "OPc\x7f" "d" + ESC + "c\x0e\t\ae\r";
  host::keyboard::Type("\x1b");
  SysopChat(b.door);
  EXPECT_NE(b.port.sent.find("abc\b \bdce\r\n"), std::string::npos) << testing::PrintToString(b.port.sent);
  EXPECT_EQ(b.port.sent.find("[D"), std::string::npos);
  EXPECT_EQ(b.port.sent.find("OP"), std::string::npos);
  EXPECT_EQ(b.port.sent.find(ESC + "c"), std::string::npos);
}

// The once-a-day wait: a late LF (the rest of the Enter that started the
// door), NUL and keys of sequences do not end it; a character does.
TEST(CallerKeys, TheWaitForAnyKeyTakesOnlyCharacters) {
  Bench b;
  b.port.incoming = std::string("\n\0", 2) + ESC + "[B" + ESC + "OP";
  const std::int64_t started = host::NowMs();
  WaitForAnyKey(b.door, 30);
  EXPECT_EQ(host::NowMs() - started, 30 * 1000);  // waited its whole time
  b.port.incoming = ESC + "[Ax";
  const std::int64_t again = host::NowMs();
  WaitForAnyKey(b.door, 30);
  EXPECT_EQ(host::NowMs(), again);
}
