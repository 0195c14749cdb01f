// league/address.cpp: FTN addresses and league file names.
#include "league/address.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "host/clock.h"

namespace {

// Digits only, within limits; from_chars alone would take a sign.
std::optional<int> Number(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

constexpr const char* kDigits36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::int64_t kSequenceEpochMs = 1735689600000;  // 01-01-2025 00:00
constexpr std::uint64_t kSequencesPerBoard = std::uint64_t{kLastSequence} + 1;

char KindLetter(FileKind kind) { return kind == FileKind::Results ? 'R' : 'L'; }

bool IsDigit36(char c) { return std::isdigit(static_cast<unsigned char>(c)) || std::isalpha(static_cast<unsigned char>(c)); }

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const auto colon = text.find(':');
  const auto slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  const auto zone = Number(text.substr(0, colon), 1, 65535);
  const auto net = Number(text.substr(colon + 1, slash - colon - 1), 0, 65535);
  const auto node = Number(text.substr(slash + 1), 0, 65535);
  if (!zone || !net || !node) return std::nullopt;
  return FtnAddress{*zone, *net, *node};
}

std::string AddressText(FtnAddress a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
}

std::string OutboundBaseName(FtnAddress a) {
  char text[9];
  std::snprintf(text, sizeof text, "%04x%04x", static_cast<unsigned>(a.net), static_cast<unsigned>(a.node));
  return text;
}

std::uint32_t LeastSequenceNow() {
  const std::int64_t hours = (host::NowMs() - kSequenceEpochMs) / 3600000;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(hours, 0, kLastSequence));
}

std::string LeagueFileName(FileKind kind, FtnAddress board, std::uint32_t seq) {
  if (seq > kLastSequence) throw std::out_of_range("sequence number past the last a file name can carry");
  const std::uint64_t board_number = (std::uint64_t(board.net) << 16) | std::uint64_t(board.node);
  std::uint64_t value = board_number * kSequencesPerBoard + seq;  // below 36^10
  std::string digits(10, '0');
  for (int i = 9; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = kDigits36[value % 36];
    value /= 36;
  }
  return std::string(1, KindLetter(kind)) + digits.substr(0, 7) + "." + digits.substr(7);
}

bool IsLeagueFileName(std::string_view name, FileKind kind) {
  if (name.size() < 12) return false;
  if (std::toupper(static_cast<unsigned char>(name[0])) != KindLetter(kind) || name[8] != '.') return false;
  for (std::size_t i = 1; i < 12; ++i)
    if (i != 8 && !IsDigit36(name[i])) return false;
  const std::string_view rest = name.substr(12);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  for (char c : rest.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}
