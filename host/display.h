// host/display.h: shows the video buffer on a real terminal through ncursesw,
// redrawing only the cells that changed, and feeds that terminal's keys to the
// keyboard (decoded through terminfo). With no terminal attached it does
// nothing and the video buffer still works.
//
// On Linux:
//
// Ncursesw renders the video buffer on a terminal, only changed cells, CP437 as Unicode, or where
// the locale cannot show a glyph (LANG=C) curses' line-drawing set or an ASCII stand-in; decodes
// keys through terminfo, each to its PC scan code (ESC and a letter within curses' escape delay is
// Alt and the letter; a key the PC lacks is scan code 0); leaves the last picture on the terminal
// at exit and while a shell runs. A terminal under 80 x 25 shows only a line saying so; a local
// visit waits there before anything is loaded (q, Esc, Ctrl-C or a hang-up leave, nothing saved).
//
// On Windows (host/win32/):
//
// The console through `WriteConsoleOutputW`: CP437 as Unicode and the PC attribute as the console's
// (the same bits; blink cannot show), only the changed span of each row, at the top left of the
// console's window; at the end the cursor goes below what the picture shows, so only a picture that
// reaches the window's last row scrolls it (an error on a cleared screen stays in sight); keys from
// `ReadConsoleInputW` by virtual key, each to the PC scan code the Linux display gives (F-keys,
// cursor and editing keys with Shift, Ctrl, Alt; Alt and a letter or digit; a key the PC lacks is
// scan code 0), and a key the PC gives a character to (Esc, Enter, a letter) is that character also
// when the console reports none, as wine does for Esc. A window under 80 x 25 shows the same line
// as on Linux. `JACKPOTR_CONSOLE=CON` shows a caller's visit on the process's console.
#pragma once
#include <string>

namespace host::display {

// Attaches to the terminal on these descriptors; false when they are none.
bool Attach(int in_fd, int out_fd);
// Attaches to the terminal on standard input and output, if they are one.
// Losing that terminal later ends the program as a hang-up would.
bool AttachToStandardStreams();
// The attached terminal's descriptors (-1 when none): where the sysop's
// command shell runs.
int TerminalInputFd();
int TerminalOutputFd();
// Attaches to a terminal device by path (the sysop's console of a remote visit).
bool AttachToDevice(const std::string& tty_path);
void Detach();
bool Attached();
bool HasColors();
// True while the attached terminal is smaller than the 80 x 25 screen (it
// then shows only a line saying so). Takes a resize into account only once
// the terminal's keys have been read (host::keyboard::ReadKey).
bool TooSmall();
// A second line under that one (empty: none), for what the program lets the
// sysop do meanwhile.
void SetTooSmallHint(const std::string& hint);

// Draws what changed since the last refresh. Waits call it before sleeping.
void Refresh();
// Around a command shell: give the terminal back, with the last picture
// painted on its own screen for the shell to start below, then take it again.
void Suspend();
void Resume();
// An audible bell on the attached terminal.
void Bell();

}  // namespace host::display
