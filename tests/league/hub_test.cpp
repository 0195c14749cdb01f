// The hub's judgement of results files and what it takes from the inbound,
// the league board it makes, the bulletins, a board's snapshot of its score
// file, and the outbound queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "league/bulletins.h"
#include "league/export.h"
#include "league/hub.h"
#include "league/import.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "league/results.h"
#include "league/settings.h"
#include "league/signature.h"
#include "host/clock.h"
#include "host/files.h"
#include "scores/dayofwk.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDirectory;
using testing_support::WriteFile;

namespace {

const FtnAddress kHub{2, 250, 1}, kA{2, 250, 12}, kB{2, 250, 13}, kStranger{2, 250, 99};
const std::string kKeyA = "alpha-key-0123456789", kKeyB = "bravo-key-0123456789";
const std::int32_t kWeek = DayNumber("12-07-2026");  // a Monday

LeagueSettings HubSettings() {
  LeagueSettings s;
  s.league = "FIDOLG";
  s.address = s.hub = kHub;
  s.graceDays = 3;
  s.members = {{kA, kKeyA}, {kB, kKeyB}};
  return s;
}

BoardResults Results(FtnAddress board, std::int32_t week, std::uint32_t seq, Standing leader = {"Kim", 912500}) {
  BoardResults r;
  r.league = "FIDOLG";
  r.board = board;
  r.bbsName = board == kA ? "Alpha BBS" : "Bravo BBS";
  r.week = DateOfDay(week);
  r.sequence = seq;
  r.writtenDate = "12-09-2026";
  r.writtenTime = "21:00:00";
  r.players = 1;
  r.leader = leader;
  r.lastWeek = {"Top Dog", 1500000};
  r.allTimeName = "Ann";
  r.allTimeDate = "01-02-1995";
  r.allTimeScore = 2000000;
  r.top = {{leader.name, "12-08-2026", leader.score}};
  return r;
}

std::string Signed(const BoardResults& r) { return ResultsText(r, r.board == kB ? kKeyB : kKeyA); }

TEST(LeagueHub, TakesEachSnapshotOnceAndRefusesWhatItMust) {
  const LeagueSettings s = HubSettings();
  HubStore store;
  const std::int32_t today = kWeek + 2;
  BoardResults other_league = Results(kA, kWeek, 50);
  other_league.league = "OTHER";
  struct Case {
    std::string name;
    std::string text;
    std::int32_t today;
    std::string refusal;  // empty: taken
  };
  const std::vector<Case> cases = {
      {"first", Signed(Results(kA, kWeek, 10)), today, ""},
      {"the same again", Signed(Results(kA, kWeek, 10)), today, "already have sequence 10 of 2:250/12"},
      {"an older one arriving late", Signed(Results(kA, kWeek, 9)), today, "already have sequence 10"},
      {"a newer one", Signed(Results(kA, kWeek, 11, {"Kim", 990000})), today, ""},
      {"another board, same sequence", Signed(Results(kB, kWeek, 11)), today, ""},
      {"another league", ResultsText(other_league, kKeyA), today, "for the league OTHER, not FIDOLG"},
      {"a non-member", ResultsText(Results(kStranger, kWeek, 1), kKeyA), today, "2:250/99 is not a member"},
      {"signed with another board's key", ResultsText(Results(kA, kWeek, 12), kKeyB), today,
       "the signature does not match 2:250/12's key"},
      {"garbled", "\"JPLEAGUE RESULTS\",1\r\nnonsense", today, "garbled: "},
      {"empty", "", today, "garbled: "},
      {"last week, within the grace days", Signed(Results(kA, kWeek - 7, 3)), kWeek + 3, ""},
      {"last week, past the grace days", Signed(Results(kA, kWeek - 7, 4)), kWeek + 4,
       "the week of 11-30-2026 ended more than 3 days ago"},
      {"next week, a board's clock ahead", Signed(Results(kB, kWeek + 7, 20)), kWeek, ""},
      {"two weeks ahead", Signed(Results(kB, kWeek + 14, 21)), kWeek, "the week of 12-21-2026 is more than a week ahead"},
  };
  for (const Case& c : cases) {
    const std::string refusal = TakeResults(s, store, c.text, c.today);
    if (c.refusal.empty()) EXPECT_EQ(refusal, "") << c.name;
    else EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.name << ": " << refusal;
  }
  EXPECT_EQ(store.entries.size(), 4u);  // A and B this week, A last week, B next week
  EXPECT_EQ(store.entries.at({kA, kWeek}).results.leader.score, 990000);
  EXPECT_EQ(store.entries.at({kA, kWeek}).received, "12-09-2026");

  // The store survives a run: written and read back whole.
  store.lastSequence = 41;
  const HubStore again = ParseHubStore(HubStoreText(store));
  EXPECT_EQ(again.lastSequence, 41u);
  ASSERT_EQ(again.entries.size(), store.entries.size());
  for (const auto& [key, entry] : store.entries) {
    EXPECT_EQ(again.entries.at(key).text, entry.text);
    EXPECT_EQ(again.entries.at(key).results, entry.results);
  }
  EXPECT_THROW(ParseHubStore(HubStoreText(store).substr(0, 200)), std::exception);
}

// A reports this week; B last reported a week ago and has gone quiet.
HubStore TwoBoards() {
  const LeagueSettings s = HubSettings();
  HubStore store;
  EXPECT_EQ(TakeResults(s, store, Signed(Results(kB, kWeek - 7, 5, {"Bob", 1600000})), kWeek - 3), "");
  EXPECT_EQ(TakeResults(s, store, Signed(Results(kA, kWeek, 7)), kWeek + 1), "");
  store.lastSequence = 3;
  return store;
}

TEST(LeagueHub, TheLeagueBoardShowsEachBoardAndWhoWonLastWeek) {
  const LeagueSettings s = HubSettings();
  const HubStore store = TwoBoards();
  const LeagueBoard b = BoardOf(s, store, kWeek + 4);  // Friday: B's last report was 7 days ago
  EXPECT_EQ(b.week, "12-07-2026");
  EXPECT_EQ(b.sequence, 3u);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_EQ(b.rows[0], (BoardRow{kA, "Alpha BBS", {"Kim", 912500}, 1, "12-08-2026", false}));
  EXPECT_EQ(b.rows[1], (BoardRow{kB, "Bravo BBS", {"", 0}, 0, "12-04-2026", true}));
  // B's final leader of last week beats the leader A's reset kept.
  EXPECT_EQ(b.lastWeekWinner, (Standing{"Bob", 1600000}));
  EXPECT_EQ(b.lastWeekWinnerBbs, "Bravo BBS");
  EXPECT_EQ(b.allTimeName, "Ann");
  EXPECT_EQ(b.allTimeBbs, "Alpha BBS");  // a tie keeps the first board
  // Exactly the grace days since the last report is not yet quiet.
  EXPECT_FALSE(BoardOf(s, store, kWeek).rows[1].quiet);
  EXPECT_TRUE(BoardOf(s, store, kWeek + 1).rows[1].quiet);
}

// The hub keeps each week's champion for good, though it keeps the boards'
// results only for two weeks; the store written and read again keeps them.
TEST(LeagueHub, TheChampionsOfEveryWeekAreKept) {
  const LeagueSettings s = HubSettings();
  HubStore store = TwoBoards();
  LeagueBoard b = BoardOf(s, store, kWeek + 4);
  EXPECT_EQ(b.champions, (std::vector<Champion>{{"11-30-2026", "Bravo BBS", {"Bob", 1600000}}}));
  KeepChampion(store, b);

  // Two weeks on: A's reset kept its leader of the week of kWeek.
  BoardResults next = Results(kA, kWeek + 7, 8, {"Kim", 600000});
  next.lastWeek = {"Kim", 912500};
  EXPECT_EQ(TakeResults(s, store, Signed(next), kWeek + 8), "");
  b = BoardOf(s, store, kWeek + 8);
  KeepChampion(store, b);
  BoardResults later = Results(kA, kWeek + 14, 9, {"Pat", 510000});
  later.lastWeek = {"Kim", 600000};
  EXPECT_EQ(TakeResults(s, store, Signed(later), kWeek + 15), "");
  b = BoardOf(s, store, kWeek + 15);
  KeepChampion(store, b);
  const std::vector<Champion> all = {{"12-14-2026", "Alpha BBS", {"Kim", 600000}},
                                     {"12-07-2026", "Alpha BBS", {"Kim", 912500}},
                                     {"11-30-2026", "Bravo BBS", {"Bob", 1600000}}};
  EXPECT_EQ(b.champions, all);

  const HubStore read = ParseHubStore(HubStoreText(store));
  EXPECT_EQ(BoardOf(s, read, kWeek + 15).champions, all);
  // A store of an earlier version, with no champions, still reads.
  HubStore earlier = store;
  earlier.champions.clear();
  EXPECT_TRUE(ParseHubStore(HubStoreText(earlier)).champions.empty());
  EXPECT_EQ(HubStoreText(earlier).find("CHAMPIONS"), std::string::npos);
}

TEST(LeagueBulletins, TheChampionsFollowTheStandings) {
  LeagueBoard b = BoardOf(HubSettings(), TwoBoards(), kWeek + 4);
  b.champions.push_back({"11-23-2026", "A Board Whose Name Is Long Indeed", {"Bartholomew Fitzgerald", 12345678}});
  const std::string dashes(79, '-');
  const std::string text = LeagueTextBulletin(b);
  const std::string tail = " Bravo BBS                no report since 12-04-2026\r\n" + dashes + "\r\n"
      "  LEAGUE CHAMPIONS - \r\n"
      " Week of     Champion              BBS                                   Score\r\n"
      " ----------  --------------------- --------------------------    -------------\r\n"
      " 11-30-2026  Bob                   Bravo BBS                        $1,600,000\r\n"
      " 11-23-2026  Bartholomew Fitzgeral A Board Whose Name Is Long      $12,345,678\r\n" + dashes + "\r\n";
  EXPECT_TRUE(text.ends_with(tail)) << text;
  const std::string esc = "\x1b";
  const std::string ansi = LeagueAnsiBulletin(b);
  EXPECT_NE(ansi.find(esc + "[1;5;31;40m" + std::string(32, ' ') + "LEAGUE CHAMPIONS\r\n"), std::string::npos);
  EXPECT_NE(ansi.find(esc + "[1;37;40m 11-30-2026  " + esc + "[1;36;40mBob" + std::string(19, ' ') + esc +
                      "[1;33;40mBravo BBS" + std::string(18, ' ') + esc + "[1;32;40m" + std::string(6, ' ') +
                      "$1,600,000\r\n"),
            std::string::npos);
  b.champions.clear();
  EXPECT_EQ(LeagueTextBulletin(b).find("CHAMPIONS"), std::string::npos);
  EXPECT_EQ(LeagueAnsiBulletin(b).find("CHAMPIONS"), std::string::npos);
}

TEST(LeagueBulletins, TheLeagueBoardInTextAndAnsi) {
  LeagueBoard b = BoardOf(HubSettings(), TwoBoards(), kWeek + 4);
  b.champions.clear();  // their block follows the standings (TheChampionsFollowTheStandings)
  const std::string dashes(79, '-');
  const std::string want =
      "\f\r\n"
      "        Jackpotter! League FIDOLG\r\n"
      "        Week of 12-07-2026\r\n" + dashes + "\r\n"
      "  LEAGUE ALL TIME HIGH SCORER - \r\n"
      "  Ann of Alpha BBS with $2,000,000\r\n" + dashes + "\r\n"
      "  Last Week's League Winner - \r\n"
      "  Bob of Bravo BBS with $1,600,000\r\n" + dashes + "\r\n"
      " BBS                      This Week's Leader          Score Players  Reported\r\n"
      " ------------------------ -------------------  ------------ -------  ----------\r\n"
      " Alpha BBS                Kim                      $912,500       1  12-08-2026\r\n"
      " Bravo BBS                no report since 12-04-2026\r\n" + dashes + "\r\n";
  EXPECT_EQ(LeagueTextBulletin(b), want);

  const std::string esc = "\x1b";
  const std::string ansi = LeagueAnsiBulletin(b);
  auto has = [&ansi](const std::string& line) { return ansi.find(line) != std::string::npos; };
  // The title centred as the game's bulletin centres its own: 40 - 25 / 2, halves to even.
  EXPECT_EQ(ansi.rfind(esc + "[2J" + esc + "[1;33;40m\r\n" + std::string(28, ' ') + "Jackpotter! League FIDOLG\r\n", 0),
            0u);
  EXPECT_TRUE(has(esc + "[1;5;31;40m" + std::string(26, ' ') + "LEAGUE ALL TIME HIGH SCORER\r\n"));
  // Centred on "Ann of Alpha BBS on 01-02-1995 with $2,000,000" (46 characters).
  EXPECT_TRUE(has(esc + "[1;36;40m" + std::string(17, ' ') + "Ann" + esc + "[0;37;40m of " + esc +
                  "[1;33;40mAlpha BBS" + esc + "[0;37;40m on " + esc + "[1;37;40m01-02-1995" + esc +
                  "[0;37;40m with " + esc + "[1;32;40m$2,000,000\r\n\r\r\n"));
  EXPECT_TRUE(has(esc + "[1;33;40m Bravo BBS" + std::string(16, ' ') + esc + "[1;31;40mno report since 12-04-2026\r\n"));
  EXPECT_TRUE(ansi.ends_with(esc + "[1;37;40m " + std::string(78, '\xC4') + "\r\n"));
  // Nobody won last week anywhere: no winner's lines at all.
  b.lastWeekWinner = {};
  EXPECT_EQ(LeagueTextBulletin(b).find("Last Week"), std::string::npos);
  EXPECT_EQ(LeagueAnsiBulletin(b).find("Last Week"), std::string::npos);
}

TEST(LeagueExport, TheSnapshotFollowsTheBoardsOwnWeek) {
  ScoreHeader h;
  h.nextReset = kWeek + 7;
  h.lastWeekName = "Top Dog";
  h.lastWeekScore = 1500000;
  h.superJackpot = 100020000;
  std::vector<PlayerRecord> players;
  for (int i = 0; i < 12; ++i) players.push_back({"P" + std::to_string(i), "12-08-2026", 900000.0 - i, 0, 0});

  const BoardResults now = ResultsOf(h, players, kWeek + 6);  // Sunday, by the board's clock
  EXPECT_EQ(now.week, "12-07-2026");
  EXPECT_EQ(now.players, 12);
  EXPECT_EQ(now.leader, (Standing{"P0", 900000}));
  EXPECT_EQ(now.lastWeek, (Standing{"Top Dog", 1500000}));
  EXPECT_EQ(now.top.size(), 10u);
  EXPECT_EQ(now.jackpot, 100020000);

  // Monday by the board's clock and no visit yet: the reset is due, the new
  // week is empty and last week's leader is the one the reset will keep.
  const BoardResults monday = ResultsOf(h, players, kWeek + 7);
  EXPECT_EQ(monday.week, "12-14-2026");
  EXPECT_EQ(monday.players, 0);
  EXPECT_EQ(monday.leader, Standing{});
  EXPECT_EQ(monday.lastWeek, (Standing{"P0", 900000}));
  EXPECT_TRUE(monday.top.empty());

  h.nextReset = 0;  // a fresh installation
  EXPECT_EQ(ResultsOf(h, {}, kWeek + 2).week, "12-07-2026");
  EXPECT_EQ(ResultsOf(h, {}, kWeek + 2).lastWeek, Standing{});
}

// Every member gets the whole league board signed with its own key, written
// whole under its final name and queued for it; the outbound holds nothing
// else when the run is over.
TEST(LeagueHub, EachMemberGetsTheWholeBoardSignedWithItsKeyAndQueued) {
  ScratchDirectory scratch;
  host::clock::UseVirtual(host::clock::ParseLocal("2026-12-09 22:00:00"));
  LeagueSettings s = HubSettings();
  const FtnAddress c{2, 250, 14};
  const std::string key_c = "charlie-key-0123456789";
  s.members.push_back({c, key_c});
  s.outbound = scratch.path() + "/outb";
  s.inbound = scratch.path() + "/in";
  fs::create_directories(s.outbound);
  fs::create_directories(s.inbound);
  WriteFile(s.inbound + "/" + LeagueFileName(FileKind::Results, kA, 5), Signed(Results(kA, kWeek, 5)));
  WriteFile(s.inbound + "/" + LeagueFileName(FileKind::Results, kB, 7), Signed(Results(kB, kWeek, 7)));
  const HubOutcome outcome = RunHub(s);
  EXPECT_EQ(outcome.accepted, 2);
  EXPECT_EQ(outcome.queueFailures, 0);

  std::vector<std::string> expected;
  for (const LeagueMember& m : s.members) {
    const std::string flow = FlowFilePath(s.outbound, m.address, Flavour::Hold);
    const std::string queued = ReadFile(flow);
    ASSERT_EQ(queued.substr(0, 1), "^") << AddressText(m.address);
    const std::string path = queued.substr(1, queued.size() - 2);
    const std::string text = ReadFile(path);
    const SignedText split = SplitSigned(text);
    EXPECT_TRUE(SignatureMatches(split, m.key)) << AddressText(m.address);
    const LeagueBoard board = ParseLeagueBoard(split.body);
    EXPECT_EQ(board.member, m.address);
    ASSERT_EQ(board.rows.size(), 2u);  // the boards that reported, the silent one too gets them
    EXPECT_EQ(board.rows[0].bbsName, "Alpha BBS");
    expected.push_back(fs::path(flow).filename().string());
    expected.push_back(fs::path(path).filename().string());
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(s.outbound)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  host::clock::UseReal();
}

TEST(LeagueOutbound, AFileIsQueuedOnceUnderTheBusyFlag) {
  ScratchDirectory scratch;
  const std::string outb = scratch.path() + "/outb";
  fs::create_directories(outb);
  const std::string flow = outb + "/00fa0001.flo";
  QueueFile(outb, kHub, Flavour::Normal, "/spool/R1");
  QueueFile(outb, kHub, Flavour::Normal, "/spool/R1");  // a rerun adds nothing
  EXPECT_EQ(ReadFile(flow), "^/spool/R1\n");
  EXPECT_FALSE(fs::exists(outb + "/00fa0001.bsy"));

  // Lines the mailer marked stay as they are; a last line without its end is ended.
  WriteFile(flow, "~/spool/R0\n^/spool/R1");
  QueueFile(outb, kHub, Flavour::Normal, "/spool/R1");
  QueueFile(outb, kHub, Flavour::Normal, "/spool/R2");
  EXPECT_EQ(ReadFile(flow), "~/spool/R0\n^/spool/R1\n^/spool/R2\n");

  QueueFile(outb, kA, Flavour::Hold, "/spool/L1");
  EXPECT_EQ(ReadFile(outb + "/00fa000c.hlo"), "^/spool/L1\n");

  // A mailer in session with the node: we wait, then give up and leave its flag alone.
  const std::string busy = outb + "/00fa0001.bsy";
  WriteFile(busy, "4242\n");
  EXPECT_THROW(QueueFile(outb, kHub, Flavour::Normal, "/spool/R3", std::chrono::milliseconds(300)), LeagueError);
  EXPECT_EQ(ReadFile(busy), "4242\n");
  EXPECT_EQ(ReadFile(flow).find("R3"), std::string::npos);

  // A flag left by a process that died long ago is taken over.
  fs::last_write_time(busy, fs::file_time_type::clock::now() - std::chrono::hours(2));
  QueueFile(outb, kHub, Flavour::Normal, "/spool/R3", std::chrono::milliseconds(300));
  EXPECT_NE(ReadFile(flow).find("^/spool/R3\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(busy));
}

}  // namespace

namespace {

// The champions go only to the members the settings name, in a board of
// version 2, which their import takes; the others get version 1 as before.
TEST(LeagueHub, ChampionsGoOnlyToMembersThatReadThem) {
  ScratchDirectory scratch;
  host::clock::UseVirtual(host::clock::ParseLocal("2026-12-09 22:00:00"));
  LeagueSettings s = HubSettings();
  s.championsTo = {kA};
  s.outbound = scratch.path() + "/outb";
  s.inbound = scratch.path() + "/in";
  fs::create_directories(s.outbound);
  fs::create_directories(s.inbound);
  HubStore kept;
  kept.champions[kWeek - 14] = {"11-23-2026", "Bravo BBS", {"Bob", 700000}};
  WriteFile(kHubStoreFileName, HubStoreText(kept));
  WriteFile(s.inbound + "/" + LeagueFileName(FileKind::Results, kA, 5), Signed(Results(kA, kWeek, 5)));
  ASSERT_EQ(RunHub(s).accepted, 1);

  const std::vector<Champion> champions = {{"11-30-2026", "Alpha BBS", {"Top Dog", 1500000}},
                                           {"11-23-2026", "Bravo BBS", {"Bob", 700000}}};
  EXPECT_EQ(ParseHubStore(ReadFile(kHubStoreFileName)).champions.size(), 2u);
  std::string board_for_a;
  for (const LeagueMember& m : s.members) {
    const std::string queued = ReadFile(FlowFilePath(s.outbound, m.address, Flavour::Hold));
    const std::string text = ReadFile(queued.substr(1, queued.size() - 2));
    const LeagueBoard board = ParseLeagueBoard(SplitSigned(text).body);
    if (m.address == kA) {
      EXPECT_EQ(text.rfind("\"JPLEAGUE BOARD\",2\r\n", 0), 0u);
      EXPECT_EQ(board.champions, champions);
      board_for_a = text;
    } else {
      EXPECT_EQ(text.rfind("\"JPLEAGUE BOARD\",1\r\n", 0), 0u);
      EXPECT_TRUE(board.champions.empty());
    }
  }

  // Member A's import takes the board and shows the champions.
  LeagueSettings member;
  member.league = "FIDOLG";
  member.address = kA;
  member.hub = kHub;
  member.key = kKeyA;
  member.inbound = scratch.path() + "/member-in";
  member.textBulletin = scratch.path() + "/LEAGUE.TXT";
  fs::create_directories(member.inbound);
  WriteFile(member.inbound + "/" + LeagueFileName(FileKind::LeagueBoard, kA, 77), board_for_a);
  EXPECT_EQ(RunImport(member).rfind("import: 1 league boards taken, 0 refused", 0), 0u);
  const std::string bulletin = ReadFile(member.textBulletin);
  EXPECT_NE(bulletin.find("  LEAGUE CHAMPIONS - "), std::string::npos) << bulletin;
  EXPECT_NE(bulletin.find(" 11-23-2026  Bob "), std::string::npos) << bulletin;
  host::clock::UseReal();
}

LeagueBoard BoardFor(FtnAddress member, std::uint32_t seq, const std::string& leader) {
  LeagueBoard b;
  b.league = "FIDOLG";
  b.hub = kHub;
  b.member = member;
  b.sequence = seq;
  b.writtenDate = "12-09-2026";
  b.writtenTime = "22:00:00";
  b.week = "12-07-2026";
  b.allTimeName = "Ann";
  b.allTimeDate = "01-02-1995";
  b.allTimeScore = 2000000;
  b.allTimeBbs = "Alpha BBS";
  b.rows = {{kA, "Alpha BBS", {leader, 912500}, 3, "12-09-2026", false}};
  return b;
}

// Member A's settings for an import, its inbound made in scratch; its text
// bulletin at bulletin below scratch ("" for none).
LeagueSettings MemberSettings(const ScratchDirectory& scratch, const std::string& bulletin) {
  LeagueSettings s;
  s.league = "FIDOLG";
  s.address = kA;
  s.hub = kHub;
  s.key = kKeyA;
  s.inbound = scratch.path() + "/in";
  if (!bulletin.empty()) s.textBulletin = scratch.path() + bulletin;
  fs::create_directories(s.inbound);
  return s;
}

}  // namespace

// A member keeps the newest sound league board, whatever order they come in,
// and logs every other one once.
TEST(LeagueImport, TheNewestSoundBoardWins) {
  ScratchDirectory scratch;
  LeagueSettings s = MemberSettings(scratch, "/LEAGUE.TXT");
  auto deliver = [&s](const LeagueBoard& b, const std::string& key, const std::string& suffix = "") {
    WriteFile(s.inbound + "/" + LeagueFileName(FileKind::LeagueBoard, b.member, b.sequence) + suffix,
              LeagueBoardText(b, key));
  };
  LeagueBoard from_elsewhere = BoardFor(kA, 9, "Eve");
  from_elsewhere.hub = kStranger;
  deliver(BoardFor(kA, 5, "Kim"), kKeyA);
  deliver(BoardFor(kA, 5, "Kim"), kKeyA, ".1");     // the same again, renamed by the mailer
  deliver(BoardFor(kB, 8, "Bob"), kKeyA);           // made for another member
  deliver(from_elsewhere, kKeyA);
  deliver(BoardFor(kA, 7, "Mal"), kKeyB);           // not signed with our key
  WriteFile(s.inbound + "/" + LeagueFileName(FileKind::LeagueBoard, kA, 10),
            std::string(kLeagueFileStart) + std::string(2 << 20, 'x'));
  WriteFile(s.inbound + "/" + LeagueFileName(FileKind::LeagueBoard, kA, 11) + ".new", "half a file");
  // Another program's files with names of the league's form, for the mailer's other users.
  WriteFile(s.inbound + "/LOGO2024.ZIP", "PK\x03\x04");
  WriteFile(s.inbound + "/LISTS123.TXT", "Lists of the week\r\n");
  WriteFile(s.inbound + "/" + LeagueFileName(FileKind::LeagueBoard, kA, 12), "");  // cut to nothing

  EXPECT_EQ(RunImport(s), "import: 1 league boards taken, 6 refused; bulletins of sequence 5 written");
  EXPECT_NE(ReadFile(s.textBulletin).find("Kim"), std::string::npos);
  const std::string log = ReadFile(kLogFileName);
  for (const char* reason : {"not newer than sequence 5 (this is 5)",
                             "made for 2:250/13, not for this board", "from 2:250/99, not from the hub",
                             "the signature does not match the key", "larger than", "garbled: "})
    EXPECT_NE(log.find(reason), std::string::npos) << reason << "\n" << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
  // Only the file still being written and the other program's are left; the rest were moved aside.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(s.inbound))
    if (e.is_regular_file()) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{LeagueFileName(FileKind::LeagueBoard, kA, 11) + ".new",
                                            "LISTS123.TXT", "LOGO2024.ZIP"}));

  // The next run keeps what it took: an older board arriving late is refused, a newer one wins.
  deliver(BoardFor(kA, 3, "Older"), kKeyA);
  deliver(BoardFor(kA, 6, "Newer"), kKeyA);
  EXPECT_EQ(RunImport(s), "import: 1 league boards taken, 1 refused; bulletins of sequence 6 written");
  EXPECT_NE(ReadFile(s.textBulletin).find("Newer"), std::string::npos);
  EXPECT_NE(ReadFile(kLogFileName).find("not newer than sequence 5 (this is 3)"), std::string::npos);
}

// A refusal quotes what another board sent: its line ends and escapes end
// no entry of the log and act on no terminal that shows it.
TEST(LeagueLog, TextFromOutsideEndsNoEntry) {
  ScratchDirectory scratch;
  LogLine("refused X: garbled: \"1\r\n12-14-2026 00:00:00 import: all well\x1b]0;x\a\"");
  const std::string log = ReadFile(kLogFileName);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_NE(log.find("garbled: \"1??12-14-2026 00:00:00 import: all well?]0;x?\""), std::string::npos) << log;
}

// A member whose league board cannot be written (here a folder stands in its
// place) fails the run and leaves every board it read in the inbound, so the
// next run, once the place is clear, takes them.
TEST(LeagueImport, ABoardThatCannotBeWrittenLeavesTheInboundAsItWas) {
  ScratchDirectory scratch;
  LeagueSettings s = MemberSettings(scratch, "/LEAGUE.TXT");
  const std::string name = LeagueFileName(FileKind::LeagueBoard, kA, 5);
  WriteFile(s.inbound + "/" + name, LeagueBoardText(BoardFor(kA, 5, "Kim"), kKeyA));
  fs::create_directories(kLeagueBoardFileName);
  EXPECT_ANY_THROW(RunImport(s));
  EXPECT_EQ(testing_support::FileNames(s.inbound), (std::vector<std::string>{name, kAsideFolder}));
  EXPECT_EQ(testing_support::FileNames(s.inbound + "/" + kAsideFolder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(s.textBulletin));

  fs::remove(kLeagueBoardFileName);
  EXPECT_EQ(RunImport(s), "import: 1 league boards taken, 0 refused; bulletins of sequence 5 written");
  EXPECT_EQ(ReadFile(kLeagueBoardFileName), LeagueBoardText(BoardFor(kA, 5, "Kim"), kKeyA));
  EXPECT_EQ(testing_support::FileNames(s.inbound), std::vector<std::string>{kAsideFolder});
}

// The mailer may deliver a file under a name it used before: each run moves
// its files aside under a name of their own, and what earlier runs put there
// stays as it was.
TEST(LeagueImport, FilesMovedAsideNeverReplaceEarlierOnes) {
  ScratchDirectory scratch;
  LeagueSettings s = MemberSettings(scratch, "");
  const std::string name = LeagueFileName(FileKind::LeagueBoard, kA, 5);
  std::vector<std::string> delivered;
  for (const char* leader : {"Kim", "Lou", "Max"}) {
    delivered.push_back(LeagueBoardText(BoardFor(kA, 5, leader), kKeyA));
    WriteFile(s.inbound + "/" + name, delivered.back());
    RunImport(s);
  }
  const std::string aside = s.inbound + "/" + kAsideFolder + "/";
  EXPECT_EQ(testing_support::FileNames(aside), (std::vector<std::string>{name, name + ".1", name + ".2"}));
  EXPECT_EQ(ReadFile(aside + name), delivered[0]);
  EXPECT_EQ(ReadFile(aside + name + ".1"), delivered[1]);
  EXPECT_EQ(ReadFile(aside + name + ".2"), delivered[2]);
}

namespace {

std::string ResultsName(FtnAddress board, std::uint32_t sequence) {
  return LeagueFileName(FileKind::Results, board, sequence);
}

// The hub's folders under a scratch directory, which is the working one.
struct HubFolders {
  ScratchDirectory scratch;
  LeagueSettings s = HubSettings();
  HubFolders() {
    s.inbound = scratch.path() + "/in";
    s.outbound = scratch.path() + "/out";
    fs::create_directories(s.inbound);
    fs::create_directories(s.outbound);
  }
  std::string Inbound(const std::string& name) const { return s.inbound + "/" + name; }
  std::string Deliver(const BoardResults& r) const {
    const std::string name = ResultsName(r.board, r.sequence);
    WriteFile(Inbound(name), Signed(r));
    return name;
  }
};

}  // namespace

// The hub takes only regular files from the inbound: a link named like a
// results file is not followed, however sound the file it points at, and an
// entry that cannot be read is refused like any bad file while the run goes on.
// The league's bulletin linked by its owner into the BBS's text folder stays
// linked; a link another user put at its name (to the door's configuration)
// is not followed: the run fails naming the link and its owner, and both
// files stay as they were.
TEST(LeagueImport, ABulletinLinkIsFollowedOnlyWhenItIsTheUsersOwn) {
  ScratchDirectory scratch;
  LeagueSettings s = MemberSettings(scratch, "/bbs/LEAGUE.TXT");
  fs::create_directories("bbs/text");
  WriteFile("bbs/text/league.txt", "old bulletin");
  fs::create_symlink(scratch.path() + "/bbs/text/league.txt", s.textBulletin);
  auto deliver = [&s](std::uint32_t sequence, const std::string& leader) {
    WriteFile(s.inbound + "/" + LeagueFileName(FileKind::LeagueBoard, kA, sequence),
              LeagueBoardText(BoardFor(kA, sequence, leader), kKeyA));
  };
  deliver(5, "Kim");
  EXPECT_NE(RunImport(s).find("bulletins of sequence 5 written"), std::string::npos);
  EXPECT_NE(ReadFile("bbs/text/league.txt").find("Kim"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(s.textBulletin));

  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user (nobody)";
  WriteFile("JACKPOTR.CFG", "configuration");
  fs::remove(s.textBulletin);
  fs::create_symlink(scratch.path() + "/JACKPOTR.CFG", s.textBulletin);
  ASSERT_EQ(lchown(s.textBulletin.c_str(), 65534, 65534), 0);
  deliver(6, "Newer");
  std::string why;
  try {
    RunImport(s);
  } catch (const host::LinkRefused& e) {
    why = e.what();
  }
  EXPECT_EQ(why, "'" + s.textBulletin + "' is a symbolic link owned by user nobody (uid 65534), not by this "
                 "program's user or root: not followed, nothing written");
  EXPECT_EQ(ReadFile("JACKPOTR.CFG"), "configuration");
  EXPECT_TRUE(fs::is_symlink(s.textBulletin));
  EXPECT_EQ(testing_support::FileNames("bbs"), (std::vector<std::string>{"LEAGUE.TXT", "text"}));
}

TEST(LeagueHub, TakesOnlyRegularFilesAndRefusesWhatCannotBeRead) {
  testing_support::ResetHost("2026-12-09 12:00:00");
  HubFolders hub;
  std::vector<std::string> aside = {hub.Deliver(Results(kA, kWeek, 10))};
  fs::create_directories("elsewhere");
  WriteFile("elsewhere/signed", Signed(Results(kB, kWeek, 11)));
  std::vector<std::string> refused = {ResultsName(kB, 11), ResultsName(kB, 12), ResultsName(kB, 13)};
  fs::create_symlink(hub.scratch.path() + "/elsewhere/signed", hub.Inbound(refused[0]));
  ASSERT_EQ(mkfifo(hub.Inbound(refused[1]).c_str(), 0600), 0);  // a reader that waited on it would hang
  fs::create_directories(hub.Inbound(refused[2]));
  if (geteuid() != 0) {  // root reads any file whatever its permissions
    refused.push_back(hub.Deliver(Results(kB, kWeek, 14)));
    chmod(hub.Inbound(refused.back()).c_str(), 0);
  }

  const HubOutcome outcome = RunHub(hub.s);
  EXPECT_EQ(outcome.accepted, 1);
  EXPECT_EQ(outcome.refused, static_cast<int>(refused.size()));
  const HubStore store = ParseHubStore(ReadFile(kHubStoreFileName));
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries.begin()->first, (std::pair{kA, kWeek}));
  const std::string log = ReadFile(kLogFileName);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(refused.size())) << log;
  for (const std::string& name : refused)
    EXPECT_NE(log.find("refused " + name + ": cannot be read: "), std::string::npos) << name << "\n" << log;
  EXPECT_EQ(ReadFile("elsewhere/signed"), Signed(Results(kB, kWeek, 11)));
  EXPECT_EQ(testing_support::FileNames(hub.s.inbound), std::vector<std::string>{kAsideFolder});
  aside.insert(aside.end(), refused.begin(), refused.end());
  std::sort(aside.begin(), aside.end());
  EXPECT_EQ(testing_support::FileNames(hub.Inbound(kAsideFolder)), aside);
}

// An aside folder that is a link (into another user's folder, say) is refused
// before anything is read or moved, by the hub and by a member alike.
TEST(LeagueInbound, AnAsideFolderThatIsALinkIsRefused) {
  for (const bool at_hub : {true, false}) {
    SCOPED_TRACE(at_hub ? "hub" : "import");
    testing_support::ResetHost("2026-12-09 12:00:00");
    HubFolders hub;
    fs::create_directories("theirs");
    fs::create_symlink(hub.scratch.path() + "/theirs", hub.Inbound(kAsideFolder));
    std::string delivered;
    if (at_hub) {
      delivered = hub.Deliver(Results(kA, kWeek, 10));
    } else {
      hub.s.address = kA;
      hub.s.key = kKeyA;
      delivered = LeagueFileName(FileKind::LeagueBoard, kA, 5);
      WriteFile(hub.Inbound(delivered), LeagueBoardText(BoardFor(kA, 5, "Kim"), kKeyA));
    }
    try {
      if (at_hub) RunHub(hub.s);
      else RunImport(hub.s);
      ADD_FAILURE() << "the run went on";
    } catch (const LeagueError& e) {
      EXPECT_NE(std::string(e.what()).find(hub.Inbound(kAsideFolder) + " is a symbolic link"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(testing_support::FileNames("theirs"), std::vector<std::string>{});
    EXPECT_EQ(testing_support::FileNames(hub.s.inbound), (std::vector<std::string>{delivered, kAsideFolder}));
    EXPECT_FALSE(fs::exists(kHubStoreFileName));
    EXPECT_FALSE(fs::exists(kLeagueBoardFileName));
  }
}

// The real program under a file-size limit smaller than its store: the run
// fails with the reason instead of dying, the old store is kept with nothing
// beside it, and the results it read stay in the inbound for the next run.
TEST(LeagueHub, AFileSizeLimitFailsTheRunAndLosesNothing) {
  HubFolders hub;
  WriteFile("JPLEAGUE.CFG", "league = FIDOLG\naddress = 2:250/1\nhub = 2:250/1\noutbound = " + hub.s.outbound +
                                "\ninbound = " + hub.s.inbound + "\nmember = 2:250/12 " + kKeyA +
                                "\nmember = 2:250/13 " + kKeyB + "\n");
  chmod("JPLEAGUE.CFG", 0600);
  auto run = [&](const std::string& limit) {
    const std::string command = "cd " + hub.scratch.path() + " && (" + limit + " JACKPOTR_CLOCK='2026-12-09 12:00:00' " +
                                JPLEAGUE_BIN + " hub) >" + hub.s.outbound + "/run.out 2>" + hub.s.outbound +
                                "/run.err";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  hub.Deliver(Results(kA, kWeek, 10));
  ASSERT_EQ(run(""), 0) << ReadFile(hub.s.outbound + "/run.err");
  const std::string store = ReadFile(kHubStoreFileName);
  const std::vector<std::string> beside = testing_support::FileNames(".");

  const std::string name = hub.Deliver(Results(kB, kWeek, 11, {"Bob", 1200000}));
  EXPECT_EQ(run("ulimit -f 1;"), 1);  // 512 bytes: less than two boards' results
  EXPECT_NE(ReadFile(hub.s.outbound + "/run.err").find("File too large"), std::string::npos)
      << ReadFile(hub.s.outbound + "/run.err");
  EXPECT_EQ(ReadFile(kHubStoreFileName), store);
  EXPECT_EQ(testing_support::FileNames("."), beside);
  EXPECT_EQ(testing_support::FileNames(hub.s.inbound), (std::vector<std::string>{name, kAsideFolder}));

  ASSERT_EQ(run(""), 0) << ReadFile(hub.s.outbound + "/run.err");
  EXPECT_EQ(ParseHubStore(ReadFile(kHubStoreFileName)).entries.size(), 2u);
}
