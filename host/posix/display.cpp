// host/posix/display.cpp: the ncursesw renderer and terminal key decoder.
//
// Ncursesw renders the video buffer on a terminal, only changed cells, CP437 as Unicode, or where
// the locale cannot show a glyph (LANG=C) curses' line-drawing set or an ASCII stand-in; decodes
// keys through terminfo, each to its PC scan code (ESC and a letter within curses' escape delay is
// Alt and the letter; a key the PC lacks is scan code 0); leaves the last picture on the terminal
// at exit and while a shell runs. A terminal under 80 x 25 shows only a line saying so; a local
// visit waits there before anything is loaded (q, Esc, Ctrl-C or a hang-up leave, nothing saved).
#include "host/display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include <array>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "host/line/cp437.h"
#include "host/hardware/keyboard.h"
#include "host/hardware/video.h"
#include "host/wait.h"

namespace host::display {
namespace {

// ESC and a key, as terminals send Alt and that key, come back from curses as
// kAltBase + the key's character; far above KEY_MAX, where curses numbers the
// keys that a terminal description adds (kUP5 and the like).
constexpr int kAltBase = 0x7000;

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
  std::array<bool, 256> showable{};  // CP437 glyphs the terminal's locale can show
  std::array<std::uint8_t, kVideoBytes> shown{};
  int shown_row = -1, shown_column = -1, shown_visibility = -1;
  std::string tooSmallHint;

  WaitHandle Handle() const override { return screen != nullptr && !suspended ? in_fd : kNoHandle; }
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

// The line-drawing character (as the VT100 names it, for curses' ACS) that
// stands in for a CP437 glyph the locale cannot show; 0 when none does.
char AcsStandIn(std::uint8_t b) {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    const auto set = [&t](std::string_view bytes, char acs) {
      for (unsigned char b : bytes) t[b] = acs;
    };
    set("\xB3\xBA", 'x');
    set("\xC4\xCD", 'q');
    set("\xDA\xC9\xD5\xD6", 'l');
    set("\xBF\xB7\xB8\xBB", 'k');
    set("\xC0\xC8\xD3\xD4", 'm');
    set("\xD9\xBC\xBD\xBE", 'j');
    set("\xC3\xC6\xC7\xCC", 't');
    set("\xB4\xB5\xB6\xB9", 'u');
    set("\xC1\xCA\xCF\xD0", 'v');
    set("\xC2\xCB\xD1\xD2", 'w');
    set("\xC5\xCE\xD7\xD8", 'n');
    set("\xB0\xB1\xB2", 'a');
    set("\xDB\xDC\xDD\xDE\xDF\xFE", '0');
    set("\x07\xF9\xFA", '~');
    set("\x04", '`');
    set("\xF8", 'f');
    set("\xF1", 'g');
    set("\xF3", 'y');
    set("\xF2", 'z');
    set("\xE3", '{');
    set("\x9C", '}');
    set("\x10\x1A", '+');
    set("\x11\x1B", ',');
    set("\x18\x1E", '-');
    set("\x19\x1F", '.');
    return t;
  }();
  return table[b];
}

// A CP437 glyph as the current locale encodes it; empty when it cannot.
std::string InLocale(std::uint8_t b) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(Cp437ToUnicode(b)), &state);
  return n == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, n);
}

// Which glyphs the current locale can encode: a terminal that is not UTF-8
// gets line-drawing characters or ASCII for the rest.
std::array<bool, 256> ShowableGlyphs() {
  std::array<bool, 256> showable{};
  for (int b = 0; b < 256; ++b) showable[b] = !InLocale(static_cast<std::uint8_t>(b)).empty();
  return showable;
}

void DrawCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  const auto& t = terminal();
  attr_t extra = 0;
  int pair = PairOf(attribute, &extra);
  wchar_t wc[CCHARW_MAX] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), L'\0'};
  if (t.colors && !t.sixteen && pair == 0 && (attribute & 0x7F) == 0) {
    wc[0] = L' ';  // black on black
  } else if (!t.showable[ch]) {
    if (const char acs = AcsStandIn(ch); acs != 0) {
      attr_t acs_attributes = 0;
      short acs_pair = 0;
      getcchar(NCURSES_WACS(acs), wc, &acs_attributes, &acs_pair, nullptr);
      extra |= acs_attributes;
    } else {
      wc[0] = static_cast<wchar_t>(Cp437ToAscii(ch));
      wc[1] = L'\0';
    }
  }
  cchar_t cell;
  setcchar(&cell, wc, extra, static_cast<short>(pair), nullptr);
  mvadd_wch(row, column, &cell);
}

// The PC keyboard's scan code of a function key as curses numbers them: F1 to
// F12, then the same twelve with Shift, Ctrl, Ctrl-Shift, Alt and Alt-Shift.
std::uint8_t FunctionKeyScan(int n) {
  if (n < 1 || n > 72) return 0;
  const int group = (n - 1) / 12, key = (n - 1) % 12;
  static const std::uint8_t first_ten[] = {59, 84, 94, 94, 104, 104};
  static const std::uint8_t last_two[] = {133, 135, 137, 137, 139, 139};
  return static_cast<std::uint8_t>(key < 10 ? first_ten[group] + key : last_two[group] + key - 10);
}

// Cursor and editing keys that terminfo names with a modifier digit (kUP5 is
// Ctrl-Up): the PC's plain, Ctrl and Alt scan codes of each.
std::uint8_t ModifiedKeyScan(int code) {
  const char* name = keyname(code);
  if (name == nullptr) return 0;
  std::string_view text(name);
  if (text.size() < 3 || text[0] != 'k' || text.back() < '2' || text.back() > '8') return 0;
  const int modifier = text.back() - '0';
  text = text.substr(1, text.size() - 2);
  struct Named {
    std::string_view name;
    std::uint8_t plain, ctrl, alt;
  };
  static const Named keys[] = {
      {"UP", 72, 141, 152},  {"DN", 80, 145, 160},  {"LFT", 75, 115, 155}, {"RIT", 77, 116, 157},
      {"HOM", 71, 119, 151}, {"END", 79, 117, 159}, {"PRV", 73, 132, 153}, {"NXT", 81, 118, 161},
      {"IC", 82, 146, 162},  {"DC", 83, 147, 163},
  };
  for (const auto& key : keys) {
    if (key.name != text) continue;
    if (modifier >= 5) return key.ctrl;  // Ctrl, with or without Shift or Alt
    if (modifier >= 3) return key.alt;
    return key.plain;  // Shift alone: the PC gives the plain key
  }
  return 0;
}

// The scan code of Alt and a key typed after ESC; 0 for keys without one.
std::uint8_t AltKeyScan(int c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
  static constexpr std::uint8_t kFirst[] = {16, 30, 44, 120};
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  for (int row = 0; row < 4; ++row)
    if (const auto at = kRows[row].find(static_cast<char>(c)); at != std::string_view::npos)
      return static_cast<std::uint8_t>(kFirst[row] + at);
  return 0;
}

// The PC scan code of a key curses decoded; 0 for one the PC keyboard lacks.
std::uint8_t ScanCodeOf(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(63)) return FunctionKeyScan(code - KEY_F(0));
  if (code > kAltBase && code <= kAltBase + 127) return AltKeyScan(code - kAltBase);
  switch (code) {
    case KEY_UP: case KEY_SR: return 72;
    case KEY_DOWN: case KEY_SF: return 80;
    case KEY_LEFT: case KEY_SLEFT: return 75;
    case KEY_RIGHT: case KEY_SRIGHT: return 77;
    case KEY_HOME: case KEY_SHOME: case KEY_A1: case KEY_FIND: return 71;
    case KEY_END: case KEY_SEND: case KEY_C1: case KEY_SELECT: case KEY_LL: return 79;
    case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return 73;
    case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return 81;
    case KEY_IC: case KEY_SIC: return 82;
    case KEY_DC: case KEY_SDC: return 83;
    case KEY_B2: case KEY_BEG: return 76;
    case KEY_BTAB: return 15;
    default: return ModifiedKeyScan(code);
  }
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
    case KEY_BACKSPACE: Push("\b"); break;
    case KEY_ENTER: Push("\r"); break;
    case KEY_RESIZE: terminal().valid = false; break;
    case KEY_MOUSE: break;
    // Every other key is an extended key; one the PC lacks still counts as a
    // key pressed (scan code 0), so it wakes a dark screen and the form beeps.
    default: Push(Extended(ScanCodeOf(code))); break;
  }
}

// ESC and a letter or digit, within curses' escape delay, is that key with Alt.
// Sequences that begin the terminal's own keys (ESC O on most) are left alone.
void DefineAltKeys() {
  for (int c = 1; c < 128; ++c) {
    if (AltKeyScan(c) == 0) continue;
    const char sequence[] = {'\x1b', static_cast<char>(c), '\0'};
    if (key_defined(sequence) == 0) define_key(sequence, kAltBase + c);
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
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);  // a lone ESC is not kept waiting
  DefineAltKeys();
  t.showable = ShowableGlyphs();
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

// A CP437 glyph as the terminal's locale writes it, or its ASCII stand-in.
std::string GlyphBytes(std::uint8_t b) {
  if (terminal().showable[b])
    if (std::string bytes = InLocale(b); !bytes.empty()) return bytes;
  return std::string(1, Cp437ToAscii(b));
}

// A terminfo string capability, or fallback when the terminal has none.
std::string Capability(const char* name, const std::string& fallback) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : fallback;
}

std::string CursorAddress(int row, int column) {
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<const char*>(-1))
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  return tiparm(cup, row, column);
}

// Paints the video buffer as plain output on the terminal's own screen (out of
// curses' alternate screen): a DOS program leaves its screen behind when it
// ends, and the command shell starts below what the program last showed.
void PaintOnPlainScreen(FILE* out, bool with_colors) {
  const auto& v = video();
  std::string text = with_colors ? "\x1b[0m" : "";
  text += Capability("clear", "\x1b[H\x1b[2J");
  int last_attribute = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    int end = kScreenColumns;
    while (end > 0) {
      const int i = (row * kScreenColumns + end - 1) * 2;
      if (v.memory[i] != ' ' || (with_colors && (v.memory[i + 1] & 0x70) != 0)) break;
      --end;
    }
    if (end == 0) continue;
    text += CursorAddress(row, 0);
    for (int column = 0; column < end; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      const int attribute = v.memory[i + 1] & 0x7F;
      if (with_colors && attribute != last_attribute) {
        static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        text += "\x1b[0;" + std::string((attribute & 8) ? "1;" : "") + std::to_string(30 + ansi[attribute & 7]) +
                ";" + std::to_string(40 + ansi[(attribute >> 4) & 7]) + "m";
        last_attribute = attribute;
      }
      text += GlyphBytes(v.memory[i]);
    }
  }
  if (with_colors) text += "\x1b[0m";
  text += CursorAddress(v.cursor.row, v.cursor.column);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace

void Detach() {
  auto& t = terminal();
  if (t.screen == nullptr) return;
  Refresh();
  endwin();
  if (t.colors) PaintOnPlainScreen(t.out, true);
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

void SetTooSmallHint(const std::string& hint) {
  terminal().tooSmallHint = hint;
  terminal().valid = false;
}

bool TooSmall() {
  const auto& t = terminal();
  return t.screen != nullptr && !t.suspended && (LINES < kScreenRows || COLS < kScreenColumns);
}

void Refresh() {
  auto& t = terminal();
  if (t.screen == nullptr || t.suspended) return;
  const auto& v = video();
  if (TooSmall()) {
    erase();
    char msg[96];
    std::snprintf(msg, sizeof msg, "Jackpotter! needs an 80 x 25 terminal; this one is %d x %d.", COLS,
                  LINES);
    mvaddnstr(0, 0, msg, COLS);
    if (!t.tooSmallHint.empty()) mvaddnstr(1, 0, t.tooSmallHint.c_str(), COLS);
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
  PaintOnPlainScreen(t.out, t.colors);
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
