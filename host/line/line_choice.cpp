// host/line/line_choice.cpp: what every system shares of the line's choice:
// its text for people and the order in which the choices count.
//
// The order (`LineForPort`): the sysop's `JACKPOTR_COMn` or `JACKPOTR_CHANNEL`, read once with the
// other settings (host/settings.h) from its text (`LineOfSetting`); then the drop file's line; then
// stdio when standard input is a socket or a pseudo-terminal; else the port's device. Its text
// (`LineText`) gives a setting as the sysop wrote it.
#include "host/line/line_choice.h"

#include "host/settings.h"

namespace host {

std::string LineText(const LineChoice& line, LineDetail detail) {
  if (detail == LineDetail::Brief && line.kind == LineChoice::Kind::Socket) return "socket";
  if (detail == LineDetail::Brief && line.kind == LineChoice::Kind::Rlogin) return "rlogin";
  if (!line.written.empty()) return line.written;
  switch (line.kind) {
    case LineChoice::Kind::None: return "";
    case LineChoice::Kind::Stdio: return "stdio";
    case LineChoice::Kind::Socket: return "socket:" + std::to_string(line.handle);
    case LineChoice::Kind::SerialDevice: return line.path;
    case LineChoice::Kind::ComHandle: return "comhandle:" + std::to_string(line.handle);
    case LineChoice::Kind::Rlogin: return "rlogin:" + std::to_string(line.handle);
  }
  return "";
}

std::optional<SysopsLine> SysopsLineForPort(const LineSettings& settings, int port_number) {
  if (port_number >= 1 && port_number <= 4) {
    if (const auto& port = settings.comPorts[static_cast<std::size_t>(port_number - 1)]) return port;
  }
  return settings.channel;
}

LineChoice LineForPort(const LineSettings& settings, int port_number, const LineChoice& drop_file_line,
                       bool stdin_is_caller) {
  if (std::optional<SysopsLine> sysops = SysopsLineForPort(settings, port_number)) return sysops->line;
  if (drop_file_line.kind != LineChoice::Kind::None) return drop_file_line;
  return stdin_is_caller ? LineChoice::Stdio() : SerialDeviceOfPort(port_number);
}

}  // namespace host
