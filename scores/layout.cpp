// scores/layout.cpp: rows, rules and measured texts of the scoreboards.
#include "scores/layout.h"

#include "common/format.h"

namespace {

// A field of `width` holding at most `keep` characters of the text; the
// widths shrink as the amount beside them grows, never below nothing.
std::string Field(std::string_view text, int keep, int width) {
  const auto kept = text.substr(0, static_cast<std::size_t>(keep < 0 ? 0 : keep));
  return PadRight(kept, static_cast<std::size_t>(width < 0 ? 0 : width));
}

}  // namespace

std::string Rule(int n) { return std::string(static_cast<std::size_t>(n), '\xC4'); }

std::string ColumnUnderline() {
  return " " + Rule(6) + "   " + Rule(11) + "    " + Rule(22) + "       " + Rule(20);
}

std::string ClosingRule() { return " " + Rule(73); }

std::string DashRule() { return std::string(38, '-'); }

std::string NameField(std::string_view name, std::string_view money) {
  const int m = static_cast<int>(money.size());
  return Field(name, 43 - m, 46 - m);
}

std::string TextRow(const PlayerRecord& player) {
  const std::string money = MoneyText(player.score);
  const int m = static_cast<int>(money.size());
  const auto kept = std::string(player.name.substr(0, static_cast<std::size_t>(33 - m < 0 ? 0 : 33 - m)));
  return Field(kept + " - ", 36 - m, 36 - m) + money;
}

std::string AllTimeMeasured(const ScoreHeader& h) {
  return h.allTimeName + " on " + h.allTimeDate + " with " + MoneyText(h.allTimeScore);
}

std::string LastWeekMeasured(const ScoreHeader& h) {
  return "Last week's High Scorer, " + h.lastWeekName + ", with   " + MoneyText(h.lastWeekScore);
}

std::string Blanks(const std::string& measured) {
  return std::string(static_cast<std::size_t>(CenterBlanks(measured.size())), ' ');
}
