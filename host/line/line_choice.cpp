// host/line/line_choice.cpp: what every system shares of the line's choice:
// its text for people and the order in which the choices count.
//
// The order (`LineForPort`): the sysop's `JACKPOTR_COMn` or `JACKPOTR_CHANNEL`, read from its text
// in one place (`LineOfSetting`); then the drop file's line; then stdio when standard input is a
// socket or a pseudo-terminal; else the port's device. Its text (`LineText`) gives a setting as the
// sysop wrote it.
#include "host/line/line_choice.h"

#include <cstdlib>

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

std::optional<SysopsLine> SysopsLineForPort(int port_number) {
  for (std::string variable : {"JACKPOTR_COM" + std::to_string(port_number), std::string("JACKPOTR_CHANNEL")}) {
    const char* text = std::getenv(variable.c_str());
    if (text != nullptr && *text != '\0') return SysopsLine{LineOfSetting(text), std::move(variable)};
  }
  return std::nullopt;
}

LineChoice LineForPort(int port_number, const LineChoice& drop_file_line, bool stdin_is_caller) {
  if (std::optional<SysopsLine> sysops = SysopsLineForPort(port_number)) return sysops->line;
  if (drop_file_line.kind != LineChoice::Kind::None) return drop_file_line;
  return stdin_is_caller ? LineChoice::Stdio() : SerialDeviceOfPort(port_number);
}

}  // namespace host
