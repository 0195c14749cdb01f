// Whole visits of the real jackpotr started with a BBSDEV.DRP, the socket
// handed over on descriptor 3: the charset comes from the file, so no question
// goes out on the wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/hardware/keyboard.h"
#include "host/watch/client.h"
#include "support/ansi_screen.h"
#include "support/caller.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

std::string BbsDev(const std::string& encoding, const std::string& logoff, const std::string& height = "24") {
  return "1.0\r\nsocket\r\n3\r\njane doe\r\nuser-key-1\r\n80\r\n" + height + "\r\nY\r\nN\r\n1.318\r\n" + logoff +
         "\r\n" + encoding + "\r\nen\r\nENiGMA 1/2 0.3.0\r\nTest BBS\r\nSysop\r\n100\r\n1\r\nN\r\n";
}

}  // namespace

// Named by BBSDEV_DRP or on the command line (relative, in any letter case,
// like every drop file), in each usual name of its charset; a charset the
// game does not speak is played as CP437 with one line in the error log.
TEST(BbsDevVisit, OnTheSocketItHandsOverInTheCharsetItNames) {
  struct Case {
    const char* encoding;
    bool on_the_command_line;
    std::string shade;  // CP437 176, the light shade of the title screen, as it reaches the caller
    std::string not_expected;
    bool noted;
  };
  const std::string utf8_shade = "\xE2\x96\x91", cp437_shade = "\xB0";
  for (const Case& c : {Case{"UTF-8", false, utf8_shade, cp437_shade, false},
                        Case{"IBM437", false, cp437_shade, utf8_shade, false},
                        Case{"utf8", true, utf8_shade, cp437_shade, false},
                        Case{"cp437", true, cp437_shade, utf8_shade, false},
                        Case{"IBM850", true, cp437_shade, utf8_shade, true}}) {
    SCOPED_TRACE(c.encoding);
    ScratchDirectory dir;
    WriteFirstScoreFile(dir.path());
    WriteConfiguration(dir.path(), "Test BBS");
    const std::string drop = dir.path() + "/node1/BBSDEV.DRP";
    std::filesystem::create_directory(dir.path() + "/node1");
    WriteFile(drop, BbsDev(c.encoding, "2026-12-15T10:30:00Z"));
    // No JACKPOTR_CHARSET: what the file says decides; the clock runs in UTC.
    Caller caller(dir.path(), c.on_the_command_line ? std::vector<std::string>{"JACKPOTR.CFG", "node1/bbsdev.drp"}
                                                    : std::vector<std::string>{"JACKPOTR.CFG"},
                  {c.on_the_command_line ? "BBSDEV_DRP=" : "BBSDEV_DRP=" + drop, "JACKPOTR_CHARSET=", "TZ=UTC"});
    PlayShortVisit(caller);
    EXPECT_EQ(caller.Wait(), 0);
    EXPECT_EQ(caller.received().find("\x1b[6n"), std::string::npos);  // no charset question
    EXPECT_NE(caller.received().find(c.shade), std::string::npos);
    // UTF-8's own bytes may be anything above 127; the CP437 line's may not be UTF-8.
    if (!c.not_expected.starts_with("\xB0")) {
      EXPECT_EQ(caller.received().find(c.not_expected), std::string::npos);
    }
    EXPECT_NE(ReadFile(dir.path() + "/JACKPOTR.SCO").find("\"Jane Doe\",\"12-15-2026\",500000,0,0\r\n"),
              std::string::npos)
        << ReadFile(dir.path() + "/JACKPOTR.SCO");
    if (!c.noted) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() + "/JackPotr.ERR"));
      continue;
    }
    const std::string log = ReadFile(dir.path() + "/JackPotr.ERR");
    EXPECT_EQ(log.rfind("Note: BBS Info file 'node1/bbsdev.drp' line 12: encoding 'IBM850' is neither CP437 nor "
                        "UTF-8; the caller is served CP437 on 12-15-2026 at ",
                        0),
              0u)
        << log;
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;  // one line
  }
}

// The logoff time is UTC: half an hour from now in UTC is half an hour
// whatever the local zone, and the caller is warned at its end as usual.
TEST(BbsDevVisit, TheLogoffTimeIsUtc) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  const std::string drop = dir.path() + "/BBSDEV.DRP";
  // The clock says 10:00 local time; at UTC-5 that is 15:00 UTC, so the
  // logoff at 15:02 UTC leaves two minutes: the warning comes at once.
  WriteFile(drop, BbsDev("IBM437", "2026-12-15T15:02:00Z"));
  Caller caller(dir.path(), {"JACKPOTR.CFG"}, {"BBSDEV_DRP=" + drop, "TZ=EST5"});
  EXPECT_GE(caller.ExpectFirst({"** You have 2 minutes remaining! **", "** You have 1 minutes remaining! **"}), 0);
  caller.HangUp();
  EXPECT_EQ(caller.Wait(), 0);
}

TEST(BbsDevVisit, ABrokenFileSendsNothingAndLogsTheLine) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  const std::string drop = dir.path() + "/BBSDEV.DRP";
  std::string bytes = BbsDev("UTF-8", "");
  bytes.replace(bytes.find("\r\nY\r\nN\r\n"), 8, "\r\nyes\r\nN\r\n");
  WriteFile(drop, bytes);
  Caller caller(dir.path(), {"JACKPOTR.CFG"}, {"BBSDEV_DRP=" + drop});
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_FALSE(caller.Expect("x", 200));
  EXPECT_EQ(caller.received(), "");
  EXPECT_TRUE(ReadFile(dir.path() + "/JackPotr.ERR")
                  .starts_with("Error: BBS Info file '" + drop + "' line 8: 'yes' is not Y or N on 12-15-2026 at "))
      << ReadFile(dir.path() + "/JackPotr.ERR");
}

// An 80x25 caller whose board gives the page length 25: the time warning
// goes on the last row and must not scroll the game screen, and the cursor
// goes back into the bet field, where the next digits land. The sysop's
// cursor-down key (through the node's watch socket) brings the warning at
// the bet prompt, whatever the machine's speed.
TEST(BbsDevVisit, TheTimeWarningOnTheLastRowScrollsNothing) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  const std::string drop = dir.path() + "/BBSDEV.DRP";
  WriteFile(drop, BbsDev("IBM437", "2026-12-15T10:07:30Z", "25"));  // seven and a half minutes
  const std::string watch_dir = dir.path() + "/nodes";
  Caller caller(dir.path(), {"JACKPOTR.CFG"},
                {"BBSDEV_DRP=" + drop, "TZ=UTC", "JACKPOTR_PACE=off", "JACKPOTR_WATCH_DIR=" + watch_dir});
  ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller));
  ASSERT_TRUE(caller.Expect(" $"));
  AnsiScreen before(25, 80);
  before.Feed(caller.received());
  ASSERT_TRUE(before.unknownSequences().empty());
  const int row = before.cursorRow(), column = before.cursorColumn();

  host::watch::Connection sysop;
  ASSERT_TRUE(sysop.Open(watch_dir, 1)) << sysop.problem();
  // The first key only turns the node's local screen on (line 19: off).
  sysop.SendKey(host::keyboard::Extended(host::keyboard::kDown));
  sysop.SendKey(host::keyboard::Extended(host::keyboard::kDown));  // five minutes less: under three left
  ASSERT_TRUE(caller.Expect(" minutes remaining! **"));
  ASSERT_TRUE(caller.Expect("\x1b[u"));
  caller.Send("25");
  ASSERT_TRUE(caller.Expect("25"));

  AnsiScreen after(25, 80);
  after.Feed(caller.received());
  const std::string warning = after.Row(25).substr(0, 35);
  EXPECT_TRUE(warning == "** You have 2 minutes remaining! **" || warning == "** You have 1 minutes remaining! **")
      << after.Row(25);
  EXPECT_EQ(after.Row(25).substr(35), before.Row(25).substr(35));
  for (int r = 1; r <= 24; ++r) {
    std::string expected = before.Row(r);
    if (r == row) expected.replace(static_cast<std::size_t>(column - 1), 2, "25");
    EXPECT_EQ(after.Row(r), expected) << "row " << r;
  }
  EXPECT_EQ(after.cursorRow(), row);
  EXPECT_EQ(after.cursorColumn(), column + 2);
  caller.Send("\x7f\x7f");
  ASSERT_NO_FATAL_FAILURE(QuitAtTheBet(caller));
  EXPECT_EQ(caller.Wait(), 0);
}
