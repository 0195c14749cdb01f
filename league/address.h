// league/address.h: FTN addresses (zone:net/node) and the names the league
// gives its files. A file's name carries its board and sequence number in
// 8.3 characters and is never used twice, since a mailer silently drops a
// second file of the same name, size and time.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  auto operator<=>(const FtnAddress&) const = default;
};

// "zone:net/node" with zone 1-65535, net and node 0-65535; no point, no domain.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);
std::string AddressText(FtnAddress address);
// Net and node in eight hexadecimal digits: a node's name in the mailer's outbound.
std::string OutboundBaseName(FtnAddress address);

// A board's results (sent to the hub) or a league board (sent by the hub).
enum class FileKind { Results, LeagueBoard };

// The highest sequence number a file name can carry.
constexpr std::uint32_t kLastSequence = 851264;
// The least sequence number a new file may carry: the hours since 2025 began
// by this machine's clock, so the numbers never start again when the file
// that kept the last one is lost.
std::uint32_t LeastSequenceNow();

// The kind's letter and ten base-36 digits of (net, node, sequence), as
// "RXXXXXXX.XXX"; seq must not exceed kLastSequence.
std::string LeagueFileName(FileKind kind, FtnAddress board, std::uint32_t seq);
// True for a name LeagueFileName can give (in any letter case), or such a name
// with ".N" added, as a mailer renames a second file of a name it already has.
bool IsLeagueFileName(std::string_view name, FileKind kind);
