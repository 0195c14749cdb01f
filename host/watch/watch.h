// host/watch/watch.h: the node's watch socket. While a visit runs, its local screen
// (cells, cursor, status bar) is offered on a Unix-domain socket to watchers
// of the same user or root (jpwatch); a watcher is a second display and a
// second source of sysop keys, unknown to the game above. The socket costs a
// visit nothing until someone connects.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/line/charset.h"
#include "host/watch/protocol.h"

namespace host::watch {

// What the list of nodes shows of a visit. The visit keeps it (its Door)
// and sets it at the natural points; the watch socket only reads it.
struct VisitFacts {
  std::string callerName;
  int node = 0;
  std::int32_t minutesLeft = 0;
  Where where = Where::Starting;
  std::int64_t bankroll = 0;
  std::int32_t turn = 0;
  std::int64_t waitingSinceMs = -1;  // NowMs scale; -1 while not waiting for the caller
  std::string line;                   // the caller's line, as the list shows it
  std::optional<Charset> charset;     // none on a local visit
};

using Log = std::function<void(const std::string& line)>;

// Creates the node's socket in WatchDirectory(); false, after one log line,
// when it cannot (the visit then runs unwatched). Problems with watchers
// later are logged once per watcher through the same function. Listings
// and watchers are answered from facts as they are at that moment, so they
// must outlive Stop.
bool Start(int node, const VisitFacts& facts, Log log);
// Closes the socket and every watcher and removes the socket file (if it is
// still this visit's). Safe to call more than once.
void Stop();
bool Listening();
int WatcherCount();

// Leaves why this visit was refused (an error log line) where jpwatch's list
// shows it beside the node, for a sysop who cannot read the error log or the
// visit's standard error; the next visit on the node takes it away. Only
// between Start (once it has made the node's socket folder) and Stop;
// nothing on Windows.
void NoteRefusal(const std::string& text);

// True for a key a watcher may type: the sysop keys (F7, F9, F10, cursor up
// and down) and, while the sysop chats, characters, ENTER, backspace and
// ESC or F8. Alt-D (the shell) never.
bool KeyAllowedFromWatcher(const std::string& key, Where where);

}  // namespace host::watch
