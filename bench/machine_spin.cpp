// bench/machine_spin.cpp: what a spin costs: the time to draw a frame, and
// the bytes a remote caller receives for the game screen, the lever, the
// five reels and a win flash (and how long they take to arrive at 2400 bps).
#include <chrono>
#include <cstdio>

#include "console/console.h"
#include "host/clock.h"
#include "machine/machine.h"

namespace {

double MicrosecondsEach(int count, const auto& body) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) body();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / count;
}

void Report(const char* what, std::size_t bytes) {
  std::printf("%-28s %6zu bytes  %6.2f s at 2400 bps\n", what, bytes, bytes * 10 / 2400.0);
}

}  // namespace

int main() {
  host::clock::UseVirtual(host::clock::ParseLocal("1995-03-20 14:05:09"));
  CapturePort port;
  Door door;
  door.port = &port;
  door.visit.visitEnd = 24 * 3600;
  SetColorMode(door);
  SetSymbolNames(door);
  SeedGenerator(door);

  int previous = -1;
  const double draw = MicrosecondsEach(200000, [&] { previous = DrawSymbol(door, previous); });
  std::printf("DrawSymbol (re-seed and draw) %8.2f us\n", draw);

  DrawGameScreen(door);
  Report("game screen", port.sent.size());
  port.sent.clear();
  PullLever(door);
  Report("lever", port.sent.size());
  port.sent.clear();
  for (int reel = 1; reel <= kReelCount; ++reel) {
    MoveTo(door, 12, 19 + 9 * (reel - 1));
    SpinReel(door);
  }
  Report("five reels", port.sent.size());
  port.sent.clear();
  WinFlash(door);
  Report("win flash", port.sent.size());
  port.sent.clear();

  const double spin = MicrosecondsEach(2000, [&] {
    for (int reel = 1; reel <= kReelCount; ++reel) SpinReel(door);
    port.sent.clear();
  });
  std::printf("five reels, remote colour   %8.2f us\n", spin);
  return 0;
}
