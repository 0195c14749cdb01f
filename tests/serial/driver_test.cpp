// The driver against the UART model, with an in-memory line as the modem.
#include <gtest/gtest.h>

#include <string>

#include "host/line/channel_memory.h"
#include "host/clock.h"
#include "host/hardware/uart.h"
#include "host/wait.h"
#include "serial/serial.h"
#include "support/test_support.h"

namespace {

using serial::SerialDriver;

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr int kIrq = 4;
constexpr int kVector = kIrq + 8;

void BiosHandler(void*) {}
int g_bios_data = 0;
const host::InterruptHandler kBiosVector{&BiosHandler, &g_bios_data};

struct Registers {
  std::uint8_t ier, lcr, mcr, mask;
  host::InterruptHandler vector;
  bool operator==(const Registers&) const = default;
};

Registers ReadRegisters() {
  return {host::PortIn(kCom1 + 1), host::PortIn(kCom1 + 3), host::PortIn(kCom1 + 4),
          host::PortIn(0x21), host::GetVector(kVector)};
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetHost();
    host::ResetPorts();
    auto line = std::make_unique<host::MemoryLine>();
    line_ = line.get();
    host::InstallUart(kCom1, kIrq, std::move(line));
    host::SetVector(kVector, kBiosVector);
  }
  void TearDown() override { host::ResetPorts(); }

  void Open(SerialDriver& driver, std::string_view flow = "CTS") {
    driver.SerialOpen(kCom1, kIrq);
    ASSERT_EQ(driver.SerialError(), 0);
    driver.SerialSetFlowControl(flow);
    ASSERT_EQ(driver.SerialError(), 0);
  }
  // Lets the far end's bytes in, as the game's next poll would.
  std::uint16_t Waiting(SerialDriver& driver) {
    driver.SerialInputEmpty();
    return driver.slot(1).count;
  }

  host::MemoryLine* line_ = nullptr;
};

TEST_F(DriverTest, OpenWiresTheUartAndCloseRestoresEverything) {
  struct Case {
    std::uint8_t lcr, mcr, mask;
  };
  for (const Case c : {Case{0x03, 0x03, 0xB8}, Case{0x1B, 0x09, 0xA8}, Case{0x07, 0x00, 0xFF}}) {
    host::PortOut(kCom1 + 3, c.lcr);
    host::PortOut(kCom1 + 4, c.mcr);
    host::PortOut(0x21, c.mask);
    const Registers before = ReadRegisters();
    {
      SerialDriver driver;
      driver.SerialOpen(kCom1, kIrq);
      ASSERT_EQ(driver.SerialError(), 0);
      const Registers open = ReadRegisters();
      EXPECT_EQ(open.ier, 0x01);
      EXPECT_EQ(open.mcr, 0x0B);   // DTR, RTS, OUT2; no loop-back
      EXPECT_EQ(open.lcr, c.lcr);  // never written
      EXPECT_EQ(open.mask, c.mask & ~0x10);
      EXPECT_NE(open.vector, kBiosVector);

      driver.SerialClose();
      EXPECT_EQ(driver.SerialError(), 0);
      EXPECT_EQ(ReadRegisters(), before);
      EXPECT_EQ(driver.slot(1).open, 0);
      EXPECT_EQ(driver.slot(1).buffer, nullptr);
    }
    EXPECT_EQ(ReadRegisters(), before);
  }
}

TEST_F(DriverTest, DestructionClosesWhatIsStillOpen) {
  const Registers before = ReadRegisters();
  {
    SerialDriver driver;
    Open(driver);
  }
  EXPECT_EQ(ReadRegisters(), before);
}

TEST_F(DriverTest, RefusedOpensTouchNothing) {
  host::PortOut(kCom1 + 4, 0x01);
  const Registers before = ReadRegisters();
  struct Case {
    std::uint16_t base;
    int irq;
  };
  for (const Case c :
       {Case{kCom1, 0}, Case{kCom1, 8}, Case{0, kIrq}, Case{0, 0}, Case{kCom1, -1}}) {
    SerialDriver driver;
    const std::size_t line_changes = line_->rtsChanges().size();
    driver.SerialOpen(c.base, c.irq);
    EXPECT_EQ(driver.SerialError(), 5) << c.base << "/" << c.irq;
    EXPECT_EQ(driver.slot(1).open, 0);
    EXPECT_EQ(ReadRegisters(), before);
    EXPECT_EQ(line_->rtsChanges().size(), line_changes);
    // A refused open leaves nothing behind that would block a proper one.
    driver.SerialOpen(kCom1, kIrq);
    EXPECT_EQ(driver.SerialError(), 0);
  }
}

TEST_F(DriverTest, SecondOpenAndSharedIrqAreRefused) {
  SerialDriver driver;
  Open(driver);
  driver.SerialOpen(kCom1, kIrq);
  EXPECT_EQ(driver.SerialError(), -1);
  EXPECT_EQ(driver.slot(1).open, -1);

  driver.SerialSelectPort(2);
  driver.SerialOpen(0x2F8, kIrq);
  EXPECT_EQ(driver.SerialError(), 5);
  driver.SerialOpen(0x2F8, 3);
  EXPECT_EQ(driver.SerialError(), 0);

  driver.SerialSelectPort(3);
  EXPECT_EQ(driver.SerialError(), 5);
  EXPECT_EQ(driver.selectedSlot(), 2);
  driver.SerialSelectPort(0);
  EXPECT_EQ(driver.selectedSlot(), 2);

  driver.SerialCloseAll();
  EXPECT_EQ(driver.selectedSlot(), 2);
  EXPECT_EQ(driver.slot(1).open, 0);
  EXPECT_EQ(driver.slot(2).open, 0);
}

TEST_F(DriverTest, NoMemoryForTheRing) {
  const Registers before = ReadRegisters();
  SerialDriver driver([](std::size_t) { return std::unique_ptr<std::uint8_t[]>(); });
  driver.SerialOpen(kCom1, kIrq);
  EXPECT_EQ(driver.SerialError(), 7);
  EXPECT_EQ(driver.slot(1).open, 0);
  EXPECT_EQ(ReadRegisters(), before);
}

TEST_F(DriverTest, OperationsOnAClosedSlot) {
  SerialDriver driver;
  driver.SerialSetFlowControl("CTS");
  EXPECT_EQ(driver.SerialError(), 52);
  EXPECT_EQ(driver.SerialInputEmpty(), -1);
  EXPECT_EQ(driver.SerialError(), 52);
  EXPECT_EQ(driver.SerialRead(1), "");
  EXPECT_EQ(driver.SerialError(), 52);
  driver.SerialWrite("x");
  EXPECT_EQ(driver.SerialError(), 52);
  EXPECT_EQ(driver.CarrierDetect(), 0);
  EXPECT_EQ(driver.SerialError(), 52);
  driver.SerialFlushInput();
  EXPECT_EQ(driver.SerialError(), 52);
  driver.SerialClose();  // harmless
  EXPECT_EQ(driver.SerialError(), 0);
}

TEST_F(DriverTest, FlowControlLetters) {
  SerialDriver driver;
  Open(driver, "N");
  struct Case {
    const char* text;
    int code;
    int mode;
  };
  for (const Case c : {Case{"x", 0, 2}, Case{"Q", 5, 2}, Case{"CTS", 0, 1}, Case{"", 0, 1},
                       Case{"n", 0, 0}, Case{"RTS", 0, 1}, Case{"X", 0, 2}, Case{"?", 5, 2}}) {
    driver.SerialSetFlowControl(c.text);
    EXPECT_EQ(driver.SerialError(), c.code) << c.text;
    EXPECT_EQ(driver.slot(1).flowMode, c.mode) << c.text;
  }
}

TEST_F(DriverTest, ReadCounts) {
  SerialDriver driver;
  Open(driver);
  EXPECT_EQ(driver.SerialInputEmpty(), -1);
  for (int wanted : {1, 0, -3, 5}) {
    EXPECT_EQ(driver.SerialRead(wanted), "");
    EXPECT_EQ(driver.SerialError(), 62) << wanted;
  }
  line_->Inject("abc");
  EXPECT_EQ(driver.SerialInputEmpty(), 0);
  EXPECT_EQ(driver.SerialRead(0), "");
  EXPECT_EQ(driver.SerialError(), 0);
  EXPECT_EQ(driver.SerialRead(5), "abc");
  EXPECT_EQ(driver.SerialError(), 0);
  EXPECT_EQ(driver.SerialInputEmpty(), -1);
}

TEST_F(DriverTest, BytesThatWrapPastTheEndComeOutInOrder) {
  SerialDriver driver;
  Open(driver, "N");
  std::string first(500, 'x');
  line_->Inject(first);
  ASSERT_EQ(driver.SerialRead(500), first);  // tail and head now at 500

  std::string second;
  for (int i = 0; i < 40; ++i) second += static_cast<char>('A' + i % 26);
  line_->Inject(second);
  ASSERT_EQ(Waiting(driver), 40);
  EXPECT_EQ(driver.slot(1).head, 28);
  EXPECT_EQ(driver.SerialRead(100), second);  // 12 from the end, 28 from the start
  EXPECT_EQ(driver.slot(1).tail, 28);

  // Exactly to the end and then over it one byte at a time.
  line_->Inject(std::string(484, '.') + "XYZ");
  EXPECT_EQ(driver.SerialRead(484), std::string(484, '.'));
  EXPECT_EQ(driver.slot(1).tail, 0);
  EXPECT_EQ(driver.SerialRead(1), "X");
  EXPECT_EQ(driver.SerialRead(9), "YZ");
}

TEST_F(DriverTest, FullRingWithoutFlowControlLosesTheNewestBytes) {
  SerialDriver driver;
  Open(driver, "N");
  std::string flood;
  for (int i = 0; i < 600; ++i) flood += static_cast<char>(i % 251);
  line_->Inject(flood);
  EXPECT_EQ(Waiting(driver), 512);
  EXPECT_EQ(driver.slot(1).overflow, -1);
  EXPECT_EQ(driver.SerialRead(600), flood.substr(0, 512));
  EXPECT_TRUE(line_->rtsChanges().empty());
  driver.SerialFlushInput();
  EXPECT_EQ(driver.slot(1).overflow, 0);
}

TEST_F(DriverTest, HardwareFlowControlDropsRtsAbove448AndRaisesItOnceAt32) {
  SerialDriver driver;
  Open(driver, "CTS");
  line_->Inject(std::string(448, 'a'));
  EXPECT_EQ(Waiting(driver), 448);
  EXPECT_TRUE(line_->rtsChanges().empty());
  line_->Inject("b");
  EXPECT_EQ(Waiting(driver), 449);
  EXPECT_EQ(line_->rtsChanges(), std::vector<bool>{false});
  EXPECT_EQ(driver.slot(1).holdingRemote, -1);

  // While RTS is down the modem holds the rest back.
  line_->Inject(std::string(200, 'c'));
  EXPECT_EQ(Waiting(driver), 449);

  while (driver.slot(1).count > 33) driver.SerialRead(1);
  EXPECT_EQ(line_->rtsChanges(), std::vector<bool>{false});
  driver.SerialRead(1);  // down to 32
  EXPECT_EQ(line_->rtsChanges(), (std::vector<bool>{false, true}));
  EXPECT_EQ(driver.slot(1).holdingRemote, 0);
  EXPECT_EQ(Waiting(driver), 232);  // the held bytes came in
  while (driver.slot(1).count > 0) driver.SerialRead(7);
  EXPECT_EQ(line_->rtsChanges(), (std::vector<bool>{false, true}));
}

TEST_F(DriverTest, RtsIsClearedForEveryByteStoredAboveTheMark) {
  SerialDriver driver;
  Open(driver, "CTS");
  // A FIFO load that straddles the mark: the rest of it is still stored.
  line_->Inject(std::string(600, 'z'));
  const std::uint16_t waiting = Waiting(driver);
  EXPECT_GT(waiting, 448);
  EXPECT_LE(waiting, 448 + 16);
  EXPECT_EQ(host::PortIn(kCom1 + 4) & 0x02, 0);
  EXPECT_EQ(line_->rtsChanges(), std::vector<bool>{false});
  driver.SerialFlushInput();  // letting go happens on a flush too
  EXPECT_EQ(line_->rtsChanges(), (std::vector<bool>{false, true}));
}

TEST_F(DriverTest, XonXoffBothWays) {
  SerialDriver driver;
  Open(driver, "X");
  line_->Inject(
      "\x11"
      "a");  // XON while not held is data
  EXPECT_EQ(driver.SerialRead(5),
            "\x11"
            "a");

  line_->Inject("\x13");
  driver.SerialInputEmpty();
  EXPECT_EQ(driver.slot(1).heldByRemote, -1);
  EXPECT_EQ(driver.slot(1).count, 0);  // XOFF is not stored
  line_->Inject("\x11");
  driver.SerialInputEmpty();
  EXPECT_EQ(driver.slot(1).heldByRemote, 0);
  EXPECT_EQ(driver.slot(1).count, 0);

  line_->Inject(
      "\x13"
      "q");  // any other byte lets sending go on, and is stored
  EXPECT_EQ(driver.SerialRead(5), "q");
  EXPECT_EQ(driver.slot(1).heldByRemote, 0);

  // Receiving side: XOFF above the mark, XON at 32.
  line_->Inject(std::string(449, 'r'));
  driver.SerialInputEmpty();
  host::FlushAll();
  EXPECT_EQ(line_->TakeSent(), "\x13");
  driver.SerialRead(417);
  host::FlushAll();
  EXPECT_EQ(line_->TakeSent(), "\x11");
  EXPECT_TRUE(line_->rtsChanges().empty());
}

TEST_F(DriverTest, XoffHoldsSendingUntilTheTimeout) {
  SerialDriver driver;
  Open(driver, "X");
  line_->Inject("\x13");
  driver.SerialInputEmpty();
  const std::uint32_t start = host::Ticks();
  driver.SerialWrite("held");
  EXPECT_EQ(driver.SerialError(), 24);
  EXPECT_EQ(host::Ticks() - start, 720u);
  host::FlushAll();
  EXPECT_EQ(line_->sent(), "");

  line_->Inject("\x11");
  driver.SerialWrite("go");
  EXPECT_EQ(driver.SerialError(), 0);
  host::FlushAll();
  EXPECT_EQ(line_->sent(), "go");
}

TEST_F(DriverTest, CtsHeldLowGivesUpAfter720Ticks) {
  SerialDriver driver;
  Open(driver, "CTS");
  driver.SerialWrite("ab");
  line_->SetClearToSend(false);
  const std::uint32_t start = host::Ticks();
  driver.SerialWrite("cd");
  EXPECT_EQ(driver.SerialError(), 24);
  EXPECT_EQ(host::Ticks() - start, 720u);  // not one tick more: the wait sleeps tick by tick
  host::FlushAll();
  EXPECT_EQ(line_->sent(), "ab");  // the rest of the text is not sent

  // Without hardware flow control CTS does not matter.
  driver.SerialSetFlowControl("N");
  driver.SerialWrite("ef");
  EXPECT_EQ(driver.SerialError(), 0);
  host::FlushAll();
  EXPECT_EQ(line_->sent(), "abef");
}

TEST_F(DriverTest, TheSendTimeoutSurvivesMidnight) {
  testing_support::ResetHost("1995-03-20 23:59:50");
  SerialDriver driver;
  Open(driver, "CTS");
  line_->SetClearToSend(false);
  const std::int64_t start = host::NowMs();
  driver.SerialWrite("x");
  EXPECT_EQ(driver.SerialError(), 24);
  const std::int64_t waited = host::NowMs() - start;
  EXPECT_GE(waited, 39400);  // 720 ticks, not the ten seconds to midnight
  EXPECT_LE(waited, 39700);
}

TEST_F(DriverTest, ABusyTransmitterTimesOutToo) {
  SerialDriver driver;
  Open(driver, "CTS");
  line_->SetStalled(true);  // the caller stopped reading
  const std::string screen(host::Channel::kOutputLimit + 100, '#');
  const std::uint32_t start = host::Ticks();
  driver.SerialWrite(screen);
  EXPECT_EQ(driver.SerialError(), 24);
  EXPECT_EQ(host::Ticks() - start, 720u);
  line_->SetStalled(false);
  host::FlushAll();
  EXPECT_EQ(line_->sent().size(), host::Channel::kOutputLimit);
}

TEST_F(DriverTest, OutputLeavesInOneWritePerBurst) {
  SerialDriver driver;
  Open(driver);
  driver.SerialWrite("Welcome, ");
  driver.SerialWrite("caller!\r\n");
  EXPECT_EQ(line_->writes(), 0);
  host::WaitUntil(host::NowMs() + 10);  // the game waits for a key
  EXPECT_EQ(line_->writes(), 1);
  EXPECT_EQ(line_->sent(), "Welcome, caller!\r\n");

  const std::string big(3 * host::Channel::kBurstBytes, 'B');
  driver.SerialWrite(big);
  EXPECT_EQ(line_->writes(), 4);  // a large text goes out as it fills
  host::FlushAll();
  EXPECT_EQ(line_->sent().size(), 18 + big.size());
}

TEST_F(DriverTest, CarrierFollowsDcd) {
  SerialDriver driver;
  Open(driver);
  EXPECT_EQ(driver.CarrierDetect(), -1);
  line_->SetCarrier(false);
  EXPECT_EQ(driver.CarrierDetect(), 0);
  EXPECT_EQ(driver.SerialError(), 0);
  line_->SetCarrier(true);
  EXPECT_EQ(driver.CarrierDetect(), -1);
  line_->Close();  // the line itself ends
  EXPECT_EQ(driver.CarrierDetect(), 0);
  driver.SerialWrite("into the void");  // swallowed, no timeout
  EXPECT_EQ(driver.SerialError(), 0);
}

TEST_F(DriverTest, NoInterruptWhileMaskedOrDisabled) {
  SerialDriver driver;
  Open(driver);
  host::PortOut(0x21, host::PortIn(0x21) | 0x10);
  line_->Inject("k");
  EXPECT_EQ(Waiting(driver), 0);
  host::PortOut(0x21, host::PortIn(0x21) & ~0x10);
  EXPECT_EQ(Waiting(driver), 1);

  host::DisableInterrupts();
  line_->Inject("l");
  host::ServiceInterrupts();
  EXPECT_EQ(driver.slot(1).count, 1);
  host::EnableInterrupts();  // what came meanwhile runs now
  EXPECT_EQ(driver.slot(1).count, 2);
  EXPECT_EQ(driver.SerialRead(2), "kl");
}

}  // namespace
