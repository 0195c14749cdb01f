// console/output.cpp: every line the game shows, to the caller and the local screen.
#include <algorithm>
#include <string>

#include "common/format.h"
#include "console/console.h"
#include "console/display.h"
#include "console/leaving.h"

namespace {

// Entry 0 stays unused: SetColorMode fills entries 1 to 15 with the escape prefix added, and
// SelectColor sends entry 7 for any colour outside 1 to 15.
const char* const kColorSequences[16] = {
    "",          "[0;34;40m", "[0;32;40m", "[0;36;40m", "[0;31;40m", "[0;35;40m",
    "[0;33;40m", "[0;37;40m", "[1;30;40m", "[1;34;40m", "[1;32;40m", "[1;36;40m",
    "[1;31;40m", "[1;35;40m", "[1;33;40m", "[1;37;40m"};

// Sends the prefix waiting for the caller, if any, and empties it.
void SendPendingPrefix(Door& door) {
  // Cleared on a local visit too, so a prefix set while local never waits for a later line.
  if (Remote(door)) SendRaw(door, door.con.pendingPrefix);
  door.con.pendingPrefix.clear();
}

// Lines a page holds before the More prompt. Fewer than 2 would make the
// prompt's own print fill a page and call the prompt again, without end.
int PageLength(const Door& door) {
  // The local screen always pages at 22 lines. For the caller, pageLength "25" gives 24 lines,
  // while "2" gives 1, which is below 2, so 22 is used. The cap keeps the cast inside int.
  if (!Remote(door)) return 22;
  const double lines = NumericPrefix(door.visit.pageLength) - 1;
  return lines >= 2 ? static_cast<int>(std::min(lines, 32767.0)) : 22;
}

}  // namespace

std::uint8_t LocalAttribute(const Door& door, int color) {
  return door.con.monoLocal ? 7 : static_cast<std::uint8_t>(color);
}

void SelectColor(Door& door) {
  auto& con = door.con;
  // lastColor is left alone here, so the colour is picked again on the next line once the control
  // sequence has gone out.
  if (!con.pendingPrefix.empty()) return;  // a control sequence goes first
  if (con.outColor == con.lastColor) return;
  con.lastColor = con.outColor;
  // A colour of 0, or one above 15, sends entry 7.
  const int entry = (con.outColor >= 1 && con.outColor <= 15) ? con.outColor : 7;
  con.pendingPrefix = con.colorTable[static_cast<std::size_t>(entry)];
}

void SendToCaller(Door& door) {
  auto& con = door.con;
  if (!Remote(door) || door.port == nullptr) {
    con.sendText.clear();
    return;
  }
  if (!con.sendText.empty()) door.port->Write(con.sendText);
  // con.leaving keeps an exit already under way from starting a second one. The carrier is then
  // checked after every send, so a hang-up is found during long output as well.
  if (door.port->error() != 0 && !con.leaving) WriteFailure(door);
  CheckCarrier(door);
  con.sendText.clear();
}

void PrintLine(Door& door) {
  auto& con = door.con;
  const bool remote = Remote(door);
  if (remote) SelectColor(door);
  const std::uint8_t attribute = LocalAttribute(door, con.outColor);
  // A piece without a line end is not counted toward the page. A full line is counted, and its CR
  // and LF go out as separate sends.
  if (con.noLineEnd == 1) {
    con.noLineEnd = 0;
    if (door.visit.localScreenOn) pc::WriteAtCursor(con.outText, attribute, true);
    SendPendingPrefix(door);
    if (remote) SendRaw(door, con.outText);
  } else {
    ++con.lineCount;
    if (door.visit.localScreenOn) pc::WriteAtCursor(con.outText, attribute, false);
    SendPendingPrefix(door);
    if (remote) {
      SendRaw(door, con.outText + con.crText);
      SendRaw(door, con.lfText);
    }
  }
  con.outText.clear();
  con.noLineEnd = 0;
  // Exact equality: MorePrompt resets lineCount, and its own prompt prints without a line end, so
  // it does not count.
  if (con.lineCount == PageLength(door)) MorePrompt(door);
  // Time is checked after every line, so the time limit can end the visit in the middle of output.
  CheckTime(door);
}

void SetColorMode(Door& door) {
  auto& con = door.con;
  con.escPrefix = "\x1b";
  con.mode = DisplayMode::Color;
  con.monoLocal = false;
  for (int i = 1; i <= 15; ++i) con.colorTable[i] = con.escPrefix + kColorSequences[i];
}

void SetMonoAnsiMode(Door& door) {
  auto& con = door.con;
  con.mode = DisplayMode::Mono;
  con.escPrefix = "\x1b";
  con.monoLocal = true;
  con.outColor = 7;
  // With every entry empty, SelectColor queues nothing, and the local screen stays in attribute 7.
  for (auto& entry : con.colorTable) entry.clear();
}

void SetTextMode(Door& door) {
  auto& con = door.con;
  con.mode = DisplayMode::Text;
  con.outColor = 7;
  con.monoLocal = true;
  con.escPrefix.clear();
  for (auto& entry : con.colorTable) entry.clear();
}

void SetReaderMode(Door& door) {
  DropPasteMarks(door);
  SetTextMode(door);
  door.con.mode = DisplayMode::Reader;
  door.con.eraseSequence.clear();  // a backspace is read aloud, not seen
}

std::string CallerClear(const Door& door, bool home) { return ViewOf(door).Clear(door, home); }

void ClearScreen(Door& door, bool homeCursor) {
  auto& con = door.con;
  // Sent through PrintLine as a piece, so the clear does not count as a line. lineCount is reset
  // last, so the cleared screen starts a new page.
  con.pendingPrefix = CallerClear(door, homeCursor);
  con.noLineEnd = 1;
  PrintLine(door);
  if (door.visit.localScreenOn) pc::ClearLocalScreen();
  DrawStatusLine(door);
  con.lineCount = 0;
}

void Print(Door& door, std::string_view text, int color) {
  door.con.outText = text;
  door.con.outColor = static_cast<std::int16_t>(color);
  PrintLine(door);
}

void PrintPiece(Door& door, std::string_view text, int color) {
  door.con.outText = text;
  door.con.outColor = static_cast<std::int16_t>(color);
  door.con.noLineEnd = 1;
  PrintLine(door);
}

void PrintEmptyLine(Door& door) {
  door.con.outText.clear();
  PrintLine(door);
}

void SendRaw(Door& door, std::string_view bytes) {
  // Copied into the room sendText has, as an assignment would, but without
  // the general replace (a key's echo comes this way).
  door.con.sendText.clear();
  door.con.sendText.append(bytes);
  SendToCaller(door);
}

void EraseCharacter(Door& door, std::uint8_t local_attribute) {
  // In reader mode eraseSequence is empty, so the caller is sent nothing.
  if (door.visit.localScreenOn) pc::WriteAtCursor("\b", local_attribute, true);
  if (Remote(door)) SendRaw(door, door.con.eraseSequence);
}

void MoveTo(Door& door, int row, int column) {
  // Goes out as PrintLine's prefix without a line end, so the page count is unchanged.
  door.con.pendingPrefix =
      door.con.escPrefix + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  door.con.noLineEnd = 1;
  PrintLine(door);
  if (door.visit.localScreenOn) pc::PlaceCursor(row, column);
}
