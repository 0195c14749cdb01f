// host/win32/channel_choice.cpp: the choice of line on Windows: "stdio", an
// inherited socket ("socket:N", N the handle's value as DOOR32.SYS gives it)
// or a COM port by name.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

#include "host/channel.h"
#include "host/win32/handles.h"

namespace host {

std::string ChannelNameForPort(int port_number, const std::string& drop_file_line, bool stdin_is_caller) {
  const std::string own = "JACKPOTR_COM" + std::to_string(port_number);
  if (const char* text = std::getenv(own.c_str()); text != nullptr && *text != '\0') return text;
  if (const char* all = std::getenv("JACKPOTR_CHANNEL"); all != nullptr && *all != '\0') return all;
  if (!drop_file_line.empty()) return drop_file_line;
  return stdin_is_caller ? "stdio" : SerialDeviceOfPort(port_number);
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
  if (choice.rfind("socket:", 0) == 0) {
    const std::string number = choice.substr(7);
    char* end = nullptr;
    const long long handle = std::strtoll(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || handle < 0 || handle > 0xFFFFFFFFLL) {
      problem = "'" + choice + "' names no handle";
      return nullptr;
    }
    return MakeTelnetChannel(static_cast<WaitHandle>(handle), problem);
  }
  if (choice.empty()) {
    problem = "no line named";
    return nullptr;
  }
  return MakeSerialDeviceChannel(choice, problem);
}

}  // namespace host
