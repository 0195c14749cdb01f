// serve/boards.cpp: JPSERVE.CFG and the boards' secrets.
#include "serve/boards.h"

#include <gcrypt.h>

#include <charconv>
#include <stdexcept>

#include "league/settings.h"
#include "league/signature.h"

namespace serve {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// About 25 ms of one core here: paid once a visit, in the visit's process.
constexpr unsigned long kIterations = 200000;
constexpr unsigned long kFewestIterations = 10000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

bool FromHex(std::string_view text, std::string& bytes) {
  if (text.empty() || text.size() % 2) return false;
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc{} || end != text.data() + i + 2) return false;
    bytes += static_cast<char>(value);
  }
  return true;
}

std::string Derive(std::string_view secret, std::string_view salt, unsigned long iterations) {
  StartLibgcrypt();
  unsigned char hash[kHashBytes];
  if (const gcry_error_t e = gcry_kdf_derive(secret.data(), secret.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA256,
                                             salt.data(), salt.size(), iterations, sizeof hash, hash))
    throw std::runtime_error(std::string("libgcrypt: PBKDF2: ") + gcry_strerror(e));
  return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ReadNumber(const std::string& text, int lowest, int highest, int& value) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size() || number < lowest || number > highest) return false;
  value = number;
  return true;
}

bool IsTag(std::string_view tag) {
  if (tag.empty() || tag.size() > 8) return false;
  for (const char c : tag)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto end = text.find(at);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text = text.substr(end + 1);
  }
}

}  // namespace

const Board* Settings::Find(std::string_view tag) const {
  const std::string wanted = Lower(tag);
  for (const Board& board : boards)
    if (Lower(board.tag) == wanted) return &board;
  return nullptr;
}

SettingsReading ParseSettings(std::string_view text) {
  SettingsReading reading;
  Settings& settings = reading.settings;
  std::vector<bool> damaged;
  auto problem = [&](int line, const std::string& what) {
    reading.problems.push_back(std::string(kSettingsFileName) + " line " + std::to_string(line) + ": " + what);
    if (!damaged.empty()) damaged.back() = true;
  };
  for (const SettingsLine& line : SettingsLines(text)) {
    if (!line.keyValue) {
      problem(line.number, "not of the form key = value");
      continue;
    }
    const std::string key = Lower(line.key);
    const std::string& value = line.value;
    if (key == "board") {
      if (!IsTag(value)) {
        settings.boards.push_back({});  // its lines are taken and dropped with it
        damaged.push_back(true);
        problem(line.number, "a board's tag is 1 to 8 letters, digits, - or _");
        continue;
      }
      if (settings.Find(value)) {
        settings.boards.push_back({});
        damaged.push_back(true);
        problem(line.number, "the board " + value + " is listed twice");
        continue;
      }
      Board board;
      board.tag = value;
      board.name = value;
      board.line = line.number;
      settings.boards.push_back(board);
      damaged.push_back(false);
      continue;
    }
    if (settings.boards.empty()) {
      if (key == "listen") {
        const auto colon = value.rfind(':');
        int port = 0;
        std::string address = colon == std::string::npos ? std::string() : value.substr(0, colon);
        if (address.size() > 2 && address.front() == '[' && address.back() == ']')
          address = address.substr(1, address.size() - 2);
        if (colon == std::string::npos || address.empty() || !ReadNumber(value.substr(colon + 1), 1, 65535, port)) {
          problem(line.number, "listen is an address and a port: 127.0.0.1:5513 or [::1]:5513");
        } else {
          settings.address = address;
          settings.port = port;
        }
      } else if (key == "hello seconds") {
        if (!ReadNumber(value, 1, 300, settings.helloSeconds)) problem(line.number, "hello seconds is 1 to 300");
      } else if (key == "grace minutes") {
        if (!ReadNumber(value, 0, 24 * 60, settings.graceMinutes)) problem(line.number, "grace minutes is 0 to 1440");
      } else if (key == "connections") {
        if (!ReadNumber(value, 1, 30000, settings.mostConnections))
          problem(line.number, "connections is 1 to 30000");
      } else if (key == "configuration") {
        settings.configuration = value;
      } else {
        problem(line.number, "unknown setting \"" + line.key + "\" before the first board");
      }
      continue;
    }
    Board& board = settings.boards.back();
    if (key == "name") {
      if (value.empty() || value.size() > 40) problem(line.number, "a board's name is 1 to 40 characters");
      else board.name = value;
    } else if (key == "secret") {
      // Checked for its form only: the hash itself is what it is.
      const auto parts = Split(value, ':');
      int iterations = 0;
      std::string bytes;
      if (parts.size() != 4 || parts[0] != kScheme ||
          !ReadNumber(std::string(parts[1]), static_cast<int>(kFewestIterations), 100000000, iterations) ||
          !FromHex(parts[2], bytes) || !FromHex(parts[3], bytes) || bytes.size() != kHashBytes)
        problem(line.number, "the secret is not a hash jpserve --secret made; set it again with that command");
      else
        board.secretHash = value;
    } else if (key == "visits") {
      if (!ReadNumber(value, 1, 1000, board.visits)) problem(line.number, "visits is 1 to 1000");
    } else if (key == "charset") {
      const std::string charset = Lower(value);
      if (charset == "cp437") board.charset = host::Charset::Cp437;
      else if (charset == "utf-8" || charset == "utf8") board.charset = host::Charset::Utf8;
      else if (charset == "auto") board.charset = host::Charset::Auto;
      else problem(line.number, "charset is cp437, utf-8 or auto");
    } else if (key == "pace") {
      int bps = 0;
      if (Lower(value) == "off") board.paceBps = 0;
      else if (ReadNumber(value, 300, 1000000, bps)) board.paceBps = bps;
      else problem(line.number, "pace is off or 300 to 1000000 bits a second");
    } else if (key == "display") {
      const std::string display = Lower(value);
      if (display == "reader") board.reader = true;
      else if (display == "ask") board.reader = false;
      else problem(line.number, "display is reader or ask");
    } else if (key == "minutes") {
      if (!ReadNumber(value, 1, 24 * 60, board.minutes)) problem(line.number, "minutes is 1 to 1440");
    } else {
      problem(line.number, "unknown setting \"" + line.key + "\"");
    }
  }
  std::vector<Board> kept;
  for (std::size_t i = 0; i < settings.boards.size(); ++i) {
    Board& board = settings.boards[i];
    if (!damaged[i] && board.secretHash.empty()) {
      problem(board.line, "the board " + board.tag + " has no secret; set one with jpserve --secret " + board.tag);
      damaged[i] = true;
    }
    if (!damaged[i]) kept.push_back(std::move(board));
    else if (!board.tag.empty())
      reading.problems.push_back(std::string(kSettingsFileName) + ": the board " + board.tag + " is not served");
  }
  settings.boards = std::move(kept);
  return reading;
}

std::string HashSecret(std::string_view secret) {
  StartLibgcrypt();
  unsigned char salt[kSaltBytes];
  gcry_randomize(salt, sizeof salt, GCRY_STRONG_RANDOM);
  const std::string salt_bytes(reinterpret_cast<const char*>(salt), sizeof salt);
  const std::string hash = Derive(secret, salt_bytes, kIterations);
  return std::string(kScheme) + ":" + std::to_string(kIterations) + ":" + Hex(salt, sizeof salt) + ":" +
         Hex(reinterpret_cast<const unsigned char*>(hash.data()), hash.size());
}

bool SecretMatches(std::string_view secret, std::string_view stored_hash) {
  const auto parts = Split(stored_hash, ':');
  std::string salt, want;
  unsigned long iterations = 0;
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  if (error != std::errc{} || end != parts[1].data() + parts[1].size() || iterations < kFewestIterations ||
      !FromHex(parts[2], salt) || !FromHex(parts[3], want) || want.size() != kHashBytes)
    return false;
  const std::string got = Derive(secret, salt, iterations);
  unsigned char differ = 0;
  for (std::size_t i = 0; i < kHashBytes; ++i) differ |= static_cast<unsigned char>(got[i] ^ want[i]);
  return differ == 0;
}

std::string WithSecret(std::string_view text, std::string_view tag, std::string_view stored_hash) {
  const std::string wanted = Lower(tag);
  const std::string secret_line = "secret = " + std::string(stored_hash);
  std::vector<std::string> lines;
  for (std::string_view line : Split(text, '\n')) lines.emplace_back(line);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the last line's end
  auto key_value = [](const std::string& line, std::string& key, std::string& value) {
    const auto parsed = SettingsLines(line);
    if (parsed.empty() || !parsed[0].keyValue) return false;
    key = Lower(parsed[0].key);
    value = parsed[0].value;
    return true;
  };
  auto is_key = [&](std::size_t i, const char* wanted_key) {
    std::string key, value;
    return key_value(lines[i], key, value) && key == wanted_key;
  };
  std::size_t board = lines.size();
  for (std::size_t i = 0; i < lines.size() && board == lines.size(); ++i) {
    std::string key, value;
    if (key_value(lines[i], key, value) && key == "board" && Lower(value) == wanted) board = i;
  }
  if (board == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back("board = " + std::string(tag));
    lines.push_back(secret_line);
  } else {
    std::size_t at = board + 1;
    while (at < lines.size() && !is_key(at, "board") && !is_key(at, "secret")) ++at;
    if (at < lines.size() && is_key(at, "secret")) lines[at] = secret_line;
    else lines.insert(lines.begin() + static_cast<long>(board) + 1, secret_line);
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace serve
