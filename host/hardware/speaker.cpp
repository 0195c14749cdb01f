// host/hardware/speaker.cpp: the PC speaker as the display's bell, and the display's
// class; the same on every system.
#include "host/display.h"
#include "host/system.h"

namespace host {
namespace {
bool g_sounding = false;  // one bell per tone, however long it sounds
}

void SpeakerOn(int) {
  if (!g_sounding) display::Bell();
  g_sounding = true;
}

void SpeakerOff() { g_sounding = false; }

bool MonochromeDisplay() { return !display::HasColors(); }

}  // namespace host
