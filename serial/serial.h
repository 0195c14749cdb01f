// serial/serial.h: the serial port driver: interrupt-driven reception into a
// 512-byte ring, polled sending, RTS/CTS or XON/XOFF flow control, carrier
// detect, and the UART, interrupt controller and vector put back as they were
// on close. It touches the hardware only through port reads and writes.
//
// Results are 16-bit values where -1 is true and 0 false; every failure is
// reported only through SerialError.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/hardware/uart.h"

namespace serial {

constexpr std::int16_t kTrue = -1, kFalse = 0;

// Codes left in SerialError.
enum : std::int16_t {
  kOk = 0,
  kBadArgument = 5,
  kNoMemory = 7,
  kSendTimeout = 24,
  kPortNotOpen = 52,
  kReadPastEnd = 62,
  kAlreadyOpen = -1,
};

constexpr int kSlots = 2;
constexpr std::uint16_t kRingSize = 512;
constexpr std::uint16_t kHighWater = kRingSize - 64;  // above it the remote is stopped
constexpr std::uint16_t kLowWater = 32;               // at or below it, let go again
constexpr int kSendTimeoutTicks = 720;                // about 39.6 seconds
constexpr std::uint8_t kXon = 0x11, kXoff = 0x13;

enum FlowMode : std::int16_t { kFlowNone = 0, kFlowHardware = 1, kFlowXonXoff = 2 };

struct PortSlot {
  std::int16_t open = 0;
  std::int16_t overflow = 0;
  std::unique_ptr<std::uint8_t[]> buffer;  // the receive ring, taken at open
  std::int16_t vector = 0;
  std::uint16_t head = 0;  // written by the interrupt routine only
  std::uint16_t tail = 0;  // written by the game's side only
  std::uint16_t count = 0;
  std::uint16_t size = kRingSize;
  std::int16_t flowMode = kFlowNone;
  std::int16_t holdingRemote = 0;
  std::int16_t heldByRemote = 0;
  std::uint16_t txData = 0, rxData = 0, ierPort = 0, lcrPort = 0, mcrPort = 0, lsrPort = 0,
                msrPort = 0;
  std::uint16_t highWater = kHighWater;
  std::uint16_t lowWater = kLowWater;
  host::InterruptHandler savedVector;
  std::uint8_t savedPicBit = 0;
  std::uint8_t savedIer = 0, savedMcr = 0, savedLcr = 0;
};

// Where the receive ring comes from; nullptr means the system refused.
using RingAllocator = std::unique_ptr<std::uint8_t[]> (*)(std::size_t bytes);
std::unique_ptr<std::uint8_t[]> TakeRingMemory(std::size_t bytes);

class SerialDriver {
 public:
  explicit SerialDriver(RingAllocator allocate = &TakeRingMemory);
  ~SerialDriver();  // SerialCloseAll: the port is never left wired to us
  SerialDriver(const SerialDriver&) = delete;
  SerialDriver& operator=(const SerialDriver&) = delete;

  void SerialOpen(std::uint16_t baseAddress, int irq);
  void SerialSetFlowControl(std::string_view mode);
  std::int16_t SerialInputEmpty();
  std::string SerialRead(int wanted);
  void SerialWrite(std::string_view text);
  std::int16_t CarrierDetect();
  void SerialFlushInput();
  void SerialClose();
  void SerialCloseAll();
  void SerialSelectPort(int slotNumber);
  std::int16_t SerialError() const { return error_; }

  int selectedSlot() const { return selected_; }
  const PortSlot& slot(int slotNumber) const { return slots_.at(slotNumber - 1); }

 private:
  PortSlot& Selected() { return slots_[selected_ - 1]; }
  static void ReceiveInterrupt(void* slot);
  static void StoreByte(PortSlot& slot, std::uint8_t byte);
  static void LetRemoteGo(PortSlot& slot);
  bool WaitToSend(PortSlot& slot);

  RingAllocator allocate_;
  std::array<PortSlot, kSlots> slots_;
  std::array<std::uint8_t, kSlots> irqOfSlot_{};
  int selected_ = 1;
  std::int16_t error_ = kOk;
};

}  // namespace serial
