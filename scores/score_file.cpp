// scores/score_file.cpp: the score file's format, its reading and writing,
// and the player table of a visit.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "common/format.h"
#include "console/console.h"
#include "pc/pc.h"
#include "scores/scores.h"
#include "scores/shared_file.h"
#include "scores/table.h"

namespace {

// Error numbers of malformed contents, as the error trap logs them.
constexpr int kSubscriptOutOfRange = 9;
constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;

constexpr char kCtrlZ = 26;

// ---- Writing ----

std::string QuotedText(std::string_view text) { return "\"" + StoredName(text) + "\""; }

// Whole values as plain digits; a value that is no number at all would make
// the file unreadable, so it is kept as 0.
std::string FileNumber(double value) { return NumberText(std::isfinite(value) ? value : 0); }

std::string PlayerLine(const PlayerRecord& p) {
  return QuotedText(p.name) + "," + QuotedText(p.lastPlayed) + "," + FileNumber(p.score) + "," +
         FileNumber(p.totalWinnings) + "," + FileNumber(p.totalLosses) + "\r\n";
}

// ---- Reading ----

// The file as a sequence of fields, whatever its line structure.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : data_(bytes) {}

  // The test before each player line: nothing but blanks and line ends is
  // left before the end of the bytes or a Ctrl-Z.
  bool AtEnd() {
    SkipToFieldStart();
    return AtDataEnd();
  }

  std::string Text() {
    StartField();
    std::string value;
    if (data_[pos_] == '"') {
      const std::size_t close = data_.find('"', pos_ + 1);
      if (close == std::string_view::npos) Fail(host::kInputPastEnd, "the file ends inside a text");
      value = std::string(data_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
    } else {
      value = Trimmed(RawToken());
    }
    EndField();
    return value;
  }

  double Number() {
    StartField();
    const std::string token = Trimmed(RawToken());
    EndField();
    double value = 0;
    if (!ParseNumber(token, value)) Fail(kTypeMismatch, "not a number: \"" + token + "\"");
    return value;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  static bool EndsToken(char c) { return c == ',' || c == '\r' || c == '\n' || c == kCtrlZ; }

  bool AtDataEnd() const { return pos_ >= data_.size() || data_[pos_] == kCtrlZ; }

  void SkipToFieldStart() {
    while (pos_ < data_.size() && (IsBlank(data_[pos_]) || data_[pos_] == '\r' || data_[pos_] == '\n'))
      ++pos_;
  }

  void StartField() {
    SkipToFieldStart();
    if (AtDataEnd()) Fail(host::kInputPastEnd, "the file ends where a field belongs");
  }

  std::string_view RawToken() {
    const std::size_t first = pos_;
    while (pos_ < data_.size() && !EndsToken(data_[pos_])) ++pos_;
    return data_.substr(first, pos_ - first);
  }

  // Skips what stands before the next comma or line end and takes that.
  void EndField() {
    while (pos_ < data_.size() && !EndsToken(data_[pos_])) ++pos_;
    if (pos_ >= data_.size() || data_[pos_] == kCtrlZ) return;
    if (data_[pos_] == ',' || data_[pos_] == '\n') {
      ++pos_;
      return;
    }
    ++pos_;  // CR, and the LF of CR LF
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
  }

  static std::string Trimmed(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
  }

  // An optional sign, digits with an optional decimal point, an optional
  // exponent; nothing else.
  static bool ParseNumber(std::string token, double& value) {
    if (token.empty()) return false;
    std::size_t start = 0;
    if (token[0] == '+') start = 1;
    for (char& c : token)
      if (c == 'D' || c == 'd') c = 'E';  // a double's exponent as BASIC writes it
    const char* first = token.data() + start;
    const char* last = token.data() + token.size();
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.' ||
                           (*first == '-' && start == 0)))
      return false;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    return error == std::errc() && end == last && std::isfinite(value);
  }

  [[noreturn]] void Fail(int number, const std::string& what) const {
    throw host::DosError(number, std::string(kScoreFileName) + ": " + what + " at byte " +
                                     std::to_string(pos_));
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

std::int32_t DayNumberField(FieldReader& reader) {
  const double value = std::nearbyint(reader.Number());
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw host::DosError(kOverflow, std::string(kScoreFileName) + ": reset day out of range");
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string StoredName(std::string_view caller_name) {
  std::string name(caller_name);
  for (char& c : name)
    if (c == '"') c = '\'';
  return name;
}

std::string ScoreFileText(const ScoreHeader& h, const PlayerTable& table, int count) {
  std::string text;
  text += FileNumber(h.nextReset) + "\r\n";
  text += FileNumber(h.superJackpot) + "\r\n";
  text += QuotedText(h.allTimeName) + "," + QuotedText(h.allTimeDate) + "," + FileNumber(h.allTimeScore) + "\r\n";
  text += QuotedText(h.lastWeekName) + "," + FileNumber(h.lastWeekScore) + "\r\n";
  text += QuotedText(h.jackpotWinnerName) + "," + QuotedText(h.jackpotWinnerDate) + "," +
          FileNumber(h.jackpotWinnerAmount) + "\r\n";
  for (int i = 1; i <= count; ++i) text += PlayerLine(table.at(i));
  return text;
}

ScoreFileContents ParseScoreFile(std::string_view bytes) {
  FieldReader reader(bytes);
  ScoreFileContents contents;
  ScoreHeader& h = contents.header;
  h.nextReset = DayNumberField(reader);
  h.superJackpot = reader.Number();
  h.allTimeName = reader.Text();
  h.allTimeDate = reader.Text();
  h.allTimeScore = reader.Number();
  h.lastWeekName = reader.Text();
  h.lastWeekScore = reader.Number();
  h.jackpotWinnerName = reader.Text();
  h.jackpotWinnerDate = reader.Text();
  h.jackpotWinnerAmount = reader.Number();
  while (!reader.AtEnd()) {
    if (contents.players.size() == kTableCapacity)
      throw host::DosError(kSubscriptOutOfRange, std::string(kScoreFileName) + ": more than " +
                                                     std::to_string(kTableCapacity) + " players");
    PlayerRecord& p = contents.players.emplace_back();
    p.name = reader.Text();
    p.lastPlayed = reader.Text();
    p.score = reader.Number();
    p.totalWinnings = reader.Number();
    p.totalLosses = reader.Number();
  }
  return contents;
}

namespace {

[[noreturn]] void ScoreFileNotFound(Door& door) {
  door.visit.errorText = std::string("Error: ") + kScoreFileName + " file not found" + OnDateAtTime();
  ErrorExit(door);
}

}  // namespace

void RequireScoreFile(Door& door) {
  if (!pc::FileExists(kScoreFileName)) ScoreFileNotFound(door);
}

namespace {

// Before the caller plays: the score file is there, and a visit that cannot
// be saved must not start. The lock file opened for the check is the one the
// load then locks.
host::File RequireSavableScoreFile(Door& door) {
  host::SharedFileCheck check = host::CheckSharedFile(kScoreFileName, kScoreLockFileName);
  if (!check.found) ScoreFileNotFound(door);
  std::string problem = check.replaceProblem.empty() ? check.lockProblem : check.replaceProblem;
  if (problem.empty()) return std::move(check.lock);
  door.visit.errorText = std::string("Error: ") + kScoreFileName + " cannot be saved: " + problem + OnDateAtTime();
  ErrorExit(door);
}

// The score file read under the lock its step takes: shared for the load,
// exclusive for the save's re-read.
ScoreFileHold ReadScoreFile(Door& door, int step, host::File opened_lock) {
  const bool load = step == kStepLoadScores;
  ScoreFileHold hold;
  Guarded(door, step, kScoreFileName, [&] {
    const host::Sharing sharing = load ? host::Sharing::DenyWrite : host::Sharing::DenyReadWrite;
    const int wait_ms = load ? kLoadWaitMs : kSaveWaitMs;
    LockedScoreFile locked = opened_lock.is_open() ? ReadLockedScoreFile(std::move(opened_lock), sharing, wait_ms)
                                                   : ReadLockedScoreFile(sharing, wait_ms);
    hold = {std::move(locked.lock), locked.read};
    TakeContents(door, ParseScoreFile(locked.bytes));
  });
  return hold;
}

}  // namespace

void LoadPlayerTable(Door& door) {
  host::File lock = RequireSavableScoreFile(door);
  ReadScoreFile(door, kStepLoadScores, std::move(lock)).lock.Close();
  if (door.todayNumber >= door.header.nextReset) WeeklyReset(door);
}

ScoreFileHold ReadScoreFile(Door& door, int step) { return ReadScoreFile(door, step, host::File()); }

void TakeContents(Door& door, const ScoreFileContents& contents) {
  auto& table = door.table;
  const std::string name = StoredName(door.visit.callerName);
  door.header = contents.header;
  table.playerCount = 0;
  table.playerFound = false;
  for (const PlayerRecord& player : contents.players) {
    ++table.playerCount;
    table.at(table.playerCount) = player;
    if (player.name == name) {
      table.currentPlayer = table.playerCount;
      table.playerFound = true;
    }
  }
}

int AppendPosition(PlayerTable& table) {
  if (table.playerCount < kTableCapacity) ++table.playerCount;
  table.at(table.playerCount) = PlayerRecord{};
  return table.playerCount;
}

void FindOrCreatePlayer(Door& door) {
  auto& table = door.table;
  if (table.playerFound) {
    door.game.currentScore = table.at(table.currentPlayer).score;
    return;
  }
  table.currentPlayer = static_cast<std::int16_t>(AppendPosition(table));
  table.at(table.currentPlayer) =
      PlayerRecord{StoredName(door.visit.callerName), door.todayText, kStartingBankroll, 0, 0};
  door.game.currentScore = kStartingBankroll;
  door.game.newPlayer = true;
}

std::optional<host::File> WriteScoreFile(Door& door, const ScoreFileHold& held) {
  auto& table = door.table;
  if (table.playerCount > kMostPlayersWritten) table.playerCount = kMostPlayersWritten;
  std::optional<host::File> written;
  Guarded(door, kStepWriteScores, kScoreFileName, [&] {
    try {
      written = host::ReplaceWhole(kScoreFileName, ScoreFileText(door.header, table, table.playerCount),
                                   host::Flush::ToDisk, &held.lock, &held.read);
    } catch (const host::LockFileReplaced&) {
      written.reset();  // another node may have saved meanwhile under the new lock file
    }
  });
  return written;
}
