// door/serial_caller.cpp
#include "door/serial_caller.h"

#include <memory>
#include <optional>

#include "host/hardware/uart.h"
#include "host/line/channel.h"

PortAddress PortAddressFor(std::string_view portName, std::uint16_t com3Base, std::uint16_t com3Irq,
                           std::uint16_t com4Base, std::uint16_t com4Irq) {
  if (portName == "COM1") return {0x3F8, 4};
  if (portName == "COM2") return {0x2F8, 3};
  if (portName == "COM3") return {com3Base, com3Irq};
  if (portName == "COM4") return {com4Base, com4Irq};
  return {};
}

SerialCaller::~SerialCaller() {
  driver_.SerialCloseAll();
  if (installedBase_ != 0) host::RemoveUart(installedBase_);
}

void SerialCaller::Open(const host::LineSettings& settings, const std::string& portName,
                        std::uint16_t com3Base, std::uint16_t com3Irq, std::uint16_t com4Base,
                        std::uint16_t com4Irq, const host::LineChoice& dropFileLine,
                        std::optional<host::Charset> charset) {
  const PortAddress port = PortAddressFor(portName, com3Base, com3Irq, com4Base, com4Irq);
  host::LineChoice line;
  if (port.base != 0 && installedBase_ == 0) {
    const int number = portName.back() - '0';  // COM1 to COM4 here
    // Standard input is asked about only when the drop file names no line.
    const bool drop_file_names_none = dropFileLine.kind == host::LineChoice::Kind::None;
    line = host::LineForPort(settings, number, dropFileLine,
                             drop_file_names_none && host::StandardInputIsSocketOrPty());
  }
  OpenLine(portName, port, line, [&](bool has_modem) {
    return host::LineStyleFromSettings(settings, has_modem, notes_, charset);
  });
}

void SerialCaller::OpenOn(const std::string& portName, PortAddress port, const host::LineChoice& line,
                          const host::LineStyle& style) {
  OpenLine(portName, port, line, [&](bool) { return style; });
}

void SerialCaller::OpenLine(const std::string& portName, PortAddress port, const host::LineChoice& line,
                            const std::function<host::LineStyle(bool hasModem)>& style) {
  ownError_ = 0;
  problem_.clear();
  notes_.clear();
  if (port.base != 0 && installedBase_ == 0) {
    lineUsed_ = line;
    auto channel = host::OpenChannel(lineUsed_, problem_);
    if (!channel) {
      ownError_ = serial::kBadArgument;
      problem_ = portName + " (line '" + host::LineText(lineUsed_) + "'): " + problem_;
      return;
    }
    channel->SetStyle(style(channel->HasModem()));
    line_ = channel.get();
    host::InstallUart(port.base, port.irq, std::move(channel));
    installedBase_ = port.base;
  }
  driver_.SerialOpen(port.base, port.irq);
  if (driver_.SerialError() == 0) return;
  if (port.base == 0) {
    problem_ = portName + ": no UART address for this port";
  } else {
    problem_ = portName + ": the driver refused base " + std::to_string(port.base) + ", IRQ " +
               std::to_string(port.irq) + " (error " + std::to_string(driver_.SerialError()) + ")";
  }
}

host::Charset SerialCaller::SettleCharset(bool callerHasAnsi) {
  return line_ == nullptr ? host::Charset::Cp437 : line_->SettleCharset(callerHasAnsi);
}

void SerialCaller::SetFlowControl(std::string_view mode) {
  ownError_ = 0;
  driver_.SerialSetFlowControl(mode);
}

void SerialCaller::Write(std::string_view bytes) {
  ownError_ = 0;
  driver_.SerialWrite(bytes);
}

void SerialCaller::WriteLast(std::string_view bytes) {
  ownError_ = 0;
  // Past the driver, straight onto the line: after a hang-up signal the
  // driver's line swallows what is sent.
  if (line_ != nullptr) line_->SendLast(bytes);
}

bool SerialCaller::InputEmpty() {
  ownError_ = 0;
  return driver_.SerialInputEmpty() != serial::kFalse;
}

std::string SerialCaller::Read(int count) {
  ownError_ = 0;
  return driver_.SerialRead(count);
}

bool SerialCaller::CarrierDetect() {
  ownError_ = 0;
  return driver_.CarrierDetect() != serial::kFalse;
}

bool SerialCaller::SendTimedOut() { return line_ != nullptr && line_->SendTimedOut(); }

bool SerialCaller::ReachedCaller() const { return line_ == nullptr || line_->reachedCaller(); }

bool SerialCaller::HasModem() const { return line_ != nullptr && line_->HasModem(); }

void SerialCaller::Close() {
  ownError_ = 0;
  driver_.SerialClose();
  // The last words (goodbye, the reason) leave before the BBS takes over.
  if (line_ != nullptr) line_->Flush();
}
