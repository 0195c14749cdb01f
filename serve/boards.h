// serve/boards.h: the door server's settings (JPSERVE.CFG): where it listens
// and, per board, its tag, name, secret, visits at once and what a BBS's
// environment gives a door elsewhere (charset, pacing, time a visit).
//
// Plain text, one "key = value" a line, "#" starting a comment line. Each
// "board = TAG" line starts a board; the lines after it are that board's:
//
//   listen = 127.0.0.1:5513
//   configuration = JACKPOTR.CFG   (the game's: where the bulletins go)
//   board = NBBS
//   name = Night Owl BBS
//   secret = pbkdf2-sha256:200000:<salt>:<hash>
//   visits = 8
//   charset = cp437          (cp437, utf-8 or auto; auto when unset)
//   pace = 9600              (bits a second, or off; the game's default when unset)
//   minutes = 30
//   display = reader         (every caller in reader mode; ask when unset)
//
// A secret is only ever stored as a salted PBKDF2-SHA256 hash (libgcrypt);
// `jpserve --secret TAG` makes it from what the sysop types.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/line/charset.h"

namespace serve {

constexpr const char* kSettingsFileName = "JPSERVE.CFG";
constexpr int kDefaultPort = 5513;

struct Board {
  std::string tag;        // as the sysop wrote it; matched without regard to case
  std::string name;
  std::string secretHash; // "pbkdf2-sha256:ITERATIONS:SALT:HASH", hex
  int visits = 4;         // at once
  std::optional<host::Charset> charset;
  std::optional<int> paceBps;  // 0: off
  int minutes = 30;
  bool reader = false;    // display = reader: a board for callers who listen
  int line = 0;           // where its "board =" stands, for messages
};

struct Settings {
  std::string address = "127.0.0.1";
  int port = kDefaultPort;
  int helloSeconds = 10;        // a client that has not sent its hello by then is let go
  int graceMinutes = 15;        // after SIGTERM, running visits end on their own this long
  int mostConnections = 2000;   // processes at once, visits and hellos together
  std::string configuration = "JACKPOTR.CFG";  // the game's (bulletins); unused while missing
  std::vector<Board> boards;
  const Board* Find(std::string_view tag) const;
};

// Reads settings text; every problem is one line naming the file's line
// (and never a secret), and a board with a problem is left out.
struct SettingsReading {
  Settings settings;
  std::vector<std::string> problems;
};
SettingsReading ParseSettings(std::string_view text);

// The stored form of a secret: a fresh random salt, PBKDF2-SHA256.
std::string HashSecret(std::string_view secret);
// Whether secret is the one stored_hash was made from. The hashes are
// compared in constant time; a hash that is not of our form matches nothing.
bool SecretMatches(std::string_view secret, std::string_view stored_hash);

// The settings text with board tag's secret set to stored_hash: its
// "secret =" line replaced, or added after its "board =" line, or, for a
// board not in the file, a new board at the end. Other lines stay as written.
std::string WithSecret(std::string_view text, std::string_view tag, std::string_view stored_hash);

}  // namespace serve
