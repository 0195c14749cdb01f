// door/serial_caller.h: the caller's line of a remote visit: the serial
// driver on the UART of the drop file's port, whose far end is the line the
// BBS gave us (a socket, standard input/output or a serial device).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/port.h"
#include "host/line/channel.h"
#include "host/line/charset.h"
#include "host/line/line_choice.h"
#include "host/settings.h"
#include "serial/serial.h"

// UART base address and IRQ of a port name: COM1 3F8/4, COM2 2F8/3, COM3 and
// COM4 as configured, anything else 0/0 (which the open refuses).
struct PortAddress {
  std::uint16_t base = 0;
  int irq = 0;
};
PortAddress PortAddressFor(std::string_view portName, std::uint16_t com3Base, std::uint16_t com3Irq,
                           std::uint16_t com4Base, std::uint16_t com4Irq);

class SerialCaller final : public CallerPort {
 public:
  SerialCaller() = default;
  ~SerialCaller() override;  // closes the port, then hands the line back as it was

  // Puts the UART of portName on its line and opens it (SerialOpen); error()
  // tells how that went. The line is the sysop's (settings: JACKPOTR_COMn,
  // JACKPOTR_CHANNEL), else the one the drop file names (a DOOR32.SYS's
  // stdio or socket, a BBSDEV.DRP's line), else stdio when standard input is
  // a socket or a pseudo-terminal, else /dev/ttyS(n-1) (host::LineForPort).
  // It is chosen once, here, and kept. A line that cannot be had fails the
  // open with code 5, as a missing port would.
  // After any failed open problem() says why: the port, the line and the
  // system's reason. The line's charset and pace follow the settings
  // (JACKPOTR_CHARSET, JACKPOTR_PACE); a charset the drop file states
  // stands where the line's default would.
  void Open(const host::LineSettings& settings, const std::string& portName, std::uint16_t com3Base,
            std::uint16_t com3Irq, std::uint16_t com4Base, std::uint16_t com4Irq,
            const host::LineChoice& dropFileLine = {}, std::optional<host::Charset> charset = std::nullopt);
  // The same on a line chosen beforehand and in the style given (a served
  // caller's socket and the board's settings): no setting of the sysop's
  // changes either.
  void OpenOn(const std::string& portName, PortAddress port, const host::LineChoice& line,
              const host::LineStyle& style);
  void SetFlowControl(std::string_view mode);  // SerialSetFlowControl
  // Settles the caller's charset (the line may ask an ANSI caller's
  // terminal): UTF-8 or CP437.
  host::Charset SettleCharset(bool callerHasAnsi);
  const std::string& problem() const { return problem_; }
  // The line the visit uses.
  const host::LineChoice& lineUsed() const { return lineUsed_; }
  // What the sysop should hear of the line's settings (one line each).
  const std::vector<std::string>& notes() const { return notes_; }
  serial::SerialDriver& driver() { return driver_; }

  void Write(std::string_view bytes) override;
  void WriteLast(std::string_view bytes) override;
  bool InputEmpty() override;
  std::string Read(int count) override;
  bool CarrierDetect() override;
  void Close() override;
  int error() const override { return ownError_ != 0 ? ownError_ : driver_.SerialError(); }
  bool SendTimedOut() override;
  bool ReachedCaller() const override;
  bool HasModem() const override;

 private:
  // The open, the line's style made once the line is open.
  void OpenLine(const std::string& portName, PortAddress port, const host::LineChoice& line,
                const std::function<host::LineStyle(bool hasModem)>& style);

  serial::SerialDriver driver_;
  std::uint16_t installedBase_ = 0;  // the UART we put in, 0 for none
  int ownError_ = 0;
  std::string problem_;
  std::vector<std::string> notes_;
  host::LineChoice lineUsed_;
  // The line behind our UART, which holds it until the destructor removes it.
  host::Channel* line_ = nullptr;
};
