// host/hardware/uart.h: the serial hardware of the PC as a driver sees it: I/O ports,
// 8250 UARTs behind their base addresses, the 8259 interrupt controller
// (mask register at port 0x21, end-of-interrupt at port 0x20), the interrupt
// vector table and the CPU's interrupt flag.
//
// Nothing here runs by itself. Bytes that reach a UART's far end (its
// Channel) come in at the program's poll points: ServiceInterrupts, Halt and
// EnableInterrupts. There the receive FIFO fills, the UART's interrupt line
// rises, and when the IRQ is enabled in the UART, unmasked in the controller
// and interrupts are on, the handler on the vector runs as a real interrupt
// would, with interrupts off until it returns.
//
// On Linux:
//
// 8250 registers behind a base address, the 8259's mask and EOI, interrupt vectors; received bytes
// raise the interrupt at the program's poll points, so the driver's ring and flow control run for
// real.
#pragma once
#include <cstdint>
#include <memory>

namespace host {

class Channel;

// A vector's contents: the routine and the data it serves (a far address
// and its data segment, on the real machine).
struct InterruptHandler {
  void (*routine)(void* data) = nullptr;
  void* data = nullptr;
  bool operator==(const InterruptHandler&) const = default;
};

// IN and OUT. Ports nobody answers read 0xFF; writes to them are lost.
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

InterruptHandler GetVector(int number);
void SetVector(int number, InterruptHandler handler);

// CLI and STI. STI is a poll point: what became due meanwhile runs then.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// A poll point: every UART takes what its far end has received and raises
// its interrupt as the hardware would.
void ServiceInterrupts();
// HLT: sleeps until a far end has input for its UART or the next clock tick
// (the timer interrupt), then services the UARTs. Under the virtual clock
// the clock moves to that tick instead.
void Halt();

// Puts a UART at base_address wired to interrupt line irq, with channel as
// the far end of its line; one already there is removed first. Its registers
// start as the BBS would leave them: interrupts off, 8 data bits, DTR and
// RTS on.
void InstallUart(std::uint16_t base_address, int irq, std::unique_ptr<Channel> channel);
// Removes the UART (its channel flushes and restores its line); false when
// there is none.
bool RemoveUart(std::uint16_t base_address);
// The far end of the UART at base_address; nullptr when there is none.
Channel* UartChannel(std::uint16_t base_address);

// The machine as at power-on: no UARTs, empty vectors, IRQs 3, 4, 5 and 7
// masked, nothing in service, interrupts on.
void ResetPorts();

// Register offsets and bits of the 8250 that the driver and the model share.
namespace uart {
constexpr int kData = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScratch = 7;
constexpr std::uint8_t kIerReceive = 0x01;
constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
constexpr std::uint8_t kLsrDataReady = 0x01, kLsrThre = 0x20, kLsrTemt = 0x40;
constexpr std::uint8_t kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRing = 0x40, kMsrCarrier = 0x80;
constexpr int kFifoBytes = 16;
}  // namespace uart

namespace pic {
constexpr std::uint16_t kCommandPort = 0x20, kMaskPort = 0x21;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint8_t kMaskAtPowerOn = 0xB8;
}  // namespace pic

}  // namespace host
