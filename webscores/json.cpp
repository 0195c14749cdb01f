// webscores/json.cpp: the scoreboard's facts as JSON for web front-ends.
// The fields are described in docs/JPSCORES.md.
#include "webscores/webscores.h"

namespace {

std::string DateJson(const std::optional<std::string>& iso) { return iso ? "\"" + *iso + "\"" : "null"; }

std::string DateJson(const std::string& date_text) { return DateJson(IsoDate(date_text)); }

std::string Field(const char* name, const std::string& value) { return std::string("\"") + name + "\":" + value; }

std::string AllTime(const ScoreHeader& h) {
  if (h.allTimeName.empty()) return "null";
  return "{" + Field("name", JsonString(h.allTimeName)) + "," + Field("date", DateJson(h.allTimeDate)) + "," +
         Field("score", DollarsText(h.allTimeScore)) + "}";
}

std::string LastWeek(const ScoreHeader& h) {
  if (h.lastWeekName.empty()) return "null";
  return "{" + Field("name", JsonString(h.lastWeekName)) + "," + Field("score", DollarsText(h.lastWeekScore)) +
         "}";
}

std::string JackpotWinner(const ScoreHeader& h) {
  if (h.jackpotWinnerName.empty()) return "null";
  return "{" + Field("name", JsonString(h.jackpotWinnerName)) + "," +
         Field("date", DateJson(h.jackpotWinnerDate)) + "," + Field("amount", DollarsText(h.jackpotWinnerAmount)) +
         "}";
}

std::string Player(int rank, const PlayerRecord& p) {
  return "{" + Field("rank", std::to_string(rank)) + "," + Field("name", JsonString(p.name)) + "," +
         Field("lastPlayed", DateJson(p.lastPlayed)) + "," + Field("score", DollarsText(p.score)) + "," +
         Field("totalWinnings", DollarsText(p.totalWinnings)) + "," +
         Field("totalLosses", DollarsText(p.totalLosses)) + "}";
}

std::string Week(const FamedWeek& w) {
  return "{" + Field("weekStart", DateJson(w.firstDay)) + "," + Field("weekEnd", DateJson(w.lastDay)) + "," +
         Field("name", JsonString(w.winner)) + "," + Field("score", DollarsText(w.score)) + "," +
         Field("superJackpot", DollarsText(w.superJackpot)) + "," +
         Field("playerCount", std::to_string(w.players)) + "}";
}

}  // namespace

std::string ScoreboardJson(const ScoreFileContents& contents, const HallOfFame& fame) {
  const ScoreHeader& h = contents.header;
  const PlayerTable table = TableOf(contents);
  std::string json = "{\n";
  json += Field("superJackpot", DollarsText(h.superJackpot)) + ",\n";
  json += Field("nextReset", DateJson(IsoDateOfDay(h.nextReset))) + ",\n";
  json += Field("allTimeHigh", AllTime(h)) + ",\n";
  json += Field("lastWeekLeader", LastWeek(h)) + ",\n";
  json += Field("lastJackpotWinner", JackpotWinner(h)) + ",\n";
  json += Field("playerCount", std::to_string(table.playerCount)) + ",\n";
  json += "\"players\":[";
  for (int rank = 1; rank <= table.playerCount; ++rank)
    json += std::string(rank == 1 ? "\n" : ",\n") + Player(rank, table.at(rank));
  json += "\n],\n\"hallOfFame\":[";
  for (auto w = fame.weeks.rbegin(); w != fame.weeks.rend(); ++w)
    json += std::string(w == fame.weeks.rbegin() ? "\n" : ",\n") + Week(*w);
  return json + "\n]\n}\n";
}
