// tests/support/test_support.cpp
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "host/clock.h"
#include "host/hardware/keyboard.h"
#include "host/hardware/registers.h"
#include "host/hardware/video.h"

namespace host {

// Google Test calls PrintTo to show a LineChoice in failure messages; kKinds is indexed by the
// enum's order.
void PrintTo(const LineChoice& line, std::ostream* out) {
  static constexpr const char* kKinds[] = {"None", "Stdio", "Socket", "SerialDevice", "ComHandle"};
  *out << kKinds[static_cast<int>(line.kind)] << " handle " << line.handle << " path '" << line.path << "' ('"
       << LineText(line) << "')";
  if (!line.problem.empty()) *out << ", cannot be had: " << line.problem;
}

}  // namespace host

namespace testing_support {

void ResetHost(const std::string& local_time) {
  host::ClearVideo(7);
  host::video().cursor = host::Cursor{};
  host::keyboard::ClearQueue();
  host::keyboard::MapF8ToEscape(false);
  host::registers() = host::Registers{};
  // The host clock is switched to virtual time at the given local time, so tests do not depend on
  // the real clock.
  host::clock::UseVirtual(host::clock::ParseLocal(local_time));
}

ScratchDirectory::ScratchDirectory() {
  // As mkdtemp does it, with what every system has: a new name, made only
  // when nothing is there, for the owner alone.
  namespace fs = std::filesystem;
  std::random_device random;
  for (;;) {
    char name[16];
    std::snprintf(name, sizeof name, "jptest.%08x", static_cast<unsigned>(random()));
    const fs::path dir = fs::temp_directory_path() / name;
    // create_directory returns false when the name is already taken as a directory, so the loop
    // draws another name.
    if (fs::create_directory(dir)) {
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
      path_ = dir.string();
      break;
    }
  }
  previous_ = std::filesystem::current_path().string();
  // The whole process's working directory moves into the scratch directory until the destructor
  // restores it.
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::current_path(previous_, ec);
  // With an error_code, remove_all signals failure by returning uintmax_t(-1); only then are
  // permissions widened and removal retried.
  if (fs::remove_all(path_, ec) != static_cast<std::uintmax_t>(-1)) return;
  // Windows removes no read-only file: a test's read-only leftovers are
  // made writable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ec);
}

std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  for (int r = 1; r <= host::kScreenRows; ++r) rows.push_back(ScreenRow(r));
  return rows;
}

std::string ScreenRow(int row) {
  std::string text;
  const auto& mem = host::video().memory;
  for (int c = 0; c < host::kScreenColumns; ++c)
    text += static_cast<char>(mem[((row - 1) * host::kScreenColumns + c) * 2]);
  return text;
}

std::uint8_t AttributeAt(int row, int column) {
  return host::video().memory[((row - 1) * host::kScreenColumns + (column - 1)) * 2 + 1];
}

bool Eventually(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // done is checked every 50 ms for up to 30 seconds; true as soon as it holds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RloginWindowSize(int rows, int columns, int x_pixels, int y_pixels) {
  std::string message = "\xFF\xFFss";
  for (const int value : {rows, columns, x_pixels, y_pixels}) {
    // Each value goes as two bytes, high byte first: 24 rows become 0x00 0x18; bits above 16 are
    // dropped.
    message += static_cast<char>(value >> 8);
    message += static_cast<char>(value & 0xFF);
  }
  return message;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string NumberedLines(std::initializer_list<std::pair<int, std::string>> numbered) {
  std::string text;
  int next = 1;
  for (const auto& [number, line] : numbered) {
    // Gaps before each number are filled with empty CRLF lines: {{1, "a"}, {3, "c"}} gives
    // "a\r\n\r\nc\r\n"; a number not above the previous one adds no filler.
    for (; next < number; ++next) text += "\r\n";
    text += line + "\r\n";
    ++next;
  }
  return text;
}

}  // namespace testing_support
