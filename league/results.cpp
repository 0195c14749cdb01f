// league/results.cpp: writing and reading results files and league boards.
#include "league/results.h"

#include <algorithm>
#include <initializer_list>

#include "league/signature.h"
#include "league/text_lines.h"
#include "scores/dayofwk.h"

namespace {

constexpr const char* kEnd = "\r\n";
constexpr std::int64_t kMostPlayers = 100000;
constexpr std::int64_t kMostRows = 5000;
constexpr std::int64_t kMostChampions = 5200;  // a hundred years of weeks

std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ',';
    line += field;
  }
  return line + kEnd;
}

// The file's version, from 1 to newest.
int ExpectKind(LineReader& reader, const char* kind, int newest = 1) {
  const LineFields f = reader.Next(2);
  const std::int64_t version = f.Text(0) == kind ? f.Count(1, 1000) : 0;
  if (version < 1 || version > newest)
    f.Fail(std::string("not a ") + kind + " file of version 1" + (newest > 1 ? " to " + std::to_string(newest) : ""));
  return static_cast<int>(version);
}

std::string League(const LineFields& f, std::size_t i) {
  const std::string league = f.Text(i, 8);
  if (league.empty()) f.Fail("the league's name is empty");
  for (char c : league)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) f.Fail("the league's name is not letters and digits");
  return league;
}

std::string Monday(const LineFields& f, std::size_t i) {
  const std::string week = f.Date(i);
  if (Weekday(DayNumber(week)) != 1) f.Fail("the week does not begin on a Monday");
  return week;
}

std::uint32_t Sequence(const LineFields& f, std::size_t i) {
  return static_cast<std::uint32_t>(f.Count(i, kLastSequence));
}

}  // namespace

std::string ResultsText(const BoardResults& r, std::string_view key) {
  std::string body = Line({Quoted("JPLEAGUE RESULTS"), "1"});
  body += Line({Quoted(r.league), Quoted(AddressText(r.board)), Quoted(r.bbsName)});
  body += Line({Quoted(r.week), std::to_string(r.sequence), Quoted(r.writtenDate), Quoted(r.writtenTime)});
  body += Line({std::to_string(r.players)});
  body += Line({Quoted(r.leader.name), NumberField(r.leader.score)});
  body += Line({Quoted(r.lastWeek.name), NumberField(r.lastWeek.score)});
  body += Line({Quoted(r.allTimeName), Quoted(r.allTimeDate), NumberField(r.allTimeScore)});
  body += Line({NumberField(r.jackpot), Quoted(r.jackpotWinnerName), Quoted(r.jackpotWinnerDate),
                NumberField(r.jackpotWinnerAmount)});
  for (const TopPlayer& p : r.top) body += Line({Quoted(p.name), Quoted(p.lastPlayed), NumberField(p.score)});
  return Signed(std::move(body), key);
}

BoardResults ParseResults(std::string_view body) {
  LineReader reader(body);
  BoardResults r;
  ExpectKind(reader, "JPLEAGUE RESULTS");
  {
    const LineFields f = reader.Next(3);
    r.league = League(f, 0);
    r.board = f.Address(1);
    r.bbsName = f.Text(2, 40);
  }
  {
    const LineFields f = reader.Next(4);
    r.week = Monday(f, 0);
    r.sequence = Sequence(f, 1);
    r.writtenDate = f.Date(2);
    r.writtenTime = f.Time(3);
  }
  r.players = reader.Next(1).Count(0, kMostPlayers);
  {
    const LineFields f = reader.Next(2);
    r.leader = {f.Text(0), f.Amount(1)};
  }
  {
    const LineFields f = reader.Next(2);
    r.lastWeek = {f.Text(0), f.Amount(1)};
  }
  {
    const LineFields f = reader.Next(3);
    r.allTimeName = f.Text(0);
    r.allTimeDate = f.DateOrEmpty(1);
    r.allTimeScore = f.Amount(2);
  }
  {
    const LineFields f = reader.Next(4);
    r.jackpot = f.Amount(0);
    r.jackpotWinnerName = f.Text(1);
    r.jackpotWinnerDate = f.DateOrEmpty(2);
    r.jackpotWinnerAmount = f.Amount(3);
  }
  const std::size_t places = std::min<std::size_t>(kTopPlaces, static_cast<std::size_t>(r.players));
  for (std::size_t i = 0; i < places; ++i) {
    const LineFields f = reader.Next(3);
    r.top.push_back({f.Text(0), f.Date(1), f.Amount(2)});
  }
  reader.ExpectEnd();
  return r;
}

void LeagueBoardText(const LeagueBoard& b, std::string_view key, std::string_view rows, std::string& text,
                     std::string_view champions) {
  text.clear();
  text += Line({Quoted("JPLEAGUE BOARD"), champions.empty() ? "1" : "2"});
  text += Line({Quoted(b.league), Quoted(AddressText(b.hub)), Quoted(AddressText(b.member)),
                std::to_string(b.sequence), Quoted(b.writtenDate), Quoted(b.writtenTime)});
  text += Line({Quoted(b.week)});
  text += Line({Quoted(b.lastWeekWinner.name), NumberField(b.lastWeekWinner.score), Quoted(b.lastWeekWinnerBbs)});
  text += Line({Quoted(b.allTimeName), Quoted(b.allTimeDate), NumberField(b.allTimeScore), Quoted(b.allTimeBbs)});
  // Room for the rows and the signature line at once: a board of many rows is
  // copied into place once, not again as it grows.
  text.reserve(text.size() + rows.size() + champions.size() + 128);
  text += rows;
  text += champions;
  Sign(text, key);
}

std::string LeagueBoardChampions(const LeagueBoard& b) {
  if (b.champions.empty()) return {};
  std::string lines = Line({std::to_string(b.champions.size())});
  for (const Champion& c : b.champions)
    lines += Line({Quoted(c.week), Quoted(c.bbsName), Quoted(c.player.name), NumberField(c.player.score)});
  return lines;
}

std::string LeagueBoardText(const LeagueBoard& b, std::string_view key, std::string_view rows) {
  std::string text;
  LeagueBoardText(b, key, rows, text);
  return text;
}

std::string LeagueBoardRows(const LeagueBoard& b) {
  std::string rows = Line({std::to_string(b.rows.size())});
  for (const BoardRow& row : b.rows)
    rows += Line({Quoted(AddressText(row.board)), Quoted(row.bbsName), Quoted(row.leader.name),
                  NumberField(row.leader.score), std::to_string(row.players), Quoted(row.lastReport),
                  row.quiet ? "1" : "0"});
  return rows;
}

std::string LeagueBoardText(const LeagueBoard& b, std::string_view key) {
  return LeagueBoardText(b, key, LeagueBoardRows(b));
}

LeagueBoard ParseLeagueBoard(std::string_view body) {
  LineReader reader(body);
  LeagueBoard b;
  const int version = ExpectKind(reader, "JPLEAGUE BOARD", 2);
  {
    const LineFields f = reader.Next(6);
    b.league = League(f, 0);
    b.hub = f.Address(1);
    b.member = f.Address(2);
    b.sequence = Sequence(f, 3);
    b.writtenDate = f.Date(4);
    b.writtenTime = f.Time(5);
  }
  b.week = Monday(reader.Next(1), 0);
  {
    const LineFields f = reader.Next(3);
    b.lastWeekWinner = {f.Text(0), f.Amount(1)};
    b.lastWeekWinnerBbs = f.Text(2, 40);
  }
  {
    const LineFields f = reader.Next(4);
    b.allTimeName = f.Text(0);
    b.allTimeDate = f.DateOrEmpty(1);
    b.allTimeScore = f.Amount(2);
    b.allTimeBbs = f.Text(3, 40);
  }
  const std::int64_t rows = reader.Next(1).Count(0, kMostRows);
  for (std::int64_t i = 0; i < rows; ++i) {
    const LineFields f = reader.Next(7);
    b.rows.push_back({f.Address(0), f.Text(1, 40), {f.Text(2), f.Amount(3)}, f.Count(4, kMostPlayers), f.Date(5),
                      f.Count(6, 1) == 1});
  }
  if (version >= 2) {
    const std::int64_t champions = reader.Next(1).Count(0, kMostChampions);
    for (std::int64_t i = 0; i < champions; ++i) {
      const LineFields f = reader.Next(4);
      b.champions.push_back({Monday(f, 0), f.Text(1, 40), {f.Text(2), f.Amount(3)}});
    }
  }
  reader.ExpectEnd();
  return b;
}
