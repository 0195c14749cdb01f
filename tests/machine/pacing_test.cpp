// A spin on a line with no modem to pace it: every step of the lever, every
// reel frame and every flash leaves as one write, and the next one follows
// as long after as a modem of the line's speed would have needed.
#include <gtest/gtest.h>

#include "host/line/channel_memory.h"
#include "host/wait.h"
#include "machine_bench.h"

using namespace machine_test;

namespace {

// The console's port straight onto an in-memory line (no UART between).
class LinePort final : public CallerPort {
 public:
  host::MemoryLine line;
  void Write(std::string_view bytes) override {
    for (char c : bytes) line.SendByte(static_cast<std::uint8_t>(c));
  }
  bool InputEmpty() override {
    line.Poll();
    return !line.HasInput();
  }
  std::string Read(int) override {
    std::uint8_t byte = 0;
    return line.TakeByte(byte) ? std::string(1, static_cast<char>(byte)) : std::string();
  }
  bool CarrierDetect() override { return line.Lines().carrier; }
  void Close() override {}
  int error() const override { return 0; }
};

// The lever and five reels as the round spins them.
void SpinOnScreen(Door& door) {
  PullLever(door);
  for (int reel = 1; reel <= kReelCount; ++reel) {
    MoveTo(door, 12, 19 + 9 * (reel - 1));
    SpinReel(door);
  }
}

struct PacedBench {
  Bench b;
  LinePort port;
  explicit PacedBench(int bps) {
    b.door.port = &port;
    port.line.SetPace(bps);
    DrawGameScreen(b.door);
    host::FlushAll();
    port.line.ClearWriteLog();
  }
};

}  // namespace

TEST(Pacing, EachStepWaitsAsLongAsTheModemWouldTake) {
  for (const int bps : {2400, 9600, 38400}) {
    SCOPED_TRACE(bps);
    PacedBench p(bps);
    SpinOnScreen(p.b.door);
    host::FlushAll();
    const auto& log = p.port.line.writeLog();
    ASSERT_EQ(log.size(), 12u + 5 * 10);  // lever steps, then ten frames a reel
    std::int64_t spread = 0;
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
      const std::int64_t modem_ms = (static_cast<std::int64_t>(log[i].bytes.size()) * 10000 + bps / 2) / bps;
      EXPECT_EQ(log[i + 1].atMs - log[i].atMs, modem_ms) << "after step " << i;
      spread += modem_ms;
    }
    EXPECT_EQ(log.back().atMs - log.front().atMs, spread);
  }
}

TEST(Pacing, OffTheSpinIsOneBurstOfTheSameBytes) {
  std::string steps;
  {
    PacedBench paced(9600);
    PullLever(paced.b.door);
    host::FlushAll();
    for (const auto& write : paced.port.line.writeLog()) steps += write.bytes;
  }
  PacedBench off(0);
  const std::int64_t start = host::NowMs();
  PullLever(off.b.door);
  EXPECT_TRUE(off.port.line.writeLog().empty());  // nothing leaves before the program waits
  SpinOnScreen(off.b.door);
  EXPECT_TRUE(off.port.line.writeLog().empty());
  host::FlushAll();
  ASSERT_EQ(off.port.line.writeLog().size(), 1u);
  EXPECT_EQ(off.port.line.writeLog()[0].bytes.substr(0, steps.size() * 2), steps + steps);  // two levers
  EXPECT_EQ(host::NowMs(), start);
}

TEST(Pacing, WinFlashStepsArePacedToo) {
  PacedBench p(2400);
  WinFlash(p.b.door);
  host::FlushAll();
  EXPECT_EQ(p.port.line.writeLog().size(), 21u);  // twenty steps, then the colour reset
}

TEST(Pacing, ACallerWhoHangsUpMidSpinIsSavedOnceAndTheSpinStops) {
  PacedBench p(2400);
  int saves = 0;
  p.b.door.saveScores = [&](Door&) { ++saves; };
  p.b.door.table.playerCount = 1;
  p.port.line.CloseAfterWrites(20);  // during the second reel
  const std::int64_t start = host::NowMs();
  EXPECT_TRUE(testing_support::EndsVisit([&] { SpinOnScreen(p.b.door); }));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(p.port.line.writes(), 20);
  std::int64_t held = 0;  // the pace of the steps before the hang-up, and no more
  const auto& log = p.port.line.writeLog();
  for (std::size_t i = 0; i + 1 < log.size(); ++i) held += log[i + 1].atMs - log[i].atMs;
  EXPECT_EQ(host::NowMs() - start, held);
}

TEST(Pacing, TheCallersBytesArriveWhileTheProgramIsHeld) {
  PacedBench p(2400);
  p.port.line.Inject("7");
  PullLever(p.b.door);
  EXPECT_EQ(p.port.line.waitingToArrive(), 0u);
  EXPECT_EQ(p.port.Read(1), "7");
}
