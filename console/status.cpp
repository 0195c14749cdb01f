// console/status.cpp: the sysop's status bar and keys: chat, command shell,
// screen off, time up and down, return to the BBS.
#include <algorithm>
#include <string>
#include <vector>

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "console/leaving.h"
#include "host/hardware/keyboard.h"
#include "host/system.h"
#include "host/wait.h"
#include "host/watch/watch.h"

namespace {

constexpr std::uint8_t kBarAttribute = 0x70;
struct ChatLine {
  std::string word;
  int column = 0;
};

// What types in chat: a character, ENTER or a backspace. Any other control
// (ESC above all: ESC c resets the caller's terminal) would reach the
// caller's terminal raw, so it types nothing, as at every prompt.
bool TypesInChat(const std::string& key) {
  if (key.size() != 1) return false;
  const auto byte = static_cast<unsigned char>(key[0]);
  return key == "\r" || key == "\b" || (byte >= ' ' && byte != 0x7F);
}

// Echoes one key on both the local screen and the caller's line, in the given colour, and keeps
// the word and column in line up to date for the wrap below.
void ChatCharacter(Door& door, std::string c, std::uint8_t color, ChatLine& line) {
  auto& con = door.con;
  // A backspace erases on both ends and drops the word's last character. It then clears c, so the
  // steps below neither add it nor count it, and the function returns early.
  if (c == "\b") {
    pc::WriteAtCursor("\b", color, true);
    SendRaw(door, con.eraseSequence);
    if (!line.word.empty()) line.word.pop_back();
    c.clear();
    --line.column;
  }
  line.word += c;
  // A space ends the word, so a wrap only moves the characters typed after the last space.
  if (c == " ") line.word.clear();
  if (c.empty()) return;
  ++line.column;
  if (c == "\r") {
    pc::WriteAtCursor("", color, false);
    SendRaw(door, con.crText + con.lfText);
    line.word.clear();
    line.column = 0;
  } else {
    // Setting the colour and printing empty text with noLineEnd sends the caller only a colour
    // change, so the character that follows arrives in that colour.
    con.outColor = color;
    con.noLineEnd = 1;
    con.outText.clear();
    PrintLine(door);  // only the colour sequence, when the colour changed
    pc::WriteAtCursor(c, color, true);
    SendRaw(door, c);
  }
  // Wrapping starts once the column passes 72, that is, on the 73rd character of a line.
  if (line.column <= 72) return;
  // Word wrap: a short word moves to the next line, a long one stays.
  // Without a way to take characters back (reader mode) the word stays.
  if (line.word.size() < 12 && !con.eraseSequence.empty()) {
    // Worked case: at column 73 with word "hello", five backspaces erase it on both ends. CR LF
    // follows, "hello" is retyped on the new line, and the column becomes 5. With a word of 12 or
    // more, the new line starts empty at column 0.
    for (std::size_t i = 0; i < line.word.size(); ++i) {
      pc::WriteAtCursor("\b", color, true);
      SendRaw(door, con.eraseSequence);
    }
  } else {
    line.word.clear();
  }
  pc::WriteAtCursor("", color, false);
  pc::WriteAtCursor(line.word, color, true);
  SendRaw(door, con.crText + con.lfText + line.word);
  line.column = static_cast<int>(line.word.size());
  line.word.clear();
}

}  // namespace

// Stores MinutesLeft in door.facts even when the local screen is off, then draws only when it is
// on. Row 24 is blanked first whenever the screen is on.
void DrawStatusLine(Door& door) {
  const auto& visit = door.visit;
  if (visit.localScreenOn) pc::WriteAt(kBlankRow, 24, 1, kBarAttribute);
  const std::int32_t minutes_left = MinutesLeft(door);
  door.facts.minutesLeft = minutes_left;
  const std::string padded = "   " + SignedNumberText(minutes_left);
  // Pads with three spaces and keeps the last four characters, so a short number is right-aligned
  // in the four columns from 75.
  const std::string minutes = padded.substr(padded.size() - 4);
  if (!visit.localScreenOn) return;
  const std::string title = std::string(kProductName) + " " + kVersionText;
  pc::WriteAt(visit.callerName, 24, 2, kBarAttribute);
  // Centres the title in 79 columns: a 19-character title starts at column 30.
  pc::WriteAt(title, 24, (79 - static_cast<int>(title.size())) / 2, kBarAttribute);
  // A remote visit shows the speed followed by "BPS"; a local one shows the speed text alone.
  pc::WriteAt(Remote(door) ? visit.connectSpeed + "BPS" : visit.connectSpeed, 24, 55, kBarAttribute);
  // Node 0 leaves the node field off the bar.
  if (visit.nodeNumber != 0) pc::WriteAt("Node:" + NumberText(visit.nodeNumber), 24, 66, kBarAttribute);
  pc::WriteAt(minutes, 24, 75, kBarAttribute);
  pc::WriteAt(kBlankRow, 25, 1, kBarAttribute);
  pc::WriteAt("[Alt-D]=Drop to DOS", 25, 2, kBarAttribute);
  pc::WriteAt("[F7]=Chat On", 25, 25, kBarAttribute);
  pc::WriteAt("[F9]=Screen Off", 25, 41, kBarAttribute);
  pc::WriteAt("[F10]=Return to BBS", 25, 60, kBarAttribute);
}

// Returns true when the key was used here and false when it should be handled elsewhere. While the
// local screen is off, any key turns it back on and is used up.
bool HandleLocalKey(Door& door, const std::string& key) {
  using namespace host::keyboard;
  if (door.visit.localScreenOn == 0) {
    ScreenBackOn(door);
    return true;
  }
  // Only a two-byte key that starts with NUL can be a sysop function key.
  if (key.size() != 2 || key[0] != '\0') return false;
  switch (static_cast<std::uint8_t>(key[1])) {
    case kAltD: DosShell(door); return true;
    // Up and Down move the visit's end by 300 seconds, five minutes, each press.
    case kUp: AdjustTime(door, 300); return true;
    case kDown: AdjustTime(door, -300); return true;
    case kF7:
      // Chat opens only on a remote visit; locally F7 is used up and does nothing.
      if (Remote(door)) SysopChat(door);
      return true;
    case kF9:
      // F9 blanks the local screen and hides the cursor; the next local key brings it back through
      // ScreenBackOn.
      pc::ClearLocalScreen();
      door.visit.localScreenOn = 0;
      pc::CursorOff();
      return true;
    case kF10: ForceReturn(door);
    default: return false;
  }
}

// Undoes F9: marks the screen on, restores the cursor shape saved at start, prints a notice on row
// 23 and redraws both status rows.
void ScreenBackOn(Door& door) {
  door.visit.localScreenOn = 1;
  pc::PlaceCursor(23, 1);
  const auto shape = door.visit.startCursor.shape;
  // The start line comes from bits 8 to 12 of the saved shape and the end line from its low byte:
  // a shape of 0x0607 gives 6 and 7.
  pc::SetCursorShape(static_cast<std::uint8_t>((shape >> 8) & 0x1F), static_cast<std::uint8_t>(shape & 0xFF));
  pc::WriteAtCursor("Screen writing is now on", 7, true);
  DrawStatusLine(door);
}

void AdjustTime(Door& door, std::int32_t seconds) {
  // The sysop's keys give time up to what the status bar can show.
  const std::int32_t most = ReadSeconds(door) + kMostMinutesLeft * 60 + 59;
  const std::int32_t before = door.visit.visitEnd;
  // Taking the max with the current end means an end already past the cap is not cut back by an Up
  // press, while Down still lowers it. Example: with the cap at 5000 and visitEnd 5100, +300 gives
  // min(5400, 5100) = 5100.
  door.visit.visitEnd = std::min(door.visit.visitEnd + seconds, std::max(most, door.visit.visitEnd));
  CheckTime(door);
  // The view is told the change actually made, visitEnd minus its old value, which is less than
  // asked when the cap applied.
  ViewOf(door).TimeAdjusted(door, door.visit.visitEnd - before, MinutesLeft(door));
}

// Runs a live chat between sysop and caller until the sysop presses ESC. The seconds left are
// saved first and the end is rebuilt from them afterwards, so the caller's time stands still for
// the whole chat.
void SysopChat(Door& door) {
  auto& con = door.con;
  con.redrawNeeded = true;
  ChatLine line;
  const std::int32_t seconds_left = door.visit.visitEnd - ReadSeconds(door);
  con.timeFrozen = true;
  auto& watched = door.facts;
  const auto was = watched.where;
  watched.where = host::watch::Where::Chat;
  con.noLineEnd = 0;
  con.outText.clear();
  ViewOf(door).ChatOpens(door);
  for (;;) {
    CheckCarrier(door);
    // Caller keys are handled first; the local keyboard is read only when no caller key is
    // waiting.
    if (const std::string key = TakeCallerKey(door); !key.empty()) {
      // A lone LF, as the caller's first key, is the Enter key.
      const std::string typed = key == "\n" ? "\r" : key;
      // Caller text echoes in colour 7, the sysop's in 15.
      if (TypesInChat(typed)) ChatCharacter(door, typed, 7, line);
      continue;
    }
    CheckCarrier(door);
    const std::string key = host::keyboard::ReadKey();
    // Only a local ESC ends the chat; an ESC from the caller is refused by TypesInChat.
    if (key == "\x1b") break;
    if (key.empty()) {
      // With neither side typing, the loop waits instead of spinning.
      host::WaitUntil(host::kNoDeadline);
      continue;
    }
    if (TypesInChat(key)) ChatCharacter(door, key, 15, line);
  }
  line.word.clear();
  con.timeFrozen = false;
  watched.where = was;
  const std::int32_t now = ReadSeconds(door);
  door.visit.visitEnd = seconds_left + now;
  // The idle limit restarts 120 seconds from the chat's end, so time spent chatting does not count
  // as the caller being idle.
  con.idleDeadline = now + 120;
  ViewOf(door).ChatCloses(door);
}

// Runs a command shell for the sysop. Afterwards it restores what the shell may change: the
// current drive and directory, rows 1 to 23 of video memory, and the cursor. Time left is carried
// over the same way as in SysopChat.
void DosShell(Door& door) {
  auto& con = door.con;
  con.redrawNeeded = true;
  const std::int32_t seconds_left = door.visit.visitEnd - ReadSeconds(door);
  ViewOf(door).ShellOpens(door);

  const pc::CursorState cursor = pc::ReadCursor();
  const std::string drive(1, static_cast<char>(pc::CurrentDrive()));
  const std::string directory = pc::CurrentDirectory(drive);
  // 23 rows of 80 character-and-attribute byte pairs: 23 × 160 = 3680.
  constexpr std::size_t kWindowBytes = 3680;  // rows 1 to 23
  std::vector<std::uint8_t> saved(kWindowBytes);
  pc::CopyMemory(pc::VideoMemory(), saved, kWindowBytes);

  pc::ClearLocalScreen();
  // Centres the note on row 3 by half of 54 minus the product name's length.
  pc::PlaceCursor(3, (54 - static_cast<int>(std::string(kProductName).size())) / 2);
  pc::WriteAtCursor(std::string(" Type Exit to return to ") + kProductName, 7, false);
  auto& watched = door.facts;
  const auto was = watched.where;
  watched.where = host::watch::Where::Shell;
  host::RunCommandShell();
  watched.where = was;

  // The drive is selected before the directory is changed, since the saved directory was read for
  // that drive.
  pc::SelectDrive(drive);
  pc::ChangeDirectory(directory);
  pc::CopyMemory(saved, pc::VideoMemory(), kWindowBytes);
  pc::RestoreCursor(cursor);

  const std::int32_t now = ReadSeconds(door);
  door.visit.visitEnd = seconds_left + now;
  con.idleDeadline = now + 120;
  // Rows 24 and 25 were not saved, so the status line is redrawn instead. The carrier is checked
  // because the caller may have hung up during the shell.
  DrawStatusLine(door);
  CheckCarrier(door);
  ViewOf(door).ShellCloses(door);
  con.lineCount = 0;
}

// Sends the caller back to the board. The screen is cleared and the view tells the caller before
// leaving is set and the port is closed; then the status rows are blanked and the program ends.
void ForceReturn(Door& door) {
  auto& con = door.con;
  ClearScreen(door);
  ViewOf(door).SentBack(door);
  con.leaving = true;
  ClosePort(door);
  BlankStatusRows(door);
  EndProgram(door);
}
