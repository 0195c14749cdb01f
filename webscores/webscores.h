// webscores/webscores.h: jpscores, the scoreboard for the BBS's web site: a
// page that shows the ANSI bulletin as a caller's terminal does, with the
// standings as a table below it, and the same facts as JSON.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scores/hall_of_fame.h"
#include "scores/scores.h"

// ---- A terminal of 80 columns that grows downwards ----
// Understands what BBS terminals do with a bulletin: CR, LF, BS, TAB, form
// feed, ESC[r;cH and f, ESC[A/B/C/D, ESC[s/u, ESC[J and ESC[K (0, 1, 2),
// SGR 0, 1, 5, 22, 25, 30-37, 39, 40-47, 49; other sequences are skipped.
// Text wraps at the right edge. Rows are addressed from the top of the
// grid; past kMaxRows the oldest row scrolls away, as on a screen.
class AnsiGrid {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 4096;

  struct Cell {
    std::uint8_t ch = ' ';          // CP437
    std::uint8_t color = 7;         // PC colour number 0-15
    std::uint8_t background = 0;    // PC colour number 0-7
    bool blink = false;
    bool operator==(const Cell&) const = default;
  };
  using Row = std::vector<Cell>;

  void Feed(std::string_view bytes);
  // The rows that hold something, each without its trailing blanks on black.
  std::vector<Row> Rows() const;

 private:
  void Put(std::uint8_t ch);
  void LineFeed();
  Row& RowAt(int row);
  void EraseCells(int row, int from, int to);  // columns [from, to)
  void RunSequence(char final, std::string_view params);
  void SetGraphics(const std::vector<int>& numbers);

  std::deque<Row> rows_;
  int row_ = 0, column_ = 0;   // column_ == kColumns: the next character wraps
  int savedRow_ = 0, savedColumn_ = 0;
  int foreground_ = 7, background_ = 0;  // ANSI colour indexes 0-7
  bool bold_ = false, blink_ = false;
  int state_ = 0;  // 0 text, 1 after ESC, 2 in a control sequence
  std::string params_;
};

// ---- The league ----
// The league's ANSI bulletin, when JPLEAGUE.CFG in the current directory
// names one with its ansi_bulletin key.
struct LeagueBulletin {
  bool configured = false;  // JPLEAGUE.CFG is there
  std::optional<std::string> bytes;  // the bulletin, when it could be read
  std::string problem;      // why not, for a note on the page
};
LeagueBulletin ReadLeagueBulletin();
// The ansi_bulletin value of a JPLEAGUE.CFG text; "" when it has none.
std::string AnsiBulletinSetting(std::string_view config_text);

// ---- Text for the web ----
// A CP437 text as UTF-8 escaped for HTML text and attribute values.
std::string HtmlText(std::string_view cp437);
// A CP437 text as a JSON string literal, quotes included.
std::string JsonString(std::string_view cp437);
// "MM-DD-YYYY" as "YYYY-MM-DD"; nothing when it is not a real date.
std::optional<std::string> IsoDate(std::string_view date_text);
// A day number of the score file's count as "YYYY-MM-DD"; nothing for one
// before 01-01-0001.
std::optional<std::string> IsoDateOfDay(std::int32_t day_number);
// Whole dollars as a decimal integer, as JSON takes them.
std::string DollarsText(double amount);

// ---- The two outputs ----
// The grid as lines of coloured spans, ready for a <pre>.
std::string GridHtml(const std::vector<AnsiGrid::Row>& rows);
// The hall of fame as the page and the JSON show it: the weeks oldest first,
// as the file holds them, or why it could not be read.
struct HallOfFame {
  std::vector<FamedWeek> weeks;
  std::string problem;
};
HallOfFame ReadHallOfFameForWeb();
std::string ScoreboardPage(const ScoreFileContents& contents, const LeagueBulletin& league,
                           const HallOfFame& fame = {});
std::string ScoreboardJson(const ScoreFileContents& contents, const HallOfFame& fame = {});

// ---- The program ----
// jpscores html|json [-o FILE]; returns the exit status.
int RunJpscores(const std::vector<std::string>& args);
