// scores/layout.h: the pieces the scoreboard screen and the bulletins share.
// Internal to the scores folder.
#pragma once
#include <string>
#include <string_view>

#include "common/records.h"

// A line of n horizontal-line characters (196).
std::string Rule(int n);
// " ------   -----------    ---...   ---" under the column heads (74 wide).
std::string ColumnUnderline();
// One blank and 73 horizontal lines.
std::string ClosingRule();
// The 38 dashes of the text layouts.
std::string DashRule();

// The ranked rows: the name field that keeps the amounts in one column, for
// the ANSI layout (the amount follows) and a whole row of the text layout.
std::string NameField(std::string_view name, std::string_view money);
std::string TextRow(const PlayerRecord& player);

// The blanks that centre a line measured as this text; a centred line of
// coloured pieces sends them with its first piece.
std::string Blanks(const std::string& measured);

// The texts the two high-scorer lines are centred on. The last-week text is
// measured two characters longer than it is printed.
std::string AllTimeMeasured(const ScoreHeader& header);
std::string LastWeekMeasured(const ScoreHeader& header);
