// serve/hello.h: the rlogin hello a board's client opens with (a NUL, then
// three NUL-ended fields: the client user, the server user, the terminal and
// its speed) and what a door server reads in it. A board puts its secret in
// the client user and "[TAG]Alias" in the server user, the way BBS packages'
// rlogin door settings already write them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace serve {

// Each field's bound, NUL not counted; a hello that would pass one is
// refused before it is all read.
constexpr std::size_t kMostFieldBytes = 64;
constexpr std::size_t kMostHelloBytes = 1 + 3 * (kMostFieldBytes + 1);
// The alias as the score file keeps a name.
constexpr std::size_t kMostAliasBytes = 30;

struct Hello {
  std::string clientUser;  // the board's secret
  std::string serverUser;  // "[TAG]Alias"
  std::string terminal;    // "ansi-bbs/38400"
};

// Reads a hello as its bytes arrive. Feed() takes bytes and says how many
// of them belong to the hello: the rest are the caller's and stay his.
class HelloReader {
 public:
  enum class State { Reading, Done, Refused };
  std::size_t Feed(std::string_view bytes);
  State state() const { return state_; }
  const Hello& hello() const { return hello_; }
  // Why the hello was refused, as the caller is told (one line).
  const std::string& problem() const { return problem_; }

 private:
  void Refuse(std::string text);
  State state_ = State::Reading;
  int field_ = -1;  // -1: before the opening NUL
  std::size_t fieldBytes_ = 0;
  Hello hello_;
  std::string problem_;
};

// The server user split: "[NBBS]Rick" is the board NBBS and the alias Rick.
struct ServedName {
  std::string tag;
  std::string alias;
  std::string problem;  // empty when both are good
};
ServedName SplitServerUser(std::string_view server_user);

// The terminal field split at its slash: "ansi-bbs/38400". A speed that is
// no number is 0 (none given).
struct TerminalField {
  std::string terminal;
  std::uint32_t speed = 0;
};
TerminalField SplitTerminal(std::string_view field);

// A text from a caller made safe for one log or list line: every byte that
// is not printable ASCII becomes \xNN, so no line can be forged or a
// terminal steered through it.
std::string Printable(std::string_view text);

}  // namespace serve
