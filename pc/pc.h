// pc/pc.h: screen and system primitives, as the game and the setup utility
// use them: direct writes to the text screen, cursor, file existence, clock
// ticks, speaker, drive and directory, clock text to seconds, proper case.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// Text-screen writers. Rows and columns of WriteAt count from 1. Neither ever
// writes outside the 4000-byte screen, whatever it is given.
void WriteAtCursor(std::string_view text, std::uint8_t attribute, bool stay);
void WriteAt(std::string_view text, int row, int column, std::uint8_t attribute);

void SetVideoSegment(std::uint16_t segment);
std::uint16_t ShadowBufferSegment();
std::span<std::uint8_t> VideoMemory();

// Adapter classes 1, 2, 4, 6 and 8 are monochrome.
int DetectAdapter();
inline bool IsMonochromeClass(int adapter_class) {
  return adapter_class == 1 || adapter_class == 2 || adapter_class == 4 || adapter_class == 6 ||
         adapter_class == 8;
}
int DetectDesqview();
void ReleaseTimeSlice();

// Shape: start scan line in the high byte, end in the low byte. Position:
// row in the high byte, column in the low byte, both from 0.
struct CursorState {
  std::uint16_t shape = 0;
  std::uint16_t position = 0;
};
CursorState ReadCursor();
void RestoreCursor(CursorState state);
void CursorOn();
void CursorOff();
// Cursor to row and column, counted from 1 (BIOS set-position).
void PlaceCursor(int row, int column);
void SetCursorShape(std::uint8_t start, std::uint8_t end);
// Whole screen blank in attribute 7, cursor at the top left.
void ClearLocalScreen();

// Copies count bytes one by one from the source upward; clipped to both.
void CopyMemory(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                std::size_t count);

bool FileExists(std::string_view path);  // wildcards match
void DelayTicks(int ticks);
void SpeakerTone(int frequency_hz, int ticks);

int CurrentDrive();                                // 65 for A
void SelectDrive(std::string_view drive);
std::string CurrentDirectory(std::string_view drive);
void ChangeDirectory(std::string_view path);
int LibraryError();

std::int32_t TimeToSeconds(std::string_view clock_text);
void ProperCase(std::string& text);

}  // namespace pc
