// Fuzzes the readers of what reaches the league from outside: results files
// and league boards from other boards (the first byte picks the reader), the
// hub's store and the settings file. Whatever the bytes, a reader either
// gives a value or throws its own error; a value it gives is written back to
// the same value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "league/hub.h"
#include "league/results.h"
#include "league/settings.h"
#include "league/signature.h"
#include "league/text_lines.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

const std::string kKey = "fuzzing-key-0123456789";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 4) {
      case 0: {
        const BoardResults r = ParseResults(bytes);
        Require(ParseResults(SplitSigned(ResultsText(r, kKey)).body) == r);
        break;
      }
      case 1: {
        const LeagueBoard b = ParseLeagueBoard(bytes);
        Require(ParseLeagueBoard(SplitSigned(LeagueBoardText(b, kKey)).body) == b);
        break;
      }
      case 2:
        ParseHubStore(bytes);
        break;
      default:
        ParseSettings(bytes, "JPLEAGUE.CFG", static_cast<LeagueCommand>(data[0] / 4 % 3));
        break;
    }
  } catch (const LeagueFormatError&) {
  } catch (const SettingsError&) {
  }
  return 0;
}
