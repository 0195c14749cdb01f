// serve/check.cpp: jpserve --check and --secret.
#include "serve/check.h"

#include <istream>
#include <ostream>

#include "host/access.h"
#include "host/files.h"
#include "host/server.h"
#include "serve/boards.h"
#include "serve/hello.h"

namespace serve {
namespace {

// Settings files longer than 1 << 20 = 1,048,576 bytes are not read. server.cpp reads with the
// same bound, so --check sees the same text the server would parse.
constexpr std::size_t kMostSettingsBytes = 1 << 20;

// An unset charset and an explicit auto are printed alike, because both leave the choice to the
// terminal.
std::string CharsetText(const std::optional<host::Charset>& charset) {
  if (!charset || *charset == host::Charset::Auto) return "asked of the terminal";
  return host::CharsetName(*charset);
}

// There are three cases: unset gives the game's default, 0 gives "off", and any other value, such
// as 9600, gives "9600 bps".
std::string PaceText(const std::optional<int>& pace) {
  if (!pace) return "the game's default";
  return *pace == 0 ? "off" : std::to_string(*pace) + " bps";
}

}  // namespace

// The report comes from the same ParseSettings the server uses. The exit code counts the parse
// problems plus one more when others can read the file, so a file that parses cleanly but is open
// to others still returns 1.
int Check(const std::string& settings_path, std::ostream& out) {
  std::string text;
  try {
    text = host::ReadRegularFileOrOwnLink(settings_path, kMostSettingsBytes);
  } catch (const host::DosError& e) {
    out << settings_path << ": cannot read the server's settings (" << e.what() << ")\n";
    return 1;
  }
  const SettingsReading reading = ParseSettings(text);
  const Settings& settings = reading.settings;
  out << "Settings: " << settings_path << "\n";
  out << "Listens on " << settings.address << " port " << settings.port
      << (settings.address == "127.0.0.1" || settings.address == "::1"
              ? " (this machine only)"
              : " (rlogin sends the boards' secrets in the clear: across the internet, use SSH tunnels)")
      << "\n";
  out << "A hello is awaited " << settings.helloSeconds << " seconds; at most " << settings.mostConnections
      << " connections at once; at a stop, visits play on " << settings.graceMinutes << " minutes\n";
  out << "The game's configuration: " << settings.configuration
      << (host::server::FileStamp(settings.configuration).empty() ? " (missing: no bulletins are written)" : "")
      << "\n";
  if (settings.boards.empty()) out << "No board is served.\n";
  for (const Board& board : settings.boards) {
    out << "Board " << board.tag << ": " << board.name << "; " << board.visits << " visit(s) at once, "
        << board.minutes << " minutes a visit, charset " << CharsetText(board.charset) << ", pacing "
        << PaceText(board.paceBps) << "\n";
  }
  std::size_t problems = reading.problems.size();
  for (const std::string& problem : reading.problems) out << "Problem: " << problem << "\n";
  // This problem is counted apart from the parse problems because the file's contents can be fine
  // while its permissions are not.
  if (host::OpenToOthers(settings_path)) {
    out << "Problem: " << settings_path << " holds the boards' secrets, so others must not read it: "
        << host::CommandClosingToOthers(settings_path) << "\n";
    ++problems;
  }
  return problems == 0 ? 0 : 1;
}

int SetSecret(const std::string& settings_path, const std::string& tag, std::istream& in, std::ostream& err) {
  // The tag is checked by the same rule a caller's hello must meet. Wrapping it as "[TAG]x" with a
  // placeholder alias leaves only the tag to be judged, so "NBBS" passes and the 11-letter
  // "NIGHTOWLBBS" fails the length rule.
  const ServedName name = SplitServerUser("[" + tag + "]x");
  if (!name.problem.empty()) {
    err << "jpserve --secret: " << name.problem << "\n";
    return 1;
  }
  std::string secret;
  // Typed on a terminal, it is not shown (nor kept in a shell's history).
  const bool typed = host::server::EchoTyping(false);
  // EchoTyping's result decides both the prompt and turning echo back on: when it returns false,
  // neither happens.
  if (typed) err << "The secret of board " << tag << ": " << std::flush;
  std::getline(in, secret);
  if (typed) {
    host::server::EchoTyping(true);
    err << "\n";
  }
  // A trailing CR is dropped so that a line ending in CRLF stores the same hash as one ending in
  // LF.
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  // The secret travels as an rlogin user name: a NUL ends it, and it has a length.
  if (secret.empty() || secret.size() > kMostFieldBytes ||
      secret.find_first_of(std::string("\0 \t", 3)) != std::string::npos) {
    err << "jpserve --secret: a secret is 1 to " << kMostFieldBytes << " characters without blanks\n";
    return 1;
  }
  std::string text;
  // When FileStamp is empty the file is not read and text stays empty, so WithSecret builds a file
  // holding only this board.
  if (!host::server::FileStamp(settings_path).empty()) {
    try {
      text = host::ReadRegularFileOrOwnLink(settings_path, kMostSettingsBytes);
    } catch (const host::DosError& e) {
      err << "jpserve --secret: " << settings_path << ": " << e.what() << "\n";
      return 1;
    }
  }
  std::string problem;
  // HashSecret draws a fresh salt on each call, so storing the same secret twice writes different
  // lines.
  if (!host::server::ReplaceOwnerOnly(settings_path, WithSecret(text, tag, HashSecret(secret)), problem)) {
    err << "jpserve --secret: " << problem << "\n";
    return 1;
  }
  return 0;
}

}  // namespace serve
