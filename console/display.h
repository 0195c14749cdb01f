// console/display.h: the display modes. The game says what happens (a prompt
// asks for this, the time runs short, the sysop opens a chat) and the mode of
// the visit draws it: colour ANSI and mono ANSI on the cursor-addressed screen
// (one class; mono has empty colour sequences), text only with form feeds and
// backspaces, and reader mode in plain lines for a speech or braille program:
// no escape sequence, no cursor movement, no backspace, no line graphics, one
// bell an event at most.
//
// Each room that shows something has a view like this one, one class a mode:
// the console (ConsoleView, console/display.cpp), the machine (RoundView),
// the menus (MenuView) and the scores (BoardView). A room's code tells its view
// what happens; only the views know how a mode looks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/door.h"

inline bool DrawsWithAnsi(DisplayMode mode) {
  return mode == DisplayMode::Color || mode == DisplayMode::Mono;
}

// Of a room's views, the one that draws the visit's mode.
template <class View>
const View& ForMode(const Door& door, const View& ansi, const View& text, const View& reader) {
  switch (door.con.mode) {
    case DisplayMode::Color:
    case DisplayMode::Mono:
      return ansi;
    case DisplayMode::Reader:
      return reader;
    case DisplayMode::Text:
      break;
  }
  return text;
}

class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  // What clears the caller's screen; home: the cursor to row 1, column 1 too.
  virtual std::string Clear(const Door& door, bool home) const = 0;
  // The rule character of a heading's underline.
  virtual char RuleCharacter() const { return '-'; }
  // Whether the caller's terminal is asked to bracket pastes.
  virtual bool MarksPastes() const { return false; }
  // The "press ENTER" prompt, without the wait.
  virtual void PressEnterPrompt(Door& door) const;
  // "Press [ENTER] to return to" where, up to the wait; color: the words'.
  virtual void ReturnPrompt(Door& door, const std::string& where, int color) const;
  // The paging prompt, and what takes it back once answered.
  virtual void MorePrompt(Door& door) const;
  virtual void MoreAnswered(Door& door, std::size_t promptLength) const;
  // Before the idle limit's line and the time limit's message.
  virtual void BeforeIdleLine(Door& door) const = 0;
  virtual void BeforeTimeLimit(Door& door) const = 0;
  virtual void TimeWarning(Door& door, std::int32_t minutes) const = 0;
  // The sysop gave or took time; minutes: what is left now.
  virtual void TimeAdjusted(Door&, std::int32_t /*seconds*/, std::int32_t /*minutes*/) const {}
  virtual void ChatOpens(Door& door) const;
  virtual void ChatCloses(Door& door) const;
  virtual void ShellOpens(Door& door) const;
  virtual void ShellCloses(Door& door) const;
  // The sysop sends the caller back to the BBS.
  virtual void SentBack(Door& door) const;
  // The line of a door that closes after a program failure.
  virtual void FailureClosing(Door& door) const;
  virtual void Goodbye(Door& door) const;
};

// The view of the visit's display mode.
const ConsoleView& ViewOf(const Door& door);
