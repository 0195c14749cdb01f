// host/watch/watch.h: the node's watch socket. While a visit runs, its local screen
// (cells, cursor, status bar) is offered on a Unix-domain socket to watchers
// of the same user or root (jpwatch); a watcher is a second display and a
// second source of sysop keys, unknown to the game above. The socket costs a
// visit nothing until someone connects.
//
// How the watch socket works:
//
// Every visit offers its local screen on `<watch dir>/u<uid>/<node>` (`JACKPOTR_WATCH_DIR`, else
// `nodes/` in the working directory; the user's folder 0700, socket 0600). The watch folder is
// shared by the users of one group in a set-group-ID door folder (3770: the sticky bit keeps each
// user's folder from the others), else 0700; one others may write, or a group may write without the
// sticky bit, is refused. A visit that ends through `ErrorExit` leaves its line as `<node>.refused`
// in its user's folder, which jpwatch's list shows until the next visit on the node starts. A
// watcher is a second display and a second key source registered in host/ as wake sources; the game
// above never knows. The listening socket sits in the poll set of the waits, so an unwatched visit
// pays one descriptor and nothing per wake-up.
//
// - Accept checks the peer's user (SO_PEERCRED) before reading a byte: the door's user or root.
// - A watcher's bytes are read when poll() reports them (`WakeSource::OnReady`); its screen is sent
//   at flush points (before every wait and every paced step): each watcher has one shadow of the
//   screen and at most one message in flight. A flush that finds its buffer empty diffs the video
//   buffer against the shadow and sends only changed runs; a watcher that stops reading just falls
//   behind and gets one diff from the screen it last had when it reads again. Nothing ever blocks.
// - Keys from a watcher enter the keyboard queue as local keys, but only the sysop keys (F7, F9,
//   F10, cursor up and down) and, while the sysop chats, chat typing. Alt-D never: no shell from a
//   socket. A key is judged only when the queue is empty, so the keys before it have already
//   changed where the caller is (the ESC that ends a chat has ended it before the next letter is
//   judged).
// - The list's facts (caller, minutes left, where the caller is, bankroll and turn, idle time, the
//   caller's line and charset) are a small record of the visit's, `Door::facts`
//   (`host::watch::VisitFacts`), that start-up, the console and the game set where they change;
//   start-up hands it to `watch::Start`, and the watch socket answers from it as it is at that
//   moment (in the middle of a spin too) until `watch::Stop`, so the Door outlives the socket. The
//   line and charset are shown there rather than logged: the error log holds errors only.
// - A socket left by a killed visit refuses connections: a new visit on that node (or jpwatch's
//   list) removes it. A live one is left alone and the second visit runs unwatched.
// - A listing is answered in the middle of a spin too, so a playing node lists as playing.
// - jpwatch looks in its own user's folder; as root in every user's that belongs to the user it is
//   named after, taking a refusal note only when it is that user's file and naming the user beside
//   it (a group member could otherwise plant a note beside another user's node of that number).
//   Anyone else's list says that other users' visits are not in it.
// - jpwatch connects without blocking: a visit that has not accepted for a while (the shell, a
//   stopped process) has a full backlog, and a blocking connect() would hang jpwatch until it
//   accepts. The list keeps a node's last answer while it is silent, and shows it as busy only once
//   it has answered nothing for 10 seconds (`NodeMemory`); attaching tries for a second.
//
// The bytes are in docs/WATCH_PROTOCOL.md.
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
bool Start(int node, const VisitFacts& facts, Log log, const std::string& directory = WatchDirectory());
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
