// league/settings_lines.cpp: the lines of JPLEAGUE.CFG. A file of its own,
// so that jpscores links only this of the league.
#include <string>
#include <string_view>
#include <vector>

#include "league/settings.h"

namespace {

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::vector<SettingsLine> SettingsLines(std::string_view text) {
  std::vector<SettingsLine> lines;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string content = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (content.empty() || content[0] == '#') continue;
    const auto equals = content.find('=');
    if (equals == std::string::npos) {
      lines.push_back({number, false, {}, {}});
      continue;
    }
    lines.push_back({number, true, Trim(std::string_view(content).substr(0, equals)),
                     Trim(std::string_view(content).substr(equals + 1))});
  }
  return lines;
}
