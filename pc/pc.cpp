// pc/pc.cpp: screen and system primitives on the host's PC.
#include "pc/pc.h"

#include <algorithm>

#include "host/clock.h"
#include "host/files.h"
#include "host/hardware/registers.h"
#include "host/system.h"
#include "host/hardware/video.h"
#include "host/wait.h"

namespace pc {
namespace {

constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColorSegment = 0xB800;

void ChooseVideoSegment() {
  auto& m = host::registers();
  if (m.videoSegment != 0) return;
  m.videoSegment = host::MonochromeDisplay() ? kMonoSegment : kColorSegment;
}

void StoreCell(int offset, std::uint8_t ch, std::uint8_t attribute) {
  if (offset < 0 || offset + 1 >= host::kVideoBytes) return;
  auto& mem = host::video().memory;
  mem[offset] = ch;
  mem[offset + 1] = attribute;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void WriteAtCursor(std::string_view text, std::uint8_t attribute, bool stay) {
  ChooseVideoSegment();
  auto& cursor = host::video().cursor;
  const int row = cursor.row;
  const int column = cursor.column;
  int cell = row * host::kScreenColumns + column;
  const int start = cell;
  for (char c : text) {
    if (c == '\b') {
      --cell;
      StoreCell(cell * 2, ' ', attribute);
    } else {
      StoreCell(cell * 2, static_cast<std::uint8_t>(c), attribute);
      ++cell;
    }
  }
  if (stay) {
    cursor.column = std::clamp(column + (cell - start), 0, 255);
    return;
  }
  if (row == 22) {
    host::ScrollWindowUp(0, 22, 7);
    cursor.row = 22;
  } else {
    cursor.row = std::min(row + 1, host::kScreenRows - 1);
  }
  cursor.column = 0;
}

void WriteAt(std::string_view text, int row, int column, std::uint8_t attribute) {
  ChooseVideoSegment();
  int cell = (row - 1) * host::kScreenColumns + (column - 1);
  for (char c : text) StoreCell(cell++ * 2, static_cast<std::uint8_t>(c), attribute);
}

void SetVideoSegment(std::uint16_t segment) { host::registers().videoSegment = segment; }

std::uint16_t ShadowBufferSegment() { return 0; }  // no multitasker here

std::span<std::uint8_t> VideoMemory() { return host::video().memory; }

int DetectAdapter() {
  auto& m = host::registers();
  if (m.adapterClass == 0) m.adapterClass = host::MonochromeDisplay() ? 1 : 9;
  return m.adapterClass;
}

int DetectDesqview() {
  host::registers().desqview = false;
  return 0;
}

void ReleaseTimeSlice() {}  // waits sleep in the host instead

CursorState ReadCursor() {
  const auto& c = host::video().cursor;
  return {static_cast<std::uint16_t>((c.start << 8) | c.end),
          static_cast<std::uint16_t>((c.row << 8) | (c.column & 0xFF))};
}

void RestoreCursor(CursorState state) {
  auto& c = host::video().cursor;
  c.row = std::clamp(state.position >> 8, 0, host::kScreenRows - 1);
  c.column = std::clamp(state.position & 0xFF, 0, host::kScreenColumns - 1);
  c.start = static_cast<std::uint8_t>(state.shape >> 8);
  c.end = static_cast<std::uint8_t>(state.shape & 0xFF);
}

void CursorOn() { host::video().cursor.start &= 0x1F; }
void CursorOff() { host::video().cursor.start |= 0x20; }

void PlaceCursor(int row, int column) {
  auto& c = host::video().cursor;
  c.row = std::clamp(row - 1, 0, host::kScreenRows - 1);
  c.column = std::clamp(column - 1, 0, host::kScreenColumns - 1);
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  auto& c = host::video().cursor;
  c.start = start;
  c.end = end;
}

void ClearLocalScreen() { host::ClearVideo(7); }

void CopyMemory(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                std::size_t count) {
  count = std::min({count, source.size(), destination.size()});
  for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
}

bool FileExists(std::string_view path) { return !path.empty() && host::FindFirst(path); }

void DelayTicks(int ticks) {
  // No ticks: only as long as the caller's line takes to send what it was
  // just given, as a modem's own transmission paces an animation.
  if (ticks == 0) return host::PaceStep();
  if (ticks < 0) return;
  host::SleepUntil(host::TickDeadlineMs(ticks));
}

void SpeakerTone(int frequency_hz, int ticks) {
  if (frequency_hz < 37) return;
  host::SpeakerOn(frequency_hz);
  DelayTicks(ticks);
  if (ticks >= 0) host::SpeakerOff();
}

// The only drive of this machine is C:, the working directory's.
int CurrentDrive() {
  host::registers().libraryError = 0;
  return 'C';
}

void SelectDrive(std::string_view drive) {
  auto& m = host::registers();
  m.libraryError = 0;
  if (drive.empty()) {
    m.libraryError = 15;
    return;
  }
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter != 'C') m.libraryError = 15;  // invalid drive
}

std::string CurrentDirectory(std::string_view drive) {
  auto& m = host::registers();
  m.libraryError = 0;
  if (!drive.empty()) {
    char letter = drive[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 'C') {
      m.libraryError = 15;
      return {};
    }
  }
  std::string path = host::CurrentDirectoryPath();
  if (path.empty()) {
    m.libraryError = 15;
    return {};
  }
  if (path[0] == '/') path.erase(0, 1);
  std::replace(path.begin(), path.end(), '/', '\\');
  return "\\" + path;
}

void ChangeDirectory(std::string_view path) {
  auto& m = host::registers();
  m.libraryError = 0;
  if (path.empty() || path.size() > 64 || !host::ChangeDirectoryPath(path)) m.libraryError = 3;
}

int LibraryError() { return host::registers().libraryError; }

std::int32_t TimeToSeconds(std::string_view clock_text) {
  std::size_t pos = 0;
  auto digit = [&]() -> int {
    if (pos < clock_text.size() && clock_text[pos] == ':') ++pos;
    const int value = pos < clock_text.size() ? clock_text[pos] - '0' : 0;
    ++pos;
    return value;
  };
  std::int32_t fields[3];
  for (auto& field : fields) {
    const int tens = digit();
    field = tens * 10 + digit();
  }
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

void ProperCase(std::string& text) {
  bool first = true;
  for (char& c : text) {
    if (!IsLetter(c)) {
      first = true;
      continue;
    }
    if (first && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!first && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    first = false;
  }
}

}  // namespace pc
