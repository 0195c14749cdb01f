// host/watch/protocol.h: the messages between a visit and its watchers
// (jpwatch) on the node's Unix-domain socket, and where those sockets live.
// Pure encoding and decoding; docs/WATCH_PROTOCOL.md describes the bytes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/hardware/video.h"

namespace host::watch {

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 6;  // 'J' 'W' version type length(2, little-endian)
// Nothing a watcher may send is longer than this; a visit sends at most kMaxPayload.
constexpr std::size_t kMaxWatcherPayload = 16;
constexpr std::size_t kMaxPayload = 8192;

enum class Type : std::uint8_t {
  Hello = 'H',   // watcher: one byte, kList or kAttach
  Key = 'K',     // watcher: one key as the keyboard gives it (1 or 2 bytes)
  Status = 'S',  // visit: the node's status record
  Screen = 'U',  // visit: cursor and changed cells
};
constexpr std::uint8_t kList = 'L';
constexpr std::uint8_t kAttach = 'A';

// Where the caller is, as the list shows it.
enum class Where : std::uint8_t { Starting = 0, Menu, Playing, Chat, Shell, Leaving };

// The facts of one visit that the list shows.
struct NodeStatus {
  std::string callerName;
  std::int32_t node = 0;
  std::int32_t minutesLeft = 0;
  Where where = Where::Starting;
  std::int64_t bankroll = 0;
  std::int32_t turn = 0;
  std::int32_t idleSeconds = -1;  // -1: not waiting for the caller
  // The caller's line ("stdio", "socket", a device path, "local") and its
  // charset ("UTF-8", "CP437"); empty from a visit that does not say.
  std::string line;
  std::string charset;
  bool operator==(const NodeStatus&) const = default;
};

struct Message {
  Type type;
  std::string payload;
};

std::string Encode(Type type, std::string_view payload);

// Splits a byte stream into messages. A bad header (wrong magic, another
// version, an unknown type, a length over the limit) is an error that
// stays; the text says what was wrong.
class Decoder {
 public:
  explicit Decoder(std::size_t max_payload) : max_payload_(max_payload) {}
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message, if one has arrived.
  std::optional<Message> Next();
  const std::string& error() const { return error_; }
  bool midMessage() const { return !buffer_.empty(); }

 private:
  std::size_t max_payload_;
  std::string buffer_;
  std::string error_;
};

// The status record. Fields are only ever appended: a reader takes a record
// that ends before the fields it knows last (they stay empty) and skips the
// bytes of fields it does not know.
std::string EncodeStatus(const NodeStatus& status);
std::optional<NodeStatus> DecodeStatus(std::string_view payload);

// What a watcher's screen holds: the cells and the cursor.
struct ScreenCopy {
  std::array<std::uint8_t, kVideoBytes> memory{};
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = false;
  bool operator==(const ScreenCopy&) const = default;
};
ScreenCopy CopyOf(const Video& video);

// The update that turns `shown` into `now`; empty when nothing changed.
// `full` sends every cell whatever `shown` holds.
std::string EncodeScreenUpdate(const ScreenCopy& shown, const ScreenCopy& now, bool full);
// Applies an update; false (screen untouched) when it is malformed.
bool ApplyScreenUpdate(std::string_view payload, ScreenCopy& screen);

// The watch folder: JACKPOTR_WATCH_DIR, else nodes/ in the working
// directory. Each user's visits keep their sockets in a folder of that user's
// own inside it, "u" and the user's number, closed to everyone else: users of
// one group who share a door folder each watch their own nodes, and none can
// put a socket in another's place. The socket of node n is that folder's
// entry "n"; "n.refused" holds why the last visit on node n was refused, until
// the next visit on the node starts.
// WatchDirectoryOf: the same for the setting's text, read elsewhere.
std::string WatchDirectory();
std::string WatchDirectoryOf(const std::string& setting);
std::string UserSocketFolder(const std::string& directory, long user);
std::string SocketPath(const std::string& directory, int node);
std::string RefusalPath(const std::string& directory, int node);
// The node number a folder entry names, or -1 when it names none.
int NodeOfEntry(std::string_view name);
// The user whose socket folder an entry of the watch folder is, or -1.
long UserOfEntry(std::string_view name);

}  // namespace host::watch
