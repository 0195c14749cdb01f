// serial/serial.cpp: the driver. The interrupt routine owns head and the
// stores into the ring; the game's side owns tail and changes count, the
// flags and the modem-control register only with interrupts off.
#include "serial/serial.h"

#include <algorithm>
#include <new>

#include "host/clock.h"

namespace serial {
namespace {

using namespace host::uart;

constexpr std::uint8_t kMcrOpen = kMcrDtr | kMcrRts | kMcrOut2;  // loop-back off
constexpr std::uint32_t kTicksPerDay = 0x1800B0;                 // the BIOS counter's wrap

// Ticks from start to now on the BIOS counter, across midnight too (the
// counter starts again at 0 there; a plain difference would time out).
std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now) {
  return now >= start ? now - start : now + kTicksPerDay - start;
}

std::uint8_t PicBit(const PortSlot& slot) {
  return static_cast<std::uint8_t>(1u << (slot.vector - 8));
}

}  // namespace

std::unique_ptr<std::uint8_t[]> TakeRingMemory(std::size_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

SerialDriver::SerialDriver(RingAllocator allocate) : allocate_(allocate) {}

SerialDriver::~SerialDriver() { SerialCloseAll(); }

void SerialDriver::SerialOpen(std::uint16_t baseAddress, int irq) {
  error_ = kOk;
  PortSlot& s = Selected();
  if (s.open) {
    error_ = kAlreadyOpen;
    return;
  }
  if (irq < 1 || irq > 7 || irq == irqOfSlot_[0] || irq == irqOfSlot_[1] || baseAddress == 0) {
    error_ = kBadArgument;
    return;
  }
  s.buffer = allocate_(kRingSize);
  if (!s.buffer) {
    error_ = kNoMemory;
    return;
  }
  // Recorded only now: a failed open must not keep the line from a later one.
  irqOfSlot_[selected_ - 1] = static_cast<std::uint8_t>(irq);
  s.vector = static_cast<std::int16_t>(irq + 8);
  s.txData = s.rxData = baseAddress + kData;
  s.ierPort = baseAddress + kIer;
  s.lcrPort = baseAddress + kLcr;
  s.mcrPort = baseAddress + kMcr;
  s.lsrPort = baseAddress + kLsr;
  s.msrPort = baseAddress + kMsr;
  s.size = kRingSize;
  s.highWater = kHighWater;
  s.lowWater = kLowWater;
  s.flowMode = kFlowNone;
  s.holdingRemote = s.heldByRemote = 0;

  s.savedIer = host::PortIn(s.ierPort);
  s.savedMcr = host::PortIn(s.mcrPort);
  s.savedLcr = host::PortIn(s.lcrPort);

  s.open = kTrue;
  s.head = s.tail = s.count = 0;
  s.overflow = 0;

  s.savedVector = host::GetVector(s.vector);
  host::SetVector(s.vector, {&SerialDriver::ReceiveInterrupt, &s});

  host::DisableInterrupts();
  host::PortOut(s.mcrPort, kMcrOpen);
  host::PortIn(s.lsrPort);  // clear what is pending
  host::PortIn(s.rxData);
  const std::uint8_t mask = host::PortIn(host::pic::kMaskPort);
  s.savedPicBit = mask & PicBit(s);
  host::PortOut(host::pic::kMaskPort, static_cast<std::uint8_t>(mask & ~PicBit(s)));
  host::PortOut(s.ierPort, kIerReceive);
  host::EnableInterrupts();
}

void SerialDriver::SerialSetFlowControl(std::string_view mode) {
  error_ = kOk;
  PortSlot& s = Selected();
  if (!s.open) {
    error_ = kPortNotOpen;
    return;
  }
  if (mode.empty()) return;
  switch (mode.front()) {
    case 'N':
    case 'n':
      s.flowMode = kFlowNone;
      break;
    case 'C':
    case 'c':
    case 'R':
    case 'r':
      s.flowMode = kFlowHardware;
      break;
    case 'X':
    case 'x':
      s.flowMode = kFlowXonXoff;
      break;
    default:
      error_ = kBadArgument;
      break;
  }
}

// Bound to one slot through the vector's data; runs with interrupts off.
void SerialDriver::ReceiveInterrupt(void* data) {
  PortSlot& s = *static_cast<PortSlot*>(data);
  if (s.open) {
    do {
      const std::uint8_t byte = host::PortIn(s.rxData);
      if (s.flowMode == kFlowXonXoff) {
        if (byte == kXoff) {
          s.heldByRemote = kTrue;
          continue;
        }
        if (byte == kXon && s.heldByRemote) {
          s.heldByRemote = 0;
          continue;
        }
        s.heldByRemote = 0;
      }
      StoreByte(s, byte);
    } while (host::PortIn(s.lsrPort) & kLsrDataReady);
  }
  host::PortOut(host::pic::kCommandPort, host::pic::kEndOfInterrupt);
}

void SerialDriver::StoreByte(PortSlot& s, std::uint8_t byte) {
  if (s.count == s.size) {
    s.overflow = kTrue;  // the newest byte is lost, the waiting ones stay
    return;
  }
  s.buffer[s.head] = byte;
  if (++s.head == s.size) s.head = 0;
  ++s.count;
  if (s.flowMode != kFlowNone && s.count > s.highWater) {
    s.holdingRemote = kTrue;
    if (s.flowMode == kFlowXonXoff) {
      host::PortOut(s.txData, kXoff);
    } else {
      host::PortOut(s.mcrPort, static_cast<std::uint8_t>(host::PortIn(s.mcrPort) & ~kMcrRts));
    }
  }
}

void SerialDriver::LetRemoteGo(PortSlot& s) {
  host::DisableInterrupts();
  if (s.flowMode != kFlowNone && s.holdingRemote && s.count <= s.lowWater) {
    if (s.flowMode == kFlowXonXoff) {
      host::PortOut(s.txData, kXon);
    } else {
      host::PortOut(s.mcrPort, static_cast<std::uint8_t>(host::PortIn(s.mcrPort) | kMcrRts));
    }
    s.holdingRemote = 0;
  }
  host::EnableInterrupts();
}

std::int16_t SerialDriver::SerialInputEmpty() {
  host::ServiceInterrupts();
  error_ = kOk;
  const PortSlot& s = Selected();
  if (!s.open) {
    error_ = kPortNotOpen;
    return kTrue;
  }
  return s.count == 0 ? kTrue : kFalse;
}

std::string SerialDriver::SerialRead(int wanted) {
  host::ServiceInterrupts();
  error_ = kOk;
  PortSlot& s = Selected();
  std::string text;
  if (!s.open) {
    error_ = kPortNotOpen;
    return text;
  }
  if (s.count == 0) {
    error_ = kReadPastEnd;
    return text;
  }
  if (wanted <= 0) return text;

  auto take = [&](std::uint16_t length) {
    text.append(reinterpret_cast<const char*>(s.buffer.get()) + s.tail, length);
    s.tail = static_cast<std::uint16_t>(s.tail + length);
    if (s.tail == s.size) s.tail = 0;
    host::DisableInterrupts();
    s.count = static_cast<std::uint16_t>(s.count - length);
    host::EnableInterrupts();
  };
  const auto m = static_cast<std::uint16_t>(std::min<int>(wanted, s.count));
  if (s.tail + m > s.size) {
    const auto first = static_cast<std::uint16_t>(s.size - s.tail);
    take(first);
    take(static_cast<std::uint16_t>(m - first));
  } else {
    take(m);
  }
  LetRemoteGo(s);
  return text;
}

bool SerialDriver::WaitToSend(PortSlot& s) {
  // The clock is read only once the UART makes us wait: most bytes go at once.
  std::uint32_t startTick = 0;
  bool started = false;
  auto expired = [&] {
    if (!started) {
      startTick = host::Ticks();
      started = true;
    }
    return TicksSince(startTick, host::Ticks()) >= kSendTimeoutTicks;
  };
  while (!(host::PortIn(s.lsrPort) & kLsrThre))
    if (expired()) return false;
  if (s.flowMode == kFlowHardware) {
    while (!(host::PortIn(s.msrPort) & kMsrCts)) {
      if (expired()) return false;
      host::Halt();  // give the time away until something can change
    }
  } else {
    while (s.heldByRemote) {
      if (expired()) return false;
      host::Halt();
    }
  }
  return true;
}

void SerialDriver::SerialWrite(std::string_view text) {
  host::ServiceInterrupts();
  error_ = kOk;
  PortSlot& s = Selected();
  if (!s.open) {
    error_ = kPortNotOpen;
    return;
  }
  for (const char c : text) {
    if (!WaitToSend(s)) {
      error_ = kSendTimeout;  // the rest of the text is not sent
      return;
    }
    host::PortOut(s.txData, static_cast<std::uint8_t>(c));
  }
}

std::int16_t SerialDriver::CarrierDetect() {
  host::ServiceInterrupts();
  error_ = kOk;
  const PortSlot& s = Selected();
  if (!s.open) {
    error_ = kPortNotOpen;
    return kFalse;
  }
  return (host::PortIn(s.msrPort) & kMsrCarrier) ? kTrue : kFalse;
}

void SerialDriver::SerialFlushInput() {
  error_ = kOk;
  PortSlot& s = Selected();
  if (!s.open) {
    error_ = kPortNotOpen;
    return;
  }
  host::DisableInterrupts();
  s.head = s.tail = s.count = 0;
  s.overflow = 0;
  host::EnableInterrupts();
  LetRemoteGo(s);
}

void SerialDriver::SerialClose() {
  error_ = kOk;
  PortSlot& s = Selected();
  if (!s.open) return;
  s.open = 0;
  irqOfSlot_[selected_ - 1] = 0;
  s.buffer.reset();

  host::DisableInterrupts();
  const std::uint8_t mask = host::PortIn(host::pic::kMaskPort);
  if (s.savedPicBit) host::PortOut(host::pic::kMaskPort, mask | PicBit(s));
  host::PortOut(s.ierPort, s.savedIer);
  host::PortOut(s.mcrPort, s.savedMcr);
  host::PortOut(s.lcrPort, s.savedLcr);
  host::EnableInterrupts();

  host::SetVector(s.vector, s.savedVector);
}

void SerialDriver::SerialCloseAll() {
  for (int n = 1; n <= kSlots; ++n) {
    SerialSelectPort(n);
    SerialClose();
  }
}

void SerialDriver::SerialSelectPort(int slotNumber) {
  if (slotNumber < 1 || slotNumber > kSlots) {
    error_ = kBadArgument;
    return;
  }
  selected_ = slotNumber;
}

}  // namespace serial
