// league/import.cpp: a member takes in the hub's league boards.
#include "league/import.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "league/bulletins.h"
#include "league/inbound.h"
#include "league/results.h"
#include "league/signature.h"
#include "league/text_lines.h"
#include "scores/scores.h"

namespace {

// The board in text when it is a sound one for us; otherwise why not.
std::string Check(const LeagueSettings& s, std::string_view text, LeagueBoard& board) {
  SignedText split;
  try {
    split = SplitSigned(text);
    board = ParseLeagueBoard(split.body);
  } catch (const LeagueFormatError& e) {
    return std::string("garbled: ") + e.what();
  }
  if (board.league != s.league) return "for the league " + board.league + ", not " + s.league;
  if (board.hub != s.hub) return "from " + AddressText(board.hub) + ", not from the hub " + AddressText(s.hub);
  if (board.member != s.address) return "made for " + AddressText(board.member) + ", not for this board";
  if (!SignatureMatches(split, s.key)) return "the signature does not match the key";
  return {};
}

}  // namespace

std::string RunImport(const LeagueSettings& s) {
  std::optional<LeagueBoard> newest;
  std::string newest_text;
  if (std::ifstream in{kLeagueBoardFileName, std::ios::binary}) {
    std::ostringstream bytes;
    bytes << in.rdbuf();
    LeagueBoard kept;
    if (Check(s, bytes.str(), kept).empty()) newest = kept;  // a key changed since: start afresh
  }
  int taken = 0, refused = 0;
  PrepareAside(s.inbound);
  const std::vector<InboundFile> files = LeagueFilesIn(s.inbound, FileKind::LeagueBoard);
  for (const InboundFile& file : files) {
    const InboundBytes read = ReadInboundFile(file, kMostLeagueBoardBytes);
    LeagueBoard board;
    std::string refusal = read.refusal.empty() ? Check(s, read.bytes, board) : read.refusal;
    if (refusal.empty() && newest && board.sequence <= newest->sequence)
      refusal = "not newer than sequence " + std::to_string(newest->sequence) + " (this is " +
                std::to_string(board.sequence) + ")";
    if (refusal.empty()) {
      newest = board;
      newest_text = read.bytes;
      ++taken;
    } else {
      ++refused;
      LogLine("refused " + file.name + ": " + refusal);
    }
  }
  if (!newest_text.empty()) ReplaceFileWhole(kLeagueBoardFileName, newest_text);
  // Only once the newest board is kept, so that a failed run loses none.
  for (const InboundFile& file : files) MoveAside(s.inbound, file);
  if (!newest) return "import: no league board yet";
  WriteLeagueBulletins(s, *newest);
  return "import: " + std::to_string(taken) + " league boards taken, " + std::to_string(refused) +
         " refused; bulletins of sequence " + std::to_string(newest->sequence) + " written";
}
