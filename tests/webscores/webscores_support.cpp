// tests/webscores/webscores_support.cpp
#include "webscores_support.h"

#include <regex>

#include "host/line/cp437.h"
#include "support/test_support.h"

namespace webscores_test {
namespace {

std::string Unescaped(const std::string& html) {
  static const std::vector<std::pair<std::string, std::string>> kEntities = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    bool replaced = false;
    for (const auto& [entity, ch] : kEntities) {
      if (html.compare(i, entity.size(), entity) == 0) {
        text += ch;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += html[i++];
  }
  return text;
}

// UTF-8 back to the CP437 bytes the terminal held.
std::string Cp437Of(const std::string& utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    bytes += static_cast<char>(host::UnicodeToCp437(c));
    i += static_cast<std::size_t>(length);
  }
  return bytes;
}

AnsiGrid::Cell LookOf(const std::string& classes) {
  AnsiGrid::Cell cell;
  std::smatch m;
  if (std::regex_search(classes, m, std::regex("\\bf(\\d+)\\b"))) cell.color = static_cast<std::uint8_t>(std::stoi(m[1]));
  if (std::regex_search(classes, m, std::regex("\\bg(\\d+)\\b")))
    cell.background = static_cast<std::uint8_t>(std::stoi(m[1]));
  cell.blink = std::regex_search(classes, std::regex("\\bk\\b"));
  return cell;
}

}  // namespace

std::string PreBlock(const std::string& page, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = page.find("<pre class=\"ansi\"", at);
    if (at == std::string::npos) return "";
    at = page.find('>', at) + 1;
  }
  std::string block = page.substr(at, page.find("</pre>", at) - at);
  if (!block.empty() && block[0] == '\n') block.erase(0, 1);
  return block;
}

std::vector<AnsiGrid::Row> CellsOf(const std::string& pre_block) {
  std::vector<AnsiGrid::Row> rows;
  const std::regex span("<span class=\"([^\"]*)\">([^<]*)</span>");
  std::size_t start = 0;
  for (std::size_t end; (end = pre_block.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = pre_block.substr(start, end - start);
    AnsiGrid::Row& row = rows.emplace_back();
    std::size_t covered = 0;
    for (std::sregex_iterator it(line.begin(), line.end(), span), last; it != last; ++it) {
      EXPECT_EQ(static_cast<std::size_t>(it->position()), covered) << "text outside a span: " << line;
      covered = static_cast<std::size_t>(it->position() + it->length());
      AnsiGrid::Cell cell = LookOf((*it)[1]);
      for (char ch : Cp437Of(Unescaped((*it)[2]))) {
        cell.ch = static_cast<std::uint8_t>(ch);
        row.push_back(cell);
      }
    }
    EXPECT_EQ(covered, line.size()) << "text outside a span: " << line;
  }
  EXPECT_EQ(start, pre_block.size()) << "the last row has no line end";
  return rows;
}

void ExpectGridIsScreen(const std::vector<AnsiGrid::Row>& grid, const testing_support::AnsiScreen& screen) {
  ASSERT_LE(static_cast<int>(grid.size()), screen.rows());
  EXPECT_TRUE(screen.unknownSequences().empty());
  for (int r = 1; r <= screen.rows(); ++r) {
    const AnsiGrid::Row empty;
    const AnsiGrid::Row& row = r <= static_cast<int>(grid.size()) ? grid[static_cast<std::size_t>(r - 1)] : empty;
    ASSERT_LE(static_cast<int>(row.size()), screen.columns()) << "row " << r;
    std::string text(row.size(), ' ');
    for (std::size_t c = 0; c < row.size(); ++c) text[c] = static_cast<char>(row[c].ch);
    const std::string expected = screen.Row(r);
    EXPECT_EQ(text, expected.substr(0, expected.find_last_not_of(' ') + 1)) << "row " << r;
    for (int c = 1; c <= screen.columns(); ++c) {
      const auto& want = screen.At(r, c);
      if (c > static_cast<int>(row.size())) {
        EXPECT_EQ(want.background, 0) << "row " << r << " column " << c << " left out but coloured";
        continue;
      }
      const AnsiGrid::Cell& got = row[static_cast<std::size_t>(c - 1)];
      EXPECT_EQ(got.color, want.color) << "row " << r << " column " << c;
      EXPECT_EQ(got.background, want.background) << "row " << r << " column " << c;
      EXPECT_EQ(got.blink, want.blink) << "row " << r << " column " << c;
    }
  }
}

}  // namespace webscores_test
