// host/system.h: the command shell, the speaker and what start-up asks of the
// machine (display adapter, multitasker).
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
