// host/display.cpp: the ncursesw renderer and terminal key decoder.
#include "host/display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cp437.h"
#include "host/keyboard.h"
#include "host/video.h"
#include "host/wait.h"

namespace host::display {
namespace {

constexpr int kAltDCode = KEY_MAX + 1;
constexpr int kAltDUpperCode = KEY_MAX + 2;

class Terminal final : public WakeSource {
 public:
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  int in_fd = -1;
  bool colors = false;
  bool sixteen = false;
  bool suspended = false;
  bool hangupOnLoss = false;  // the program's own terminal: losing it ends the program
  bool valid = false;  // shown[] matches the terminal
  std::array<std::uint8_t, kVideoBytes> shown{};
  int shown_row = -1, shown_column = -1, shown_visibility = -1;

  int fd() const override { return screen != nullptr && !suspended ? in_fd : -1; }
  void Flush() override { Refresh(); }
};

Terminal& terminal() {
  static Terminal t;
  return t;
}

int PairOf(std::uint8_t attribute, attr_t* extra) {
  auto& t = terminal();
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  *extra = (attribute & 0x80) ? A_BLINK : 0;
  if (!t.colors) {
    if (bg != 0) *extra |= A_REVERSE;
    if (fg & 0x08) *extra |= A_BOLD;
    return 0;
  }
  if (t.sixteen) return 1 + bg * 16 + fg;
  if (fg & 0x08) *extra |= A_BOLD;
  return bg * 8 + (fg & 7);  // pair 0 is white on black, see Attach
}

// PC colour order (blue = 1) to curses order (red = 1).
short CursesColor(int pc) {
  static const short map[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(map[pc & 7] + ((pc & 8) ? 8 : 0));
}

void SetUpColors() {
  auto& t = terminal();
  t.colors = has_colors();
  if (!t.colors) return;
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  t.sixteen = COLORS >= 16 && COLOR_PAIRS >= 129;
  if (t.sixteen) {
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg), CursesColor(fg), CursesColor(bg));
  } else {
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (bg * 8 + fg > 0 && bg * 8 + fg < COLOR_PAIRS)
          init_pair(static_cast<short>(bg * 8 + fg), CursesColor(fg), CursesColor(bg));
  }
}

void DrawCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  attr_t extra = 0;
  int pair = PairOf(attribute, &extra);
  wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), L'\0'};
  if (terminal().colors && !terminal().sixteen && pair == 0 && (attribute & 0x7F) == 0)
    wc[0] = L' ';  // black on black
  cchar_t cell;
  setcchar(&cell, wc, extra, static_cast<short>(pair), nullptr);
  mvadd_wch(row, column, &cell);
}

void PushKey(int code, bool is_key) {
  using namespace host::keyboard;
  if (!is_key) {
    if (code == '\n') code = '\r';
    if (code == 127) code = 8;
    if (code < 0x80) {
      Push(std::string(1, static_cast<char>(code)));
    } else {
      Push(std::string(1, static_cast<char>(UnicodeToCp437(static_cast<char32_t>(code)))));
    }
    return;
  }
  switch (code) {
    case KEY_F(7): Push(Extended(kF7)); break;
    case KEY_F(8): Push(Extended(kF8)); break;
    case KEY_F(9): Push(Extended(kF9)); break;
    case KEY_F(10): Push(Extended(kF10)); break;
    case KEY_UP: Push(Extended(kUp)); break;
    case KEY_DOWN: Push(Extended(kDown)); break;
    case KEY_LEFT: Push(Extended(kLeft)); break;
    case KEY_RIGHT: Push(Extended(kRight)); break;
    case KEY_HOME: Push(Extended(kHome)); break;
    case KEY_END: Push(Extended(kEnd)); break;
    case KEY_IC: Push(Extended(kInsert)); break;
    case KEY_DC: Push(Extended(kDelete)); break;
    case KEY_BACKSPACE: Push("\b"); break;
    case KEY_ENTER: Push("\r"); break;
    case kAltDCode:
    case kAltDUpperCode: Push(Extended(kAltD)); break;
    case KEY_RESIZE: terminal().valid = false; break;
    default: break;  // keys the program never uses
  }
}

}  // namespace

// Called by the keyboard before it looks at its queue.
// A terminal that has hung up reads as "no key" for ever while poll()
// reports it ready: it must leave the wait set, or waits would spin.
bool TerminalGone(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void PumpKeys() {
  auto& t = terminal();
  if (t.screen == nullptr || t.suspended) return;
  wint_t ch;
  for (;;) {
    const int r = get_wch(&ch);
    if (r == ERR) break;
    PushKey(static_cast<int>(ch), r == KEY_CODE_YES);
  }
  if (TerminalGone(t.in_fd)) {
    const bool hang_up = t.hangupOnLoss;
    RemoveWakeSource(&t);
    t.suspended = true;  // nothing more is drawn or read there
    if (hang_up) RaiseHangup();
  }
}

bool Attach(int in_fd, int out_fd) {
  auto& t = terminal();
  if (t.screen != nullptr) return true;
  if (!isatty(in_fd) || !isatty(out_fd)) return false;
  std::setlocale(LC_CTYPE, "");
  t.in = fdopen(dup(in_fd), "r");
  t.out = fdopen(dup(out_fd), "w");
  if (t.in != nullptr && t.out != nullptr) t.screen = newterm(nullptr, t.out, t.in);
  if (t.screen == nullptr) {
    if (t.in != nullptr) fclose(t.in);
    if (t.out != nullptr) fclose(t.out);
    t.in = t.out = nullptr;
    return false;
  }
  t.in_fd = fileno(t.in);
  fcntl(t.in_fd, F_SETFD, FD_CLOEXEC);
  fcntl(fileno(t.out), F_SETFD, FD_CLOEXEC);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  define_key("\033d", kAltDCode);
  define_key("\033D", kAltDUpperCode);
  SetUpColors();
  t.valid = false;
  AddWakeSource(&t);
  return true;
}

bool AttachToStandardStreams() {
  const bool attached = Attach(STDIN_FILENO, STDOUT_FILENO);
  terminal().hangupOnLoss = attached;
  return attached;
}

int TerminalInputFd() {
  const auto& t = terminal();
  return t.screen != nullptr ? t.in_fd : -1;
}

int TerminalOutputFd() {
  const auto& t = terminal();
  return t.screen != nullptr && t.out != nullptr ? fileno(t.out) : -1;
}

bool AttachToDevice(const std::string& tty_path) {
  const int fd = open(tty_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = Attach(fd, fd);
  close(fd);
  return ok;
}

namespace {

// A DOS program leaves its screen behind when it ends; curses restores what
// was there before, so the last picture is painted again as plain output.
void LeaveScreenBehind(FILE* out) {
  const auto& v = video();
  std::string text = "\x1b[0m\x1b[H\x1b[2J";
  int last_attribute = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    int end = kScreenColumns;
    while (end > 0) {
      const int i = (row * kScreenColumns + end - 1) * 2;
      if (v.memory[i] != ' ' || (v.memory[i + 1] & 0x70) != 0) break;
      --end;
    }
    if (end == 0) continue;
    text += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int column = 0; column < end; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      const int attribute = v.memory[i + 1] & 0x7F;
      if (attribute != last_attribute) {
        static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        text += "\x1b[0;" + std::string((attribute & 8) ? "1;" : "") + std::to_string(30 + ansi[attribute & 7]) +
                ";" + std::to_string(40 + ansi[(attribute >> 4) & 7]) + "m";
        last_attribute = attribute;
      }
      text += Cp437ToUtf8(std::string(1, static_cast<char>(v.memory[i])));
    }
  }
  text += "\x1b[0m\x1b[" + std::to_string(v.cursor.row + 1) + ";" + std::to_string(v.cursor.column + 1) + "H";
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace

void Detach() {
  auto& t = terminal();
  if (t.screen == nullptr) return;
  Refresh();
  endwin();
  if (t.colors) LeaveScreenBehind(t.out);
  delscreen(t.screen);
  t.screen = nullptr;
  t.suspended = false;
  t.hangupOnLoss = false;
  if (t.in) fclose(t.in);
  if (t.out) fclose(t.out);
  t.in = t.out = nullptr;
  RemoveWakeSource(&t);
}

bool Attached() { return terminal().screen != nullptr; }
bool HasColors() { return terminal().screen == nullptr || terminal().colors; }

void Refresh() {
  auto& t = terminal();
  if (t.screen == nullptr || t.suspended) return;
  const auto& v = video();
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    erase();
    char msg[96];
    std::snprintf(msg, sizeof msg, "Jackpotter! needs an 80 x 25 terminal; this one is %d x %d.", COLS,
                  LINES);
    mvaddnstr(0, 0, msg, COLS);
    curs_set(0);
    refresh();
    t.valid = false;
    return;
  }
  bool changed = false;
  if (!t.valid) clearok(stdscr, TRUE);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      if (t.valid && t.shown[i] == v.memory[i] && t.shown[i + 1] == v.memory[i + 1]) continue;
      DrawCell(row, column, v.memory[i], v.memory[i + 1]);
      t.shown[i] = v.memory[i];
      t.shown[i + 1] = v.memory[i + 1];
      changed = true;
    }
  }
  const int visibility = v.cursor.hidden() ? 0 : (v.cursor.start <= 1 ? 2 : 1);
  const int row = v.cursor.row < kScreenRows ? v.cursor.row : kScreenRows - 1;
  const int column = v.cursor.column < kScreenColumns ? v.cursor.column : kScreenColumns - 1;
  if (!t.valid || visibility != t.shown_visibility || row != t.shown_row ||
      column != t.shown_column) {
    curs_set(visibility);
    t.shown_visibility = visibility;
    t.shown_row = row;
    t.shown_column = column;
    changed = true;
  }
  t.valid = true;
  if (changed) {
    move(row, column);
    refresh();
  }
}

void Suspend() {
  auto& t = terminal();
  if (t.screen == nullptr || t.suspended) return;
  def_prog_mode();
  endwin();
  t.suspended = true;
}

void Resume() {
  auto& t = terminal();
  if (t.screen == nullptr || !t.suspended) return;
  reset_prog_mode();
  t.suspended = false;
  t.valid = false;
  Refresh();
}

void Bell() {
  if (terminal().screen != nullptr && !terminal().suspended) beep();
}

}  // namespace host::display
