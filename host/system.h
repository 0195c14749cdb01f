// host/system.h: the command shell, the speaker and what start-up asks of the
// machine (display adapter, multitasker).
//
// On Linux:
//
// Command shell (interactive, in the sysop's terminal's foreground with job control and default
// signals; on a console device a child leads the terminal's session for it), speaker as the
// terminal bell, monochrome test.
//
// On Windows (host/win32/):
//
// `%COMSPEC%` (else cmd.exe) started with `CreateProcessW` on the console's own handles, the only
// handles it inherits, and waited for; Ctrl-C and Ctrl-Break are the shell's meanwhile. The speaker
// is the console's bell (BEL written to it). A console always has colours.
#pragma once

namespace host {

// Runs $SHELL (or /bin/sh) as an interactive shell with job control on the
// attached terminal, in that terminal's foreground, and waits for it; the
// display is suspended meanwhile and redrawn afterwards, the terminal's
// settings as they were.
void RunCommandShell();

// The PC speaker: a tone sounds as the terminal bell; silence is silence.
void SpeakerOn(int frequency_hz);
void SpeakerOff();

// True when the local screen is a terminal without colours.
bool MonochromeDisplay();

// True when descriptor fd is open and is a socket (a handle a BBS passed on).
bool IsOpenSocket(int fd);

}  // namespace host
