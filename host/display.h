// host/display.h: shows the video buffer on a real terminal or console,
// redrawing only the cells that changed, and feeds its keys to the keyboard as
// PC scan codes. With no terminal attached it does nothing and the video
// buffer still works.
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
