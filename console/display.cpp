// console/display.cpp: how each display mode draws what the console says.
#include "console/display.h"

#include <string>

#include "common/format.h"
#include "console/console.h"
#include "console/leaving.h"

namespace {

// The caller's cursor to the last line and the local one to row 23.
void ToLastLine(Door& door) {
  SendRaw(door, CallerLastLine(door));
  if (door.visit.localScreenOn) pc::PlaceCursor(23, 1);
}

// On the sysop's screen only.
constexpr std::string_view kChatHint = "SysOp, press F8 or 'ESC' to exit.";

std::string LineEnd(const Door& door) { return door.con.crText + door.con.lfText; }

class AnsiConsole final : public ConsoleView {
 public:
  std::string Clear(const Door& door, bool home) const override {
    return door.con.escPrefix + "[2J" + (home ? door.con.escPrefix + "[H" : "");
  }
  char RuleCharacter() const override { return '\xC4'; }
  bool MarksPastes() const override { return true; }
  void BeforeIdleLine(Door& door) const override { ToLastLine(door); }
  void BeforeTimeLimit(Door& door) const override { ToLastLine(door); }
  void TimeWarning(Door& door, std::int32_t minutes) const override {
    // On the last row a line end would scroll the screen under the saved
    // cursor (a page length as long as the screen): the warning ends where
    // it stands, and the cursor goes back into the field the caller types in.
    SendRaw(door, door.con.escPrefix + "[s");
    SendRaw(door, CallerLastLine(door));
    SendRaw(door, "** You have" + SignedNumberText(minutes) + " minutes remaining! **\a");
    SendRaw(door, door.con.escPrefix + "[u");
  }
  void ChatOpens(Door& door) const override {
    door.con.pendingPrefix = CallerLastLine(door);
    ConsoleView::ChatOpens(door);
  }
  void ShellOpens(Door& door) const override {
    SendRaw(door, CallerLastLine(door));
    pc::PlaceCursor(23, 1);
    if (door.visit.localScreenOn == 1) pc::CursorOn();
    ConsoleView::ShellOpens(door);
  }
};

class TextConsole : public ConsoleView {
 public:
  std::string Clear(const Door& door, bool) const override { return door.visit.formFeed; }
  void BeforeIdleLine(Door& door) const override { SendRaw(door, LineEnd(door)); }
  void BeforeTimeLimit(Door&) const override {}
  void TimeWarning(Door& door, std::int32_t minutes) const override {
    SendRaw(door, LineEnd(door));
    SendRaw(door, "** You have" + SignedNumberText(minutes) + " minutes remaining! **" +
                      LineEnd(door) + "\a");
    SendRaw(door, LineEnd(door));
  }
};

std::string Minutes(std::int32_t minutes) {
  return std::to_string(minutes) + (minutes == 1 || minutes == -1 ? " minute" : " minutes");
}

// Plain lines only; what the other modes show by place or by colour is said.
class ReaderConsole final : public TextConsole {
 public:
  // A new screen is a new line: nothing to clear, and a form feed is read out.
  std::string Clear(const Door& door, bool) const override { return LineEnd(door); }
  void PressEnterPrompt(Door& door) const override {
    PrintPiece(door, "Press Enter to continue. ", 7);
  }
  void ReturnPrompt(Door& door, const std::string& where, int) const override {
    door.con.outText = "Press Enter to return to " + where + ". ";
    door.con.outColor = 7;
  }
  void MorePrompt(Door& door) const override {
    PrintPiece(door,
               door.con.noStopChoice
                   ? "More follows. Type C to continue or N to go on without stopping: "
                   : "More follows. Type C to continue, S to stop, or N to go on "
                     "without stopping: ",
               7);
  }
  void MoreAnswered(Door& door, std::size_t) const override { SendRaw(door, LineEnd(door)); }
  void TimeWarning(Door& door, std::int32_t minutes) const override {
    SendRaw(door, LineEnd(door) + "You have " + Minutes(minutes) + " left.\a" + LineEnd(door));
  }
  void TimeAdjusted(Door& door, std::int32_t seconds, std::int32_t minutes) const override {
    if (!Remote(door) || seconds == 0) return;
    const std::int32_t changed = (seconds < 0 ? -seconds : seconds) / 60;
    SendRaw(door, LineEnd(door) +
                      (seconds > 0 ? "The sysop gave you " + Minutes(changed) + " more. "
                                   : "The sysop took " + Minutes(changed) + " of your time. ") +
                      "You have " + Minutes(minutes) + " left." + LineEnd(door));
  }
  void ChatOpens(Door& door) const override {
    pc::PlaceCursor(23, 1);
    PrintEmptyLine(door);
    Print(door, "The sysop is here to chat with you. Type to talk; the sysop ends the chat.", 10);
    pc::WriteAtCursor(kChatHint, 7, false);
  }
  void ChatCloses(Door& door) const override {
    PrintEmptyLine(door);
    door.con.inputText.clear();
    Print(door, "The chat has ended. Press Enter to continue.", 10);
  }
  void ShellOpens(Door& door) const override {
    PrintEmptyLine(door);
    Print(door, "The sysop has stepped away for a moment. Please wait.", 14);
  }
  void ShellCloses(Door& door) const override {
    Print(door, "The sysop is back. You may go on.", 14);
  }
  void SentBack(Door& door) const override {
    PrintEmptyLine(door);
    Print(door, "The sysop has asked you to return to " + door.visit.bbsName + ".", 12);
    Print(door, "Closing the door and returning you to your BBS. Please wait.", 15);
  }
  void FailureClosing(Door& door) const override {
    Print(door, "Closing the door and returning you to your BBS. Please wait.", 15);
  }
  void Goodbye(Door& door) const override {
    PrintEmptyLine(door);
    Print(door, "Closing the door and returning you to the BBS. Goodbye.", 7);
  }
};

}  // namespace

void ConsoleView::PressEnterPrompt(Door& door) const {
  PrintPiece(door, "Press [", 7);
  PrintPiece(door, "ENTER", 10);
  PrintPiece(door, "] to continue...", 7);
}

void ConsoleView::ReturnPrompt(Door& door, const std::string& where, int color) const {
  PrintPiece(door, "Press ", color);
  PrintPiece(door, "[ENTER] ", 15);
  PrintPiece(door, "to return to ", color);
  door.con.outText = where;
  door.con.outColor = 12;
}

void ConsoleView::MorePrompt(Door& door) const {
  PrintPiece(door, " - More - ", 15);
  PrintPiece(door, "[", 14);
  PrintPiece(door, "C", 15);
  PrintPiece(door, "]ontinue, [", 14);
  if (!door.con.noStopChoice) {
    PrintPiece(door, "S", 15);
    PrintPiece(door, "]top [", 14);
  }
  PrintPiece(door, "N", 15);
  PrintPiece(door, "]onstop", 14);
  PrintPiece(door, ": ", 14);
}

void ConsoleView::MoreAnswered(Door& door, std::size_t promptLength) const {
  std::string erase;
  for (std::size_t i = 0; i < promptLength; ++i) erase += door.con.eraseSequence;
  SendRaw(door, erase);
}

void ConsoleView::ChatOpens(Door& door) const {
  pc::PlaceCursor(23, 1);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  Print(door, "SysOp CHAT active...", 10);
  pc::WriteAtCursor(kChatHint, 7, false);
  PrintEmptyLine(door);
}

void ConsoleView::ChatCloses(Door& door) const {
  PrintEmptyLine(door);
  door.con.inputText.clear();
  Print(door, "SysOp CHAT Deactivated.  Press [ENTER] to continue...", 10);
  PrintEmptyLine(door);
  PrintEmptyLine(door);
}

void ConsoleView::ShellOpens(Door& door) const {
  PrintEmptyLine(door);
  PrintEmptyLine(door);
  Print(door, "SysOp has dropped to DOS.  Please wait...", 14);
}

void ConsoleView::ShellCloses(Door& door) const {
  PrintEmptyLine(door);
  Print(door, "SysOp has returned from DOS, You may now resume...", 14);
  door.con.outText = " ";
  PrintLine(door);
}

void ConsoleView::SentBack(Door& door) const {
  PrintPiece(door, "SysOp has requested that you return to ", 12);
  Print(door, door.visit.bbsName, 14);
  PrintEmptyLine(door);
  door.con.lineCount = 1;
  PrintEmptyLine(door);
  Print(door, "\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF", 15);
}

void ConsoleView::FailureClosing(Door& door) const {
  PrintEmptyLine(door);
  Print(door, "\xAE Closing Door and Returning to your BBS -- Please Wait \xAF", 15);
}

void ConsoleView::Goodbye(Door& door) const {
  PrintEmptyLine(door);
  PrintPiece(door, "\xAE ", 7);
  PrintPiece(door, "Closing Door and Returning to ", 14);
  PrintPiece(door, "BBS", 12);
  PrintPiece(door, " ....", 14);
  Print(door, " \xAF", 7);
}

const ConsoleView& ViewOf(const Door& door) {
  static const AnsiConsole ansi;
  static const TextConsole text;
  static const ReaderConsole reader;
  return ForMode<ConsoleView>(door, ansi, text, reader);
}
