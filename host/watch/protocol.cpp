// host/watch/protocol.cpp: message framing, the status record and screen diffs.
#include "host/watch/protocol.h"

#include <cstdlib>

#include "host/files.h"
#include "host/settings.h"

namespace host::watch {
namespace {

// Each cell takes two bytes of `memory` (cell n at bytes 2n and 2n+1), as SameCell and the run
// copies index it.
constexpr int kCells = kScreenColumns * kScreenRows;
// A run header costs as much as two cells: shorter gaps are sent as cells.
constexpr int kGapWorthARun = 2;

// Low byte first, the order Reader::Get reassembles.
void PutU16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads little-endian numbers off the front of a payload; ok() turns false
// once a read runs past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // Builds the value low byte first: bytes 0x34 0x12 with width 2 give 0x1234. A short read gets
  // an empty piece from Take, so the value is 0 and ok() is false.
  std::uint64_t Get(std::size_t width) {
    const std::string_view piece = Take(width);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < piece.size(); ++i)
      v |= std::uint64_t{static_cast<std::uint8_t>(piece[i])} << (8 * i);
    return v;
  }
  std::string_view Take(std::size_t n) {
    // Compared as a remaining count rather than pos_ + n, so a huge n cannot wrap around. Jumping
    // to the end makes atEnd() true, which stops the callers' loops after a failed read.
    if (bytes_.size() - pos_ < n) {
      ok_ = false;
      pos_ = bytes_.size();
      return {};
    }
    const auto piece = bytes_.substr(pos_, n);
    pos_ += n;
    return piece;
  }
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

bool KnownType(std::uint8_t t) {
  return t == static_cast<std::uint8_t>(Type::Hello) || t == static_cast<std::uint8_t>(Type::Key) ||
         t == static_cast<std::uint8_t>(Type::Status) || t == static_cast<std::uint8_t>(Type::Screen);
}

bool SameCell(const ScreenCopy& a, const ScreenCopy& b, int cell) {
  return a.memory[cell * 2] == b.memory[cell * 2] && a.memory[cell * 2 + 1] == b.memory[cell * 2 + 1];
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
  // Six header bytes: magic, version, type and a 16-bit length. A payload of kMaxPayload fits that
  // length.
  std::string out{'J', 'W', static_cast<char>(kVersion), static_cast<char>(type)};
  PutU16(out, static_cast<unsigned>(payload.size()));
  out.append(payload);
  return out;
}

std::optional<Message> Decoder::Next() {
  // Once set, an error stays and nothing more is decoded. A header is judged only when all six
  // bytes of it are here.
  if (!error_.empty() || buffer_.size() < kHeaderBytes) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(buffer_[i]); };
  if (byte(0) != 'J' || byte(1) != 'W') {
    error_ = "not a watch message";
  } else if (byte(2) != kVersion) {
    error_ = "protocol version " + std::to_string(byte(2)) + " (this program speaks " +
             std::to_string(kVersion) + ")";
  } else if (!KnownType(byte(3))) {
    error_ = "unknown message type " + std::to_string(byte(3));
  } else if (const std::size_t length = byte(4) | (byte(5) << 8); length > max_payload_) {
    error_ = "message of " + std::to_string(length) + " bytes (at most " + std::to_string(max_payload_) + ")";
  }
  // Later Feed calls still append, but the error check at the top keeps Next returning nothing.
  if (!error_.empty()) {
    buffer_.clear();
    return std::nullopt;
  }
  const std::size_t length = byte(4) | (byte(5) << 8);
  // Part of the payload is still to come: the buffer is kept whole and the next call tries again.
  if (buffer_.size() < kHeaderBytes + length) return std::nullopt;
  Message m{static_cast<Type>(byte(3)), buffer_.substr(kHeaderBytes, length)};
  // Only this message's bytes go; what follows may already be the start of the next one.
  buffer_.erase(0, kHeaderBytes + length);
  return m;
}

std::string EncodeStatus(const NodeStatus& s) {
  std::string out;
  // Layout: where (1 byte), node, minutes left (4 each), bankroll (8), turn, idle seconds (4
  // each), then three strings.
  out += static_cast<char>(s.where);
  PutU32(out, static_cast<std::uint32_t>(s.node));
  PutU32(out, static_cast<std::uint32_t>(s.minutesLeft));
  PutU64(out, static_cast<std::uint64_t>(s.bankroll));
  PutU32(out, static_cast<std::uint32_t>(s.turn));
  PutU32(out, static_cast<std::uint32_t>(s.idleSeconds));
  // Each string is cut to 255 bytes so its length fits the one-byte prefix. DecodeStatus reads
  // them in this order.
  for (const std::string* text : {&s.callerName, &s.line, &s.charset}) {
    const std::string field = text->substr(0, 255);
    out += static_cast<char>(field.size());
    out += field;
  }
  return out;
}

std::optional<NodeStatus> DecodeStatus(std::string_view payload) {
  Reader r(payload);
  NodeStatus s;
  const auto where = r.Get(1);
  s.node = static_cast<std::int32_t>(r.Get(4));
  s.minutesLeft = static_cast<std::int32_t>(r.Get(4));
  s.bankroll = static_cast<std::int64_t>(r.Get(8));
  s.turn = static_cast<std::int32_t>(r.Get(4));
  s.idleSeconds = static_cast<std::int32_t>(r.Get(4));
  // If the length byte is missing, Take(0) yields an empty name and ok() stays false.
  s.callerName = std::string(r.Take(r.Get(1)));
  // A record that ends after the caller's name leaves line and charset empty. Bytes after charset
  // are never read, so fields added later are skipped.
  if (!r.atEnd()) {  // a visit that names its line
    s.line = std::string(r.Take(r.Get(1)));
    s.charset = std::string(r.Take(r.Get(1)));
  }
  // The range of where is checked only after every read, because a short record must fail either
  // way.
  if (!r.ok() || where > static_cast<std::uint8_t>(Where::Leaving)) return std::nullopt;
  s.where = static_cast<Where>(where);
  return s;
}

ScreenCopy CopyOf(const Video& video) {
  ScreenCopy c;
  c.memory = video.memory;
  c.cursorRow = video.cursor.row;
  c.cursorColumn = video.cursor.column;
  c.cursorVisible = !video.cursor.hidden();
  return c;
}

std::string EncodeScreenUpdate(const ScreenCopy& shown, const ScreenCopy& now, bool full) {
  std::string runs;
  // One run from cell 0 over every cell, so the watcher's copy is replaced whatever it held.
  if (full) {
    PutU16(runs, 0);
    PutU16(runs, kCells);
    runs.append(reinterpret_cast<const char*>(now.memory.data()), now.memory.size());
  } else {
    for (int cell = 0; cell < kCells;) {
      if (SameCell(shown, now, cell)) {
        ++cell;
        continue;
      }
      // A run takes in gaps of up to kGapWorthARun unchanged cells.
      int last = cell;
      // Extends the run while the next changed cell lies within kGapWorthARun + 1 of the last one.
      // Changes at 13 and 16 (gap 14, 15) make one run 13..16; changes at 13 and 17 make two.
      for (int probe = cell + 1; probe < kCells && probe - last <= kGapWorthARun + 1; ++probe)
        if (!SameCell(shown, now, probe)) last = probe;
      const int end = last + 1;
      PutU16(runs, static_cast<unsigned>(cell));
      PutU16(runs, static_cast<unsigned>(end - cell));
      runs.append(reinterpret_cast<const char*>(now.memory.data() + cell * 2),
                  static_cast<std::size_t>((end - cell) * 2));
      cell = end;
    }
  }
  const bool cursor_moved = shown.cursorRow != now.cursorRow || shown.cursorColumn != now.cursorColumn ||
                            shown.cursorVisible != now.cursorVisible;
  // An empty result means no message. A full update is always sent, even for an unchanged screen.
  if (runs.empty() && !cursor_moved && !full) return {};
  std::string out;
  // The payload is row, column and visibility (1 byte each), then the runs: first cell and count
  // as u16, then count × 2 bytes.
  out += static_cast<char>(now.cursorRow);
  out += static_cast<char>(now.cursorColumn);
  out += static_cast<char>(now.cursorVisible ? 1 : 0);
  return out + runs;
}

bool ApplyScreenUpdate(std::string_view payload, ScreenCopy& screen) {
  Reader r(payload);
  // Works on a copy, so runs applied before a malformed one never reach `screen`.
  ScreenCopy next = screen;
  next.cursorRow = static_cast<int>(r.Get(1));
  next.cursorColumn = static_cast<int>(r.Get(1));
  next.cursorVisible = r.Get(1) != 0;
  // The values come from single unsigned bytes, so only the upper bounds need checking.
  if (!r.ok() || next.cursorRow >= kScreenRows || next.cursorColumn >= kScreenColumns) return false;
  while (r.ok() && !r.atEnd()) {
    const auto first = r.Get(2);
    const auto count = r.Get(2);
    const auto cells = r.Take(count * 2);
    // A zero count is refused, and first + count ≤ kCells keeps the copy inside memory.
    if (!r.ok() || count == 0 || first + count > kCells) return false;
    std::copy(cells.begin(), cells.end(), next.memory.begin() + static_cast<std::ptrdiff_t>(first * 2));
  }
  if (!r.ok()) return false;
  screen = next;
  return true;
}

std::string WatchDirectory() { return WatchDirectoryOf(SettingsFromEnvironment().watchDirectory); }

std::string WatchDirectoryOf(const std::string& setting) {
  // With the working directory unknown, the relative path "nodes" is used.
  if (!setting.empty()) return setting;
  const std::string cwd = CurrentDirectoryPath();
  return cwd.empty() ? "nodes" : cwd + "/nodes";
}

std::string SocketPath(const std::string& directory, int node) {
  return directory + "/" + std::to_string(node);
}

std::string UserSocketFolder(const std::string& directory, long user) {
  return directory + "/u" + std::to_string(user);
}

std::string RefusalPath(const std::string& directory, int node) {
  return SocketPath(directory, node) + ".refused";
}

long UserOfEntry(std::string_view name) {
  // "u" followed only by digits, one to ten of them. "u" alone or "u12a" give -1.
  if (name.size() < 2 || name.size() > 11 || name[0] != 'u') return -1;
  long user = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return -1;
    user = user * 10 + (c - '0');
  }
  return user;
}

int NodeOfEntry(std::string_view name) {
  // At most five digits. A leading zero is refused so each node has one entry name: "07" gives -1
  // and "0" gives 0. "3.refused" gives -1 at the '.'.
  if (name.empty() || name.size() > 5) return -1;
  int node = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    node = node * 10 + (c - '0');
  }
  if (name.size() > 1 && name[0] == '0') return -1;
  return node;
}

}  // namespace host::watch
