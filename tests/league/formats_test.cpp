// The league's files: settings, names, results and league boards with their
// signatures, the hub's store, the days it counts in.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "league/address.h"
#include "league/hub.h"
#include "league/inbound.h"
#include "league/results.h"
#include "league/settings.h"
#include "league/signature.h"
#include "league/text_lines.h"
#include "scores/dayofwk.h"
#include "support/test_support.h"

namespace {

// The key is 17 bytes, at least the 16 the settings demand, so every accepted file and every case
// below that needs a sound member key can reuse it.
const std::string kKey = "sixteen-bytes-k3y";

const std::string kGoodSettings =
    "# a member\n"
    "league = fidolg\n"
    "address = 2:250/12\n"
    "hub = 2:250/1\n"
    "outbound = /var/spool/ftn/outb\n"
    "inbound = /var/spool/ftn/inb\n"
    "key = " + kKey + "\n"
    "ansi_bulletin = /bbs/LEAGUE.ANS\n";

TEST(LeagueSettings, AMemberFileReads) {
  // The Export command needs no 'member' lines; the league name given in lower case comes back
  // upper-cased.
  const LeagueSettings s = ParseSettings(kGoodSettings, "JPLEAGUE.CFG", LeagueCommand::Export);
  EXPECT_EQ(s.league, "FIDOLG");
  EXPECT_EQ(s.address, (FtnAddress{2, 250, 12}));
  EXPECT_EQ(s.hub, (FtnAddress{2, 250, 1}));
  EXPECT_EQ(s.key, kKey);
  EXPECT_EQ(s.ansiBulletin, "/bbs/LEAGUE.ANS");
  // A bulletin path that is not given stays empty rather than taking a default.
  EXPECT_EQ(s.textBulletin, "");
  // With no 'grace_days' line the count defaults to 3.
  EXPECT_EQ(s.graceDays, 3);
}

// Each bad file: the message names the key and line (never the secret), and nothing is returned.
TEST(LeagueSettings, BadFilesNameTheKeyAndLine) {
  struct Case {
    std::string text;
    LeagueCommand command;
    std::string message;
  };
  const std::string hub_head = "league = L\naddress = 1:1/1\nhub = 1:1/1\noutbound = o\ninbound = i\n";
  const std::vector<Case> cases = {
      {"league = L\naddress = 1:1/2\noutbound = o\nkey = " + kKey + "\n", LeagueCommand::Export,
       "the key 'hub' is missing"},
      {"league = L\naddress = 1:1/2\nhub = 1:1/1\ninbound = i\n", LeagueCommand::Import, "the key 'key' is missing"},
      {"league = L\naddress = 1:1\nhub = 1:1/1\n", LeagueCommand::Export, "line 2: 'address' is not an address"},
      {"league = L\naddress = 1:1/2.5\n", LeagueCommand::Export, "line 2: 'address' is not an address"},
      {"league = L\naddress = 0:1/2\n", LeagueCommand::Export, "line 2: 'address' is not an address"},
      {"league = L\nhub = 1:1/70000\n", LeagueCommand::Export, "line 2: 'hub' is not an address"},
      {"league = L\n\n# c\nkey = short-secret\n", LeagueCommand::Export, "line 4: the key is shorter than 16 bytes"},
      {"league = too-long-name\n", LeagueCommand::Export, "line 1: 'league' must be 1 to 8 letters or digits"},
      {"league = L\nleague = M\n", LeagueCommand::Export, "line 2: 'league' is given twice (first on line 1)"},
      {"league = L\nhubb = 1:1/1\n", LeagueCommand::Export, "line 2: unknown key 'hubb'"},
      {"league = L\njust words\n", LeagueCommand::Export, "line 2: not of the form key = value"},
      {"grace_days = -1\n", LeagueCommand::Export, "line 1: 'grace_days' must be a number"},
      {hub_head, LeagueCommand::Hub, "no 'member' line"},
      {hub_head + "member = 1:1/2\n", LeagueCommand::Hub, "line 6: 'member' must be an address and a key"},
      {hub_head + "member = 1:1/2 tiny-secret\n", LeagueCommand::Hub,
       "line 6: the member's key is shorter than 16 bytes"},
      {hub_head + "member = 1:1/2 " + kKey + "\nmember = 1:1/2 " + kKey + "\n", LeagueCommand::Hub,
       "line 7: member 1:1/2 is listed twice"},
      {hub_head + "member = 3:1/2 " + kKey + "\n", LeagueCommand::Hub, "member 3:1/2 is not in the hub's zone"},
      {"league = L\naddress = 1:1/2\nhub = 1:1/1\noutbound = o\ninbound = i\nmember = 1:1/2 " + kKey + "\n",
       LeagueCommand::Hub, "'address' is not the 'hub' address"},
  };
  for (const Case& c : cases) {
    try {
      // Any settings file that parses fails the case: every entry in the table must raise
      // SettingsError.
      ParseSettings(c.text, "JPLEAGUE.CFG", c.command);
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const SettingsError& e) {
      const std::string message = e.what();
      // Only a substring is matched, so the message may carry more than the expected words.
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      // rfind from position 0 checks that the message begins with the settings file's name.
      EXPECT_EQ(message.rfind("JPLEAGUE.CFG", 0), 0u) << message;
      EXPECT_EQ(message.find("secret"), std::string::npos) << "a key shown: " << message;
      // Besides the words "secret", the long key itself must not appear in any message, including
      // those about other keys.
      EXPECT_EQ(message.find(kKey), std::string::npos) << "a key shown: " << message;
    }
  }
}

// The keys sign the league's files: a settings file others may read is refused.
TEST(LeagueFileNames, CarryBoardAndSequenceAndNeverRepeat) {
  // These are the extreme boards of zone 1; next_door is the board right after low, so the last
  // sequence of low must not produce the same name as sequence 0 of next_door.
  const FtnAddress low{1, 0, 0}, high{1, 65535, 65535}, next_door{1, 0, 1};
  // The lowest board at sequence 0 gives a 12-character name of eight characters, a dot and three.
  EXPECT_EQ(LeagueFileName(FileKind::Results, low, 0), "R0000000.000");
  EXPECT_NE(LeagueFileName(FileKind::Results, low, kLastSequence),
            LeagueFileName(FileKind::Results, next_door, 0));
  // Even the highest net/node with the last sequence still fits the same 12 characters.
  EXPECT_EQ(LeagueFileName(FileKind::Results, high, kLastSequence).size(), 12u);
  // One past kLastSequence cannot be named and throws instead of wrapping round to a name already
  // used.
  EXPECT_THROW(LeagueFileName(FileKind::Results, low, kLastSequence + 1), std::out_of_range);
  // Neighbouring boards and sequence numbers never share a name.
  std::vector<std::string> names;
  // Three nodes times four sequences give 12 names; after sorting, adjacent_find finding no equal
  // neighbours proves all 12 are distinct.
  for (int node : {0, 1, 2})
    for (std::uint32_t seq : {0u, 1u, kLastSequence - 1, kLastSequence})
      names.push_back(LeagueFileName(FileKind::Results, FtnAddress{1, 7, node}, seq));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

  const std::string name = LeagueFileName(FileKind::LeagueBoard, FtnAddress{2, 250, 12}, 4711);
  struct Case {
    std::string name;
    FileKind kind;
    bool league_file;
  };
  // A name still counts when the mailer adds a numeric suffix or when its first character is
  // replaced by 'l'. It does not count under the other kind, with a non-numeric or empty suffix,
  // when cut to 11 characters, or when it only looks like a name of the same shape.
  for (const Case& c : std::vector<Case>{{name, FileKind::LeagueBoard, true},
                                         {name + ".1", FileKind::LeagueBoard, true},    // renamed by the mailer
                                         {name + ".12", FileKind::LeagueBoard, true},
                                         {"l" + name.substr(1), FileKind::LeagueBoard, true},
                                         {name, FileKind::Results, false},
                                         {name + ".new", FileKind::LeagueBoard, false},  // still being written
                                         {name + ".", FileKind::LeagueBoard, false},
                                         {name.substr(0, 11), FileKind::LeagueBoard, false},
                                         {"00fa000c.pkt", FileKind::LeagueBoard, false},
                                         {"L1234-67.ABC", FileKind::LeagueBoard, false}})
    EXPECT_EQ(IsLeagueFileName(c.name, c.kind), c.league_file) << c.name;
}

// Twelve players but ten top rows: the results file lists at most ten rows, so the rows follow the
// player count only up to ten (the nine-player case below must have nine).
BoardResults SampleResults() {
  BoardResults r;
  r.league = "FIDOLG";
  r.board = {2, 250, 12};
  // The comma inside the name checks that quoted fields may hold the field separator.
  r.bbsName = "The Lucky, Board";
  r.week = "12-07-2026";
  r.sequence = 17000;
  r.writtenDate = "12-09-2026";
  r.writtenTime = "21:00:05";
  r.players = 12;
  r.leader = {"Kim Lee", 912500};
  r.lastWeek = {"Top Dog", 1500000};
  r.allTimeName = "Ann Old";
  r.allTimeDate = "01-02-1995";
  r.allTimeScore = 2000000;
  r.jackpot = 100020000;
  r.jackpotWinnerName = "";
  r.jackpotWinnerDate = "";
  // Scores fall by one per row, 900000 down to 899991, so the rows are already in order.
  for (int i = 0; i < 10; ++i) r.top.push_back({"Player " + std::to_string(i), "12-08-2026", 900000.0 - i});
  return r;
}

// The signature line is plain HMAC-SHA256 in lower-case hexadecimal, so files
// written by one build are checked by any other: pinned to published test
// vectors, a short key and one longer than SHA-256's block.
TEST(LeagueSignature, IsHmacSha256OfTheBodyInLowerCaseHex) {
  struct Case {
    std::string key, body, hex;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    // Signed keeps the body unchanged and appends a single line, "HMAC-SHA256","<hex>" with CRLF.
    EXPECT_EQ(Signed(c.body, c.key), c.body + "\"HMAC-SHA256\",\"" + c.hex + "\"\r\n");
    EXPECT_TRUE(SignatureMatches(SignedText{c.body, c.hex}, c.key));
    std::string last_bit = c.hex;
    last_bit.back() ^= 1;  // '7' <-> '6'
    EXPECT_FALSE(SignatureMatches(SignedText{c.body, last_bit}, c.key));
    // A signature of 62 hex digits, two short of the 64 that SHA-256 gives, is refused rather than
    // compared as a prefix.
    EXPECT_FALSE(SignatureMatches(SignedText{c.body, c.hex.substr(0, 62)}, c.key));
  }
}

TEST(LeagueResultsFile, ReadsBackWhatWasWrittenAndChecksItsSignature) {
  const BoardResults r = SampleResults();
  const std::string text = ResultsText(r, kKey);
  const SignedText split = SplitSigned(text);
  // Parsing the body alone must give back every field, so the signature line is no part of the
  // parsed data.
  EXPECT_EQ(ParseResults(split.body), r);
  EXPECT_TRUE(SignatureMatches(split, kKey));
  // A key longer by one byte already gives a different signature.
  EXPECT_FALSE(SignatureMatches(split, kKey + "x"));
  EXPECT_FALSE(SignatureMatches(split, "another key of 16"));
  // Any changed byte of the body breaks the signature.
  std::string tampered = text;
  // The first '9' of the leader's score becomes '8', so the body reads 812500 while the signature
  // was made over 912500.
  tampered[tampered.find("912500")] = '8';
  EXPECT_FALSE(SignatureMatches(SplitSigned(tampered), kKey));
  // Ten rows and the header stay below the limit that readers put on a results file.
  EXPECT_LT(text.size(), kMostResultsBytes);

  // Whatever a drop file put into a name, the file stays readable and carries
  // no terminal commands: quotes and control characters are replaced, and
  // overlong names are cut.
  BoardResults odd = r;
  // The name's first 17 characters are Kim, the quoted word and the escape. With 100 'x' it is 117
  // long: the writer turns each '"' into an apostrophe and the ESC into '?', then cuts the name to
  // 80, leaving 63 'x'.
  odd.leader.name = "Kim \"The\x1b[2J Kid\"" + std::string(100, 'x');
  const BoardResults back = ParseResults(SplitSigned(ResultsText(odd, kKey)).body);
  EXPECT_EQ(back.leader.name, "Kim 'The?[2J Kid'" + std::string(80 - 17, 'x'));
}

// Every prefix of a results file, and a table of damaged ones, is refused
// with a LeagueFormatError: never a crash, never a half-read file taken.
TEST(LeagueResultsFile, TruncatedAndGarbledFilesAreRefused) {
  const std::string text = ResultsText(SampleResults(), kKey);
  // Lengths 0 up to one short of the whole file are tried, so the signature line is missing or cut
  // in every one of them.
  for (std::size_t n = 0; n < text.size(); ++n) {
    EXPECT_THROW(ParseResults(SplitSigned(text.substr(0, n)).body), LeagueFormatError) << n;
  }
  const std::string body(SplitSigned(text).body);
  // Each replacement changes only the first occurrence. The 'from' text must occur in the body, or
  // the replace call throws something other than LeagueFormatError.
  auto with = [&body](const std::string& from, const std::string& to) {
    std::string changed = body;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  // Each entry changes one thing in a body that is otherwise sound: version, kind, league name,
  // address, week, time, player count, number format or range, quoting, a control byte, an extra
  // field, a bare LF line end, a BBS name over its length, or a line after the last.
  const std::vector<std::string> bad = {
      with("\"JPLEAGUE RESULTS\",1", "\"JPLEAGUE RESULTS\",2"),
      with("\"JPLEAGUE RESULTS\"", "\"JPLEAGUE BOARD\""),
      with("\"FIDOLG\"", "\"fido-lg\""),
      with("\"2:250/12\"", "\"2:250\""),
      with("\"12-07-2026\"", "\"12-08-2026\""),          // not a Monday
      with("\"12-07-2026\"", "\"13-07-2026\""),
      with("\"21:00:05\"", "\"25:00:05\""),
      with("\r\n12\r\n", "\r\n9\r\n"),                   // nine players have nine rows, not ten
      with("\"Kim Lee\",912500", "\"Kim Lee\",912x500"),
      with("\"Kim Lee\",912500", "\"Kim Lee\",1e9"),
      with("\"Kim Lee\",912500", "\"Kim Lee\",99999999999999999"),
      with("\"Kim Lee\",912500", "\"Kim Lee\" ,912500"),
      with("\"Kim Lee\",912500", "\"Kim \"Lee\",912500"),
      with("\"Kim Lee\",912500", "\"Kim Lee,912500"),
      with("\"Kim Lee\",912500", "\"Kim\x01Lee\",912500"),
      with("\"Kim Lee\",912500", "\"Kim Lee\",912500,0"),
      with("\"Kim Lee\",912500\r\n", "\"Kim Lee\",912500\n"),
      with("The Lucky, Board", std::string(41, 'B')),
      body + "\"extra\"\r\n",
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_THROW(ParseResults(bad[i]), LeagueFormatError) << i << ":\n" << bad[i];
  }
  // A body with no signature line at all cannot be split.
  EXPECT_THROW(SplitSigned(body), LeagueFormatError);
  // 64 characters that are not hex digits are refused, even though the length is right.
  EXPECT_THROW(SplitSigned(body + "\"HMAC-SHA256\",\"" + std::string(64, 'g') + "\"\r\n"), LeagueFormatError);
}

TEST(LeagueBoardFile, ReadsBackWhatWasWritten) {
  LeagueBoard b;
  b.league = "FIDOLG";
  b.hub = {2, 250, 1};
  b.member = {2, 250, 12};
  b.sequence = 9;
  b.writtenDate = "12-09-2026";
  b.writtenTime = "22:00:00";
  b.week = "12-07-2026";
  b.lastWeekWinner = {"Top Dog", 1500000};
  b.lastWeekWinnerBbs = "Lucky";
  b.allTimeName = "Ann";
  b.allTimeDate = "01-02-1995";
  b.allTimeScore = 2000000;
  b.allTimeBbs = "Lucky";
  // The second row is a quiet board: its leader is empty with score 0 and no players, and its date
  // is the last report.
  b.rows = {{{2, 250, 12}, "Lucky", {"Kim", 912500}, 12, "12-09-2026", false},
            {{2, 250, 13}, "Quiet", {"", 0}, 0, "12-01-2026", true}};
  const std::string text = LeagueBoardText(b, kKey);
  const SignedText split = SplitSigned(text);
  EXPECT_EQ(ParseLeagueBoard(split.body), b);
  EXPECT_TRUE(SignatureMatches(split, kKey));
  // Every seventh prefix short of the whole body is tried, keeping the loop cheap while still
  // cutting inside most lines.
  for (std::size_t n = 0; n + 1 < split.body.size(); n += 7)
    EXPECT_THROW(ParseLeagueBoard(split.body.substr(0, n)), LeagueFormatError) << n;
}

// A board of version 2 carries the champions after the rows; without them a
// board is of version 1, byte for byte as members of older versions read it.
TEST(LeagueBoardFile, ChampionsMakeABoardOfVersionTwo) {
  LeagueBoard b;
  b.league = "FIDOLG";
  b.hub = {2, 250, 1};
  b.member = {2, 250, 12};
  b.sequence = 9;
  b.writtenDate = "12-09-2026";
  b.writtenTime = "22:00:00";
  b.week = "12-07-2026";
  b.rows = {{{2, 250, 12}, "Lucky", {"Kim", 912500}, 12, "12-09-2026", false}};
  b.champions = {{"11-30-2026", "Lucky, the BBS", {"Top Dog", 1500000}}, {"11-23-2026", "Quiet", {"Bob", 700000}}};
  // Rows and champions are made once as text and passed to LeagueBoardText, so the same lines can
  // serve both the version-2 and the version-1 board below.
  const std::string rows = LeagueBoardRows(b);
  const std::string champions = LeagueBoardChampions(b);
  EXPECT_EQ(champions, "2\r\n\"11-30-2026\",\"Lucky, the BBS\",\"Top Dog\",1500000\r\n"
                       "\"11-23-2026\",\"Quiet\",\"Bob\",700000\r\n");
  std::string text;
  LeagueBoardText(b, kKey, rows, text, champions);
  // Passing the champions text makes the first line declare version 2.
  EXPECT_EQ(text.rfind("\"JPLEAGUE BOARD\",2\r\n", 0), 0u);
  SignedText split = SplitSigned(text);
  EXPECT_TRUE(SignatureMatches(split, kKey));
  EXPECT_EQ(ParseLeagueBoard(split.body), b);
  for (std::size_t n = 0; n + 1 < split.body.size(); n += 5)
    EXPECT_THROW(ParseLeagueBoard(split.body.substr(0, n)), LeagueFormatError) << n;

  // For a member that does not read them: version 1, the lines before the
  // champions' as they were.
  LeagueBoardText(b, kKey, rows, text);
  EXPECT_EQ(text.rfind("\"JPLEAGUE BOARD\",1\r\n", 0), 0u);
  split = SplitSigned(text);
  EXPECT_EQ(split.body.find("Top Dog"), std::string::npos);
  LeagueBoard without = b;
  without.champions.clear();
  EXPECT_EQ(ParseLeagueBoard(split.body), without);
  // A board with no champions yields an empty champions block, so such a board is written as
  // version 1.
  EXPECT_EQ(LeagueBoardChampions(without), "");

  // Champion lines in a board that says version 1, and a version to come, are garbled.
  std::string body(SplitSigned(LeagueBoardText(b, kKey, rows)).body);
  EXPECT_THROW(ParseLeagueBoard(body + champions), LeagueFormatError);
  // The version-1 first line, quote through CRLF, is exactly 20 bytes, so this swaps it for a
  // version-3 line and leaves the rest of the body as it was.
  body.replace(0, 20, "\"JPLEAGUE BOARD\",3\r\n");
  EXPECT_THROW(ParseLeagueBoard(body + champions), LeagueFormatError);
}

TEST(LeagueSettings, ChampionsGoToTheMembersNamed) {
  const std::string hub = "league = L\naddress = 1:1/1\nhub = 1:1/1\noutbound = o\ninbound = i\n"
                          "member = 1:1/2 " + kKey + "\nmember = 1:1/3 " + kKey + "\n";
  // With no 'champions' line no member receives them.
  const LeagueSettings none = ParseSettings(hub, "JPLEAGUE.CFG", LeagueCommand::Hub);
  EXPECT_FALSE(none.SendsChampionsTo({1, 1, 2}));
  // The list may name an address that is not a member (1:1/9) and is still accepted.
  const LeagueSettings some = ParseSettings(hub + "champions = 1:1/3 1:1/9\n", "JPLEAGUE.CFG", LeagueCommand::Hub);
  EXPECT_FALSE(some.SendsChampionsTo({1, 1, 2}));
  EXPECT_TRUE(some.SendsChampionsTo({1, 1, 3}));
  // The word "all" sends the champions to every member.
  const LeagueSettings all = ParseSettings(hub + "champions = all\n", "JPLEAGUE.CFG", LeagueCommand::Hub);
  EXPECT_TRUE(all.SendsChampionsTo({1, 1, 2}));
  // An empty value, an incomplete address and an unknown word are each refused on the line that
  // holds them.
  for (const char* bad : {"champions = \n", "champions = 1:1\n", "champions = everyone\n"}) {
    try {
      ParseSettings(hub + bad, "JPLEAGUE.CFG", LeagueCommand::Hub);
      ADD_FAILURE() << bad;
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("line 8: "), std::string::npos) << e.what();
    }
  }
}

TEST(LeagueDays, DateOfDayUndoesDayNumber) {
  // The dates cover the start of 1900, the leap day of 2000, the end of 2000 and the day after
  // February in 2001; each must come back in the same MM-DD-YYYY text.
  for (const char* date : {"01-01-1900", "01-01-1990", "02-29-2000", "12-31-2000", "03-01-2001", "12-07-2026"})
    EXPECT_EQ(DateOfDay(DayNumber(date)), date);
  // Every day from late 1999 into 2001 round-trips. Its WeekStart is a Monday (Weekday 1) at most
  // six days earlier, so the week always starts on Monday.
  for (std::int32_t day = DayNumber("12-25-1999"); day < DayNumber("01-10-2001"); ++day) {
    ASSERT_EQ(DayNumber(DateOfDay(day)), day);
    EXPECT_EQ(Weekday(WeekStart(day)), 1);
    EXPECT_LE(day - WeekStart(day), 6);
  }
}

}  // namespace
