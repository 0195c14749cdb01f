// host/win32/channel_choice.cpp: the choice of line on Windows: "stdio", an
// inherited socket ("socket:N", N the handle's value as DOOR32.SYS gives it),
// an inherited COM port ("comhandle:N") or a COM port by name.
#include <winsock2.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/line/channel.h"
#include "host/system.h"
#include "host/win32/handles.h"

namespace host {

// The BBS tells what the handle is: a telnet socket or a COM port, each
// checked when the line is opened, so that a handle that is neither ends the
// visit with its number named rather than leaving the caller unanswered.
std::string LineOfDoor32Handle(double comm_type, double handle) {
  if (handle > 0 && (comm_type == 1 || comm_type == 2)) {
    char text[64];
    std::snprintf(text, sizeof text, handle == std::trunc(handle) && handle < 1e16 ? "%.0f" : "%g", handle);
    return (comm_type == 2 ? "socket:" : "comhandle:") + std::string(text);
  }
  if (handle >= 3 && handle <= std::numeric_limits<int>::max() && handle == std::trunc(handle) &&
      IsOpenSocket(static_cast<int>(handle)))
    return "socket:" + std::to_string(static_cast<int>(handle));
  return "stdio";
}

BbsDevLineChoice LineOfBbsDevComm(const std::string& comm_type, const std::string& number) {
  BbsDevLineChoice choice;
  if (comm_type == "stdio") {
    choice.line = "stdio";
  } else if (comm_type == "socket" || comm_type == "winserial") {
    // Handles are 32-bit values, in a 64-bit process too.
    if (number.empty() || number.size() > 10 || std::stoll(number) > 0xFFFFFFFFLL) {
      choice.problem = "handle " + number + " is out of range";
      choice.numberWrong = true;
    } else {
      choice.line = (comm_type == "socket" ? "socket:" : "comhandle:") + number;
    }
  } else if (comm_type == "serial") {
    choice.problem = "serial is a POSIX descriptor; on Windows a COM port is handed over as winserial, a handle";
  } else {
    choice.problem = comm_type + " is not a line this system can take (stdio, socket or winserial)";
  }
  return choice;
}

std::string SerialDeviceOfPort(int port_number) { return "COM" + std::to_string(port_number); }

// A socket or a pipe: what a BBS that runs its doors on standard input and
// output hands over. A console is the sysop's, a file is no caller.
bool StandardInputIsSocketOrPty() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return false;
  return GetFileType(in) == FILE_TYPE_PIPE;  // sockets are pipes to GetFileType
}

std::unique_ptr<Channel> OpenChannel(const std::string& choice, std::string& problem) {
  if (choice == "stdio")
    return MakeStdioChannel(reinterpret_cast<WaitHandle>(GetStdHandle(STD_INPUT_HANDLE)),
                            reinterpret_cast<WaitHandle>(GetStdHandle(STD_OUTPUT_HANDLE)));
  const bool socket = choice.rfind("socket:", 0) == 0;
  if (socket || choice.rfind("comhandle:", 0) == 0) {
    const std::string number = choice.substr(choice.find(':') + 1);
    char* end = nullptr;
    const long long handle = std::strtoll(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || handle < 0 || handle > 0xFFFFFFFFLL) {
      problem = "'" + choice + "' names no handle";
      return nullptr;
    }
    if (socket) return MakeTelnetChannel(static_cast<WaitHandle>(handle), problem);
    return win32::MakeInheritedSerialChannel(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle)), problem);
  }
  if (choice.empty()) {
    problem = "no line named";
    return nullptr;
  }
  return MakeSerialDeviceChannel(choice, problem);
}

}  // namespace host
