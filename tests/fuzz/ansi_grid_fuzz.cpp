// Fuzzes the page's terminal with any bytes as a bulletin (a league bulletin
// carries names from other boards): it must not crash, must keep inside 80
// columns and its row limit, and the grid it becomes on the page must be
// coloured spans around escaped text, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "webscores/webscores.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view piece) {
  return text.compare(at, piece.size(), piece) == 0;
}

// Every '<' opens one of the grid's own tags, every '&' one of the entities
// the escaping writes, and no '>' or '"' stands in the text.
void RequireOnlyEscapedText(std::string_view html) {
  for (std::size_t i = 0; i < html.size();) {
    if (StartsWith(html, i, "<span class=\"")) {
      const std::size_t end = html.find("\">", i);
      Require(end != std::string_view::npos);
      for (char c : html.substr(i + 13, end - i - 13))
        Require(c == ' ' || c == 'f' || c == 'g' || c == 'k' || (c >= '0' && c <= '9'));
      i = end + 2;
    } else if (StartsWith(html, i, "</span>")) {
      i += 7;
    } else if (html[i] == '&') {
      bool known = false;
      for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"})
        if (StartsWith(html, i, entity)) {
          known = true;
          i += entity.size();
          break;
        }
      Require(known);
    } else {
      Require(html[i] != '<' && html[i] != '>' && html[i] != '"');
      ++i;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnsiGrid grid;
  grid.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<AnsiGrid::Row> rows = grid.Rows();
  Require(rows.size() <= static_cast<std::size_t>(AnsiGrid::kMaxRows));
  for (const AnsiGrid::Row& row : rows) {
    Require(row.size() <= static_cast<std::size_t>(AnsiGrid::kColumns));
    for (const AnsiGrid::Cell& cell : row) Require(cell.color < 16 && cell.background < 8);
  }
  RequireOnlyEscapedText(GridHtml(rows));
  return 0;
}
