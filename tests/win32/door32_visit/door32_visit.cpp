// door32-visit: starts jackpotr.exe exactly as a Windows BBS package starts a
// native DOOR32.SYS door on a telnet caller, and plays a visit through it as
// that caller.
//
// The BBS's part: a listening socket made with WSASocket, the caller's
// connection taken with accept(), its handle made inheritable with
// SetHandleInformation(HANDLE_FLAG_INHERIT), its number written on line 2 of
// a DOOR32.SYS (line 1: 2, telnet), and the door started with CreateProcess
// and bInheritHandles TRUE, in a node folder of its own: directly, and with
// --bat through the door's start file under cmd.exe. The caller's part: the
// other end of the connection, which reads the screens and types the keys of
// a short visit. Afterwards the score file holds the visit and the socket is
// still the BBS's: what it sends reaches the caller.
//
//   door32-visit.exe [--bat JACKPOTR.BAT] JACKPOTR.EXE
//
// in a folder whose path holds no blank, where it makes its node folders
// (and removes them again).
//
// It needs nothing but Windows and the door, and runs unchanged on a real
// Windows machine (tools/test-windows.sh says how). Under wine it goes as far
// as wine allows: wine hands no usable socket to a child process, so there the
// door refuses the handle as no socket, naming it in its error log; that
// refusal, of exactly the handle written on line 2, is wine's limit and ends
// the run with success, saying so. Exit status: 0 for a visit played (or
// wine's limit reached), 1 for anything else, with what went wrong.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGiveUpMs = 60000;  // a guard for a loaded machine, never a measure

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "door32-visit: %s\n", what.c_str());
  std::exit(1);
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// A path wine was given as the Linux machine names it: its root is drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/' && UnderWine()) path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The line of text that holds what (without its line end).
std::string LineHolding(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  const std::size_t start = text.rfind('\n', at);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, text.find_first_of("\r\n", at) - from);
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  if (!file) Fail("cannot write " + path);
}

// The game's configuration record, 168 bytes: version 25, the BBS name, no
// bulletins, COM3 and COM4 as the setup utility leaves them.
std::string ConfigRecord(const std::string& bbs) {
  std::string record;
  record += std::string("\x19\x00", 2);
  record += std::string(30, '\0');
  record += (bbs + std::string(40, ' ')).substr(0, 40);
  record += std::string(80, ' ');
  record += std::string(8, '\0');
  for (const std::uint16_t value : {0x3E8, 4, 0x2E8, 3}) {
    record += static_cast<char>(value & 0xFF);
    record += static_cast<char>(value >> 8);
  }
  return record;
}

// A node folder as the BBS keeps it: the door's files beside the program, and
// the caller's DOOR32.SYS.
struct Node {
  std::string dir;
  explicit Node(const std::string& name) {
    // In the current folder, as a BBS keeps its nodes beside it: its path
    // must hold no blank, as a door's command line is split at blanks.
    char here[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, here);
    dir = std::string(here) + "\\door32-visit." + std::to_string(GetCurrentProcessId()) + "." + name;
    if (dir.find(' ') != std::string::npos) Fail("run it in a folder whose path holds no blank, not in " + dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    WriteWhole(dir + "\\JACKPOTR.CFG", ConfigRecord("Door32 Visit BBS"));
    WriteWhole(dir + "\\JACKPOTR.SCO", "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
  }
  ~Node() {
    WIN32_FIND_DATAA entry;
    const HANDLE found = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (found != INVALID_HANDLE_VALUE) {
      do DeleteFileA(file(entry.cFileName).c_str());
      while (FindNextFileA(found, &entry));
      FindClose(found);
    }
    RemoveDirectoryA(dir.c_str());
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  std::string file(const std::string& name) const { return dir + "\\" + name; }
};

// The caller's end of the connection: reads what the door sends, answers the
// terminal's questions as a CP437 terminal would, and types keys.
class Caller {
 public:
  Caller(SOCKET s, HANDLE door) : socket_(s), door_(door) {}
  // Waits until text has come after what earlier calls consumed; false when
  // it did not come, or the door ended without sending it (the BBS holds the
  // socket still, so no end of the line shows that).
  bool Expect(const std::string& text) {
    const ULONGLONG give_up = GetTickCount64() + kGiveUpMs;
    for (;;) {
      const auto at = received_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      const bool door_ended = WaitForSingleObject(door_, 0) == WAIT_OBJECT_0;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_, &readable);
      timeval quarter{0, 250000};
      const int ready = select(0, &readable, nullptr, nullptr, &quarter);
      if (ready > 0) {
        if (!Receive()) return false;
        continue;
      }
      if (ready < 0 || door_ended || GetTickCount64() >= give_up) return false;
    }
  }
  void Type(const std::string& keys) { send(socket_, keys.data(), static_cast<int>(keys.size()), 0); }
  const std::string& received() const { return received_; }
  bool Receive() {
    char buffer[4096];
    const int n = recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(n));
    // Where is the cursor? Two columns on after a two-byte character: CP437.
    for (std::size_t at; (at = received_.find("\x1b[6n", answered_)) != std::string::npos;) {
      answered_ = at + 4;
      Type("\x1b[1;3R");
    }
    return true;
  }

 private:
  SOCKET socket_;
  HANDLE door_;
  std::string received_;
  std::size_t consumed_ = 0;
  std::size_t answered_ = 0;
};

struct Connection {
  SOCKET caller = INVALID_SOCKET;
  SOCKET door = INVALID_SOCKET;  // the BBS's handle of the caller's connection
};

// A telnet caller connecting to the BBS, on the loopback.
Connection Connect() {
  const SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (listener == INVALID_SOCKET) Fail("WSASocket: " + std::to_string(WSAGetLastError()));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    Fail("cannot listen on the loopback: " + std::to_string(WSAGetLastError()));
  Connection c;
  c.caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connect(c.caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Fail("the caller cannot connect: " + std::to_string(WSAGetLastError()));
  c.door = accept(listener, nullptr, nullptr);
  if (c.door == INVALID_SOCKET) Fail("accept: " + std::to_string(WSAGetLastError()));
  closesocket(listener);
  DWORD patience = kGiveUpMs;  // a read that would hang fails instead
  setsockopt(c.caller, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
  // What the packages do before they start a door: the child may have it.
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(c.door), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    Fail("SetHandleInformation: " + std::to_string(GetLastError()));
  return c;
}

// DOOR32.SYS as the packages write it: comm type 2 (telnet), the handle, the
// speed, the BBS, the user's number, real name and alias, security level,
// minutes left, emulation (1: ANSI) and the node.
std::string Door32(SOCKET handle) {
  return "2\r\n" + std::to_string(static_cast<std::uintptr_t>(handle)) +
         "\r\n115200\r\nDoor32 Visit BBS\r\n1\r\nTest Caller\r\nTester\r\n100\r\n30\r\n1\r\n1\r\n";
}

// Starts the command in the node folder with the BBS's inheritable handles,
// standard handles NUL as a BBS that runs as a service gives them.
HANDLE Start(const std::string& program, const std::string& command_line, const Node& node) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null_in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
  HANDLE null_out = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                nullptr);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = null_in;
  start.hStdOutput = null_out;
  start.hStdError = null_out;
  std::string command = command_line;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, node.dir.c_str(), &start,
                      &info))
    Fail("CreateProcess " + program + ": " + std::to_string(GetLastError()));
  CloseHandle(info.hThread);
  CloseHandle(null_in);
  CloseHandle(null_out);
  return info.hProcess;
}

DWORD WaitForExit(HANDLE process) {
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process, kGiveUpMs) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    Fail("the door did not end within a minute");
  }
  GetExitCodeProcess(process, &code);
  return code;
}

// One visit: the BBS's start, the caller's keys, and what must hold after.
// False when wine's limit ended it (said why).
bool Visit(const std::string& how, const Node& node, const std::string& program, const std::string& command_line) {
  const Connection line = Connect();
  WriteWhole(node.file("DOOR32.SYS"), Door32(line.door));
  const std::string handle = std::to_string(static_cast<std::uintptr_t>(line.door));
  const HANDLE door = Start(program, command_line, node);
  Caller caller(line.caller, door);
  const bool greeted = caller.Expect("] to continue...");
  if (!greeted) {
    const DWORD code = WaitForExit(door);
    const std::string log = ReadWhole(node.file("JackPotr.ERR"));
    const std::string refusal = "(line 'socket:" + handle + "'): handle " + handle + " is not a socket";
    if (UnderWine() && log.find(refusal) != std::string::npos) {
      std::printf("door32-visit: %s: jackpotr.exe started with the socket's handle %s on DOOR32.SYS line 2 and "
                  "took it for the caller's telnet line; wine hands no usable socket to a child, so the door "
                  "refused it there and ended with %lu (its log: %s). A real Windows machine plays the visit.\n",
                  how.c_str(), handle.c_str(), code, LineHolding(log, refusal).c_str());
      closesocket(line.caller);
      closesocket(line.door);
      CloseHandle(door);
      return false;
    }
    Fail(how + ": the door showed nothing (exit code " + std::to_string(code) + "); it received: '" +
         caller.received() + "'; its error log: '" + log + "'");
  }
  const struct {
    const char* wait;
    const char* keys;
  } steps[] = {
      {nullptr, "\r"},                          // past the opening screen
      {"Command ", "p\r"},                      // play
      {"] to continue...", "\r"},               // the stake
      {"Place Your Bet ", "0\r"},               // no bet: the round ends
      {"] to continue...", "\r"},
      {"Game Scoreboard", "n\r"},               // no scoreboard
  };
  for (const auto& step : steps) {
    if (step.wait != nullptr && !caller.Expect(step.wait))
      Fail(how + ": no '" + step.wait + "'; the caller received: '" + caller.received() + "'");
    caller.Type(step.keys);
  }
  if (!caller.Expect("Closing Door and Returning to "))
    Fail(how + ": no goodbye; the caller received: '" + caller.received() + "'");
  const DWORD code = WaitForExit(door);
  if (code != 0) Fail(how + ": the door ended with " + std::to_string(code));
  const std::string scores = ReadWhole(node.file("JACKPOTR.SCO"));
  if (scores.find("\"Tester\",") == std::string::npos) Fail(how + ": the score file lacks the visit: " + scores);
  // The handle is the BBS's again: what the BBS sends still reaches the caller.
  const std::string back = "Back at the BBS.\r\n";
  if (send(line.door, back.data(), static_cast<int>(back.size()), 0) != static_cast<int>(back.size()))
    Fail(how + ": the BBS's socket no longer sends after the door: " + std::to_string(WSAGetLastError()));
  if (!caller.Expect(back)) Fail(how + ": the caller did not get the BBS's line after the door");
  std::printf("door32-visit: %s: a whole visit through the inherited socket %s, saved, and the socket is the "
              "BBS's again\n",
              how.c_str(), handle.c_str());
  closesocket(line.caller);
  closesocket(line.door);
  CloseHandle(door);
  return true;
}

std::string CopyInto(const Node& node, const std::string& from) {
  const std::string name = from.substr(from.find_last_of("\\/") + 1);
  if (!CopyFileA(from.c_str(), node.file(name).c_str(), FALSE))
    Fail("cannot copy " + from + " into " + node.dir + ": " + std::to_string(GetLastError()));
  return node.file(name);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program, bat;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--bat" && i + 1 < argc)
      bat = WindowsPath(argv[++i]);
    else if (program.empty() && word.rfind("--", 0) != 0)
      program = WindowsPath(word);
    else
      Fail("usage: door32-visit.exe [--bat JACKPOTR.BAT] JACKPOTR.EXE");
  }
  if (program.empty()) Fail("usage: door32-visit.exe [--bat JACKPOTR.BAT] JACKPOTR.EXE");
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) Fail("WSAStartup failed");
  SetEnvironmentVariableA("JACKPOTR_CLOCK", "2026-12-15 10:00:00");  // a fixed day: once a day holds
  for (const char* name : {"JACKPOTR_CHANNEL", "JACKPOTR_COM1", "JACKPOTR_CONSOLE", "JACKPOTR_CHARSET"})
    SetEnvironmentVariableA(name, nullptr);
  SetEnvironmentVariableA("JACKPOTR_PACE", "off");

  bool played = true;
  {
    // As Synchronet starts it: the program itself, in the door's folder.
    const Node node("direct");
    const std::string door = CopyInto(node, program);
    played = Visit("started directly", node, door, "\"" + door + "\" JACKPOTR.CFG " + node.file("DOOR32.SYS")) &&
             played;
  }
  if (!bat.empty()) {
    // As Mystic and WWIV start it: the start file, under cmd.exe, which hands
    // the handle on to the game.
    const Node node("bat");
    CopyInto(node, program);
    const std::string script = CopyInto(node, bat);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string cmd = std::string(system) + "\\cmd.exe";
    played = Visit("through jackpotr.bat", node, cmd, "cmd.exe /c \"\"" + script + "\" " + node.file("DOOR32.SYS") +
                                                          "\"") &&
             played;
  }
  WSACleanup();
  if (!played) std::printf("door32-visit: wine's limit reached; the visit itself is proven only on Windows\n");
  return 0;
}
