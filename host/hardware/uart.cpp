// host/hardware/uart.cpp: the 8250 register model, the 8259's mask and in-service
// bits, the vector table and the interrupt flag.
#include "host/hardware/uart.h"


#include <array>
#include <vector>

#include "host/line/channel.h"
#include "host/clock.h"
#include "host/wait.h"

namespace host {
namespace {

using namespace uart;

// The receive FIFO: up to kFifoBytes bytes, the oldest first, in the UART
// itself (a general queue would keep them on the heap, apart from it).
class Fifo {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void push_back(std::uint8_t byte) {
    bytes_[(first_ + count_) % bytes_.size()] = byte;
    ++count_;
  }
  std::uint8_t pop_front() {
    const std::uint8_t byte = bytes_[first_];
    first_ = (first_ + 1) % bytes_.size();
    --count_;
    return byte;
  }

 private:
  std::array<std::uint8_t, kFifoBytes> bytes_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

struct Uart {
  std::uint16_t base = 0;
  int irq = 0;
  std::unique_ptr<Channel> line;
  std::uint8_t ier = 0, lcr = 0x03, mcr = kMcrDtr | kMcrRts, scratch = 0, rbr = 0;
  std::uint8_t msr_seen = 0;  // status half of the last MSR read, for the delta bits
  Fifo fifo;
  bool irq_level = false;
  // The register of the previous access when that was a status read that
  // found the line not ready; a second such read in a row is a busy wait.
  int not_ready_read = -1;
};

struct Bus {
  Bus() { RemoveWakeSource(nullptr); }  // the wake list must outlive our channels
  std::vector<std::unique_ptr<Uart>> uarts;
  std::uint8_t mask = pic::kMaskAtPowerOn;
  std::uint8_t requested = 0;   // IRR
  std::uint8_t in_service = 0;  // ISR
  bool interrupts_on = true;
  int handler_depth = 0;
  // Last: 4 KB that an interrupt reads one entry of, kept from coming
  // between the fields above, which every register access reads together.
  std::array<InterruptHandler, 256> vectors{};
};

// At namespace scope rather than in bus(): every register access of the
// driver, several for each byte it sends, asks for it, and a function's
// static would be checked for its construction each time.
Bus the_bus;

Bus& bus() { return the_bus; }

Uart* UartAt(std::uint16_t port) {
  for (auto& u : bus().uarts)
    if (port >= u->base && port < u->base + 8) return u.get();
  return nullptr;
}

// The UART's interrupt output: receive interrupt enabled, data waiting, and
// OUT2 on (the PC's gate between the UART and the interrupt controller).
// The 8259 is edge-triggered: a rise latches the request.
void UpdateIrqLine(Uart& u) {
  const bool level = (u.ier & kIerReceive) && !u.fifo.empty() && (u.mcr & kMcrOut2);
  if (level && !u.irq_level && u.irq >= 0 && u.irq < 8)
    bus().requested |= static_cast<std::uint8_t>(1u << u.irq);
  u.irq_level = level;
}

// Runs the handlers of requests that are unmasked and not blocked by one in
// service of the same or a higher priority, while interrupts are on.
void Dispatch() {
  auto& m = bus();
  // Asked for at every register access and every wait: most often nothing is.
  if ((m.requested & ~m.mask) == 0) return;
  while (m.interrupts_on) {
    int chosen = -1;
    for (int n = 0; n < 8; ++n) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << n);
      if (m.in_service & bit) break;  // this level and lower ones wait for its EOI
      if ((m.requested & bit) && !(m.mask & bit)) {
        chosen = n;
        break;
      }
    }
    if (chosen < 0) return;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << chosen);
    m.requested &= static_cast<std::uint8_t>(~bit);
    m.in_service |= bit;
    const InterruptHandler handler = m.vectors[static_cast<std::size_t>(chosen + 8)];
    if (handler.routine == nullptr) {  // the BIOS's default handler just acknowledges
      m.in_service &= static_cast<std::uint8_t>(~bit);
      continue;
    }
    m.interrupts_on = false;
    ++m.handler_depth;
    handler.routine(handler.data);
    --m.handler_depth;
    m.interrupts_on = true;  // IRET restores the flag
  }
}

// Moves what the far end received into the FIFO while RTS lets it come.
bool FillFifo(Uart& u) {
  bool moved = false;
  std::uint8_t byte;
  while (u.fifo.size() < kFifoBytes && (u.mcr & kMcrRts) && u.line->TakeByte(byte)) {
    u.fifo.push_back(byte);
    moved = true;
  }
  UpdateIrqLine(u);
  return moved;
}

std::uint8_t LineStatus(Uart& u) {
  std::uint8_t v = 0;
  if (!u.fifo.empty()) v |= kLsrDataReady;
  if (u.line->ReadyToSend()) v |= kLsrThre | kLsrTemt;
  return v;
}

std::uint8_t ModemStatus(Uart& u) {
  const ModemLines lines = u.line->Lines();
  std::uint8_t v = 0;
  if (lines.clearToSend) v |= kMsrCts;
  if (lines.dataSetReady) v |= kMsrDsr;
  if (lines.ring) v |= kMsrRing;
  if (lines.carrier) v |= kMsrCarrier;
  const std::uint8_t changed = static_cast<std::uint8_t>(v ^ u.msr_seen);
  if (changed & kMsrCts) v |= 0x01;
  if (changed & kMsrDsr) v |= 0x02;
  if ((u.msr_seen & kMsrRing) && !(v & kMsrRing)) v |= 0x04;
  if (changed & kMsrCarrier) v |= 0x08;
  u.msr_seen = v & 0xF0;
  return v;
}

// A status read that finds the line not ready right after another one did
// is a busy wait: sleep (at most to the next clock tick) before answering.
bool BusyWaiting(Uart& u, int reg, bool ready) {
  const bool busy = !ready && bus().handler_depth == 0 && u.not_ready_read == reg;
  u.not_ready_read = ready ? -1 : reg;
  return busy;
}

std::uint8_t ReadRegister(Uart& u, int reg) {
  switch (reg) {
    case kData: {
      if (!u.fifo.empty()) u.rbr = u.fifo.pop_front();
      u.not_ready_read = -1;
      UpdateIrqLine(u);
      return u.rbr;
    }
    case kIer:
      u.not_ready_read = -1;
      return u.ier;
    case kIir:
      u.not_ready_read = -1;
      return ((u.ier & kIerReceive) && !u.fifo.empty()) ? 0x04 : 0x01;
    case kLcr:
      u.not_ready_read = -1;
      return u.lcr;
    case kMcr:
      u.not_ready_read = -1;
      return u.mcr;
    case kLsr: {
      std::uint8_t v = LineStatus(u);
      if (BusyWaiting(u, kLsr, v & kLsrThre)) {
        u.line->WaitForRoom(TickDeadlineMs(1));
        v = LineStatus(u);
      }
      return v;
    }
    case kMsr: {
      std::uint8_t v = ModemStatus(u);
      if (BusyWaiting(u, kMsr, v & kMsrCts)) {
        Halt();
        v = static_cast<std::uint8_t>(ModemStatus(u) | (v & 0x0F));
        u.not_ready_read = (v & kMsrCts) ? -1 : kMsr;
      }
      return v;
    }
    default:
      u.not_ready_read = -1;
      return u.scratch;
  }
}

void WriteRegister(Uart& u, int reg, std::uint8_t value) {
  u.not_ready_read = -1;
  switch (reg) {
    case kData:
      u.line->SendByte(value);
      break;
    case kIer:
      u.ier = value & 0x0F;
      u.line->SetListening(u.ier & kIerReceive);
      break;
    case kLcr:
      u.lcr = value;
      break;
    case kMcr:
      u.mcr = value & 0x1F;
      u.line->SetControlLines(value & kMcrDtr, value & kMcrRts);
      break;
    case kScratch:
      u.scratch = value;
      break;
    default:
      break;  // FIFO control and the status registers' factory-test writes
  }
  UpdateIrqLine(u);
}

}  // namespace

std::uint8_t PortIn(std::uint16_t port) {
  auto& m = bus();
  if (port == pic::kMaskPort) return m.mask;
  if (port == pic::kCommandPort) return m.in_service;
  Uart* u = UartAt(port);
  return u != nullptr ? ReadRegister(*u, port - u->base) : 0xFF;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  auto& m = bus();
  if (port == pic::kMaskPort) {
    m.mask = value;
    return;
  }
  if (port == pic::kCommandPort) {
    if (value == pic::kEndOfInterrupt) {  // non-specific: the highest level in service
      for (int n = 0; n < 8; ++n)
        if (m.in_service & (1u << n)) {
          m.in_service &= static_cast<std::uint8_t>(~(1u << n));
          break;
        }
    } else if ((value & 0xF8) == 0x60) {  // specific EOI for one level
      m.in_service &= static_cast<std::uint8_t>(~(1u << (value & 7)));
    }
    return;
  }
  if (Uart* u = UartAt(port)) WriteRegister(*u, port - u->base, value);
}

InterruptHandler GetVector(int number) {
  return bus().vectors.at(static_cast<std::size_t>(number));
}

void SetVector(int number, InterruptHandler handler) {
  bus().vectors.at(static_cast<std::size_t>(number)) = handler;
}

void DisableInterrupts() { bus().interrupts_on = false; }

void EnableInterrupts() {
  bus().interrupts_on = true;
  if (bus().handler_depth == 0)
    ServiceInterrupts();
  else
    Dispatch();
}

bool InterruptsEnabled() { return bus().interrupts_on; }

void ServiceInterrupts() {
  auto& m = bus();
  for (auto& u : m.uarts) {
    u->not_ready_read = -1;
    u->line->Poll();
  }
  for (;;) {
    bool moved = false;
    for (auto& u : m.uarts) moved = FillFifo(*u) || moved;
    Dispatch();
    if (!moved) return;
  }
}

void Halt() {
  auto& m = bus();
  FlushAll();
  std::vector<WaitHandle> handles;
  for (auto& u : m.uarts) {
    if (!(u->mcr & kMcrRts) || u->fifo.size() >= kFifoBytes) continue;  // it could take nothing
    if (u->line->HasPending()) return ServiceInterrupts();
    if (u->line->Handle() != kNoHandle) handles.push_back(u->line->Handle());
  }
  const std::int64_t next_tick = TickDeadlineMs(1);
  if (clock::IsVirtual()) {
    if (handles.empty() || !WaitReadable(handles, 0)) clock::Advance(next_tick - NowMs());
  } else {
    const std::int64_t left = next_tick - NowMs();
    if (left > 0) WaitReadable(handles, static_cast<int>(left));
  }
  ServiceInterrupts();
}

void InstallUart(std::uint16_t base_address, int irq, std::unique_ptr<Channel> channel) {
  RemoveUart(base_address);
  auto u = std::make_unique<Uart>();
  u->base = base_address;
  u->irq = irq;
  u->line = std::move(channel);
  u->line->SetControlLines(true, true);
  u->line->SetListening(false);
  u->msr_seen = ModemStatus(*u) & 0xF0;
  bus().uarts.push_back(std::move(u));
}

bool RemoveUart(std::uint16_t base_address) {
  auto& list = bus().uarts;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->base == base_address) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

Channel* UartChannel(std::uint16_t base_address) {
  for (auto& u : bus().uarts)
    if (u->base == base_address) return u->line.get();
  return nullptr;
}

void ResetPorts() {
  auto& m = bus();
  m.uarts.clear();
  m.vectors.fill({});
  m.mask = pic::kMaskAtPowerOn;
  m.requested = m.in_service = 0;
  m.interrupts_on = true;
  m.handler_depth = 0;
}

}  // namespace host
