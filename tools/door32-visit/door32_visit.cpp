// door32-visit: proves on a Windows machine that jackpotr.exe plays a visit
// when a BBS package starts it as a native DOOR32.SYS door on a telnet
// caller, and says step by step what passed.
//
// The BBS's part: a listening socket made with WSASocket, the caller's
// connection taken with accept(), its handle made inheritable with
// SetHandleInformation(HANDLE_FLAG_INHERIT), its number written on line 2 of
// a DOOR32.SYS (line 1: 2, telnet), and the door started with CreateProcess
// and bInheritHandles TRUE, standard handles NUL as a BBS run as a service
// gives them, in a node folder of its own: directly, and with --bat through
// the door's start file under cmd.exe. The caller's part: the other end of
// the connection, which reads the screens and types the keys.
//
// Each way the door is started, two visits:
// - one played: the reels spin at the pace of a 9600 bps modem (the door's
//   default on a socket), the caller leaves, the visit is saved, and the
//   socket is the BBS's again: a blocking recv() takes what the caller
//   types next, and what the BBS sends reaches the caller;
// - one cut short: the caller hangs up while the reels spin (paced at 2400
//   bps so that the spin lasts), the door ends within a second, the visit
//   is saved once, and the BBS's socket shows the hang-up.
//
//   door32-visit.exe [--bat JACKPOTR.BAT] JACKPOTR.EXE
//
// run in a folder whose path holds no blank, where it makes its node folders
// (and removes them again). Each step prints PASS or FAIL (NOT RUN for the
// steps a failure leaves behind), or NOT PROVEN where wine stops it: wine hands no usable socket to a child process, so
// there the door refuses the handle as no socket, naming it in its error
// log; that refusal, of exactly the handle written on line 2, is checked,
// and every step after it is reported not proven under wine. Exit status: 0
// when every step passed, 1 when one failed, 2 when none failed but some
// could not be proven here (wine).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/version.h"

namespace {

constexpr DWORD kGiveUpMs = 60000;      // a guard for a loaded machine, never a measure
constexpr double kHangUpEndsMs = 1000;  // a caller who hangs up frees the node within a second
const std::string kEsc = "\x1b";
constexpr const char* kTypedAfter = "back at the BBS\r";  // what the caller types once the door has ended

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

double NowMs() {
  static const double per_ms = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / per_ms;
}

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
  if (at == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', at);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, text.find_first_of("\r\n", at) - from);
}

// What the caller received, short enough for a line of the report.
std::string Tail(const std::string& text) {
  std::string tail = text.size() > 160 ? text.substr(text.size() - 160) : text;
  for (char& c : tail)
    if (static_cast<unsigned char>(c) < 32) c = '.';
  return "'" + tail + "'";
}

[[noreturn]] void Quit(const std::string& why) {
  std::fprintf(stderr, "door32-visit: %s\n", why.c_str());
  std::exit(1);
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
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

// The report: one line a step, and the exit status they make.
class Report {
 public:
  enum class Result { Pass, Fail, NotProven, NotRun };
  void Step(const std::string& how, Result result, const std::string& what, const std::string& detail = "") {
    static const char* const kWords[] = {"PASS      ", "FAIL      ", "NOT PROVEN", "NOT RUN   "};
    std::printf("%s  %s: %s%s%s\n", kWords[static_cast<int>(result)], how.c_str(), what.c_str(),
                detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
    ++counts_[static_cast<int>(result)];
  }
  bool Check(const std::string& how, bool held, const std::string& what, const std::string& detail) {
    Step(how, held ? Result::Pass : Result::Fail, what, held ? "" : detail);
    return held;
  }
  // The steps that cannot run after one that failed, or after wine's limit.
  void Skipped(const std::string& how, const std::vector<std::string>& steps, bool wine) {
    for (const auto& what : steps)
      Step(how, wine ? Result::NotProven : Result::NotRun, what,
           wine ? "not proven under wine (the door cannot take the socket there)" : "not run: an earlier step failed");
  }
  int Finish() const {
    const int failed = counts_[1], unproven = counts_[2], not_run = counts_[3];
    const int total = counts_[0] + failed + unproven + not_run;
    if (failed > 0) {
      std::printf("door32-visit: %d of %d steps failed, %d more not run after them\n", failed, total, not_run);
      return 1;
    }
    if (unproven > 0) {
      std::printf("door32-visit: not proven under wine: %d of %d steps stopped at wine's limit (no socket reaches "
                  "a child process there), none failed; run it on Windows for the proof\n",
                  unproven, total);
      return 2;
    }
    std::printf("door32-visit: all %d steps passed\n", total);
    return 0;
  }

 private:
  int counts_[4] = {};  // by Result
};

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
    if (dir.find(' ') != std::string::npos) Quit("run it in a folder whose path holds no blank, not in " + dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    if (!WriteWhole(file("JACKPOTR.CFG"), ConfigRecord("Door32 Visit BBS")) ||
        !WriteWhole(file("JACKPOTR.SCO"), "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n"))
      Quit("cannot write the node's files in " + dir);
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

// The caller's end of the connection: reads what the door sends (noting when
// each part came), answers the terminal's questions as a CP437 terminal
// would, and types keys.
class Caller {
 public:
  Caller(SOCKET s, HANDLE door) : socket_(s), door_(door) {}
  // Waits until text has come after what earlier calls consumed; false when
  // it did not come, or the door ended without sending it (the BBS holds the
  // socket still, so no end of the line shows that).
  bool Expect(const std::string& text) {
    const double give_up = NowMs() + kGiveUpMs;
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
      if (ready < 0 || door_ended || NowMs() >= give_up) return false;
    }
  }
  void Type(const std::string& keys) { send(socket_, keys.data(), static_cast<int>(keys.size()), 0); }
  const std::string& received() const { return received_; }
  std::size_t consumed() const { return consumed_; }
  // When the byte at offset came.
  double ArrivalOf(std::size_t offset) const {
    for (const auto& [end, ms] : arrivals_)
      if (offset < end) return ms;
    return NowMs();
  }
  void HangUp() {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  ~Caller() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

 private:
  bool Receive() {
    char buffer[4096];
    const int n = recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(n));
    arrivals_.emplace_back(received_.size(), NowMs());
    // Where is the cursor? Two columns on after a two-byte character: CP437.
    for (std::size_t at; (at = received_.find(kEsc + "[6n", answered_)) != std::string::npos;) {
      answered_ = at + 4;
      Type(kEsc + "[1;3R");
    }
    return true;
  }

  SOCKET socket_;
  HANDLE door_;
  std::string received_;
  std::size_t consumed_ = 0;
  std::size_t answered_ = 0;
  std::vector<std::pair<std::size_t, double>> arrivals_;  // the end of each part received, and when
};

// A telnet caller connected to the BBS, on the loopback: the caller's socket
// and the BBS's, which the door inherits.
struct Connection {
  SOCKET caller = INVALID_SOCKET;
  SOCKET bbs = INVALID_SOCKET;
  Connection() {
    const SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (listener == INVALID_SOCKET) Quit("WSASocket: " + std::to_string(WSAGetLastError()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      Quit("cannot listen on the loopback: " + std::to_string(WSAGetLastError()));
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      Quit("the caller cannot connect: " + std::to_string(WSAGetLastError()));
    bbs = accept(listener, nullptr, nullptr);
    if (bbs == INVALID_SOCKET) Quit("accept: " + std::to_string(WSAGetLastError()));
    closesocket(listener);
    // A read that would hang fails instead, on either end.
    DWORD patience = kGiveUpMs;
    for (SOCKET s : {caller, bbs})
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
    // What the packages do before they start a door: the child may have it.
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(bbs), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      Quit("SetHandleInformation: " + std::to_string(GetLastError()));
  }
  ~Connection() { closesocket(bbs); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  std::string handle() const { return std::to_string(static_cast<std::uintptr_t>(bbs)); }
};

// DOOR32.SYS as the packages write it: comm type 2 (telnet), the handle, the
// speed, the BBS, the user's number, real name and alias, security level,
// minutes left, emulation (1: ANSI) and the node.
std::string Door32(const Connection& line) {
  return "2\r\n" + line.handle() + "\r\n115200\r\nDoor32 Visit BBS\r\n1\r\nTest Caller\r\nTester\r\n100\r\n30\r\n1\r\n1\r\n";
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
    Quit("CreateProcess " + program + ": " + std::to_string(GetLastError()));
  CloseHandle(info.hThread);
  CloseHandle(null_in);
  CloseHandle(null_out);
  return info.hProcess;
}

// The door's process, ended by force should the visit leave it running.
struct Door {
  HANDLE process;
  ~Door() {
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
  // Its exit code once it ended within timeout_ms; -1 when it did not.
  long Ended(DWORD timeout_ms) const {
    if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<long>(code);
  }
};

std::string CopyInto(const Node& node, const std::string& from) {
  const std::string name = from.substr(from.find_last_of("\\/") + 1);
  if (!CopyFileA(from.c_str(), node.file(name).c_str(), FALSE))
    Quit("cannot copy " + from + " into " + node.dir + ": " + std::to_string(GetLastError()));
  return node.file(name);
}

// How the BBS starts the door: the program itself in the door's folder (as
// Synchronet does), or the start file under cmd.exe (as Mystic and WWIV
// do), which hands the handle on to the game. Each node holds its own
// copies, as a BBS's door folder does.
struct Way {
  std::string how;
  std::string door;
  std::string bat;  // empty: the program itself

  HANDLE StartIn(const Node& node) const {
    const std::string program = CopyInto(node, door);
    if (bat.empty()) return Start(program, "\"" + program + "\" JACKPOTR.CFG " + node.file("DOOR32.SYS"), node);
    const std::string script = CopyInto(node, bat);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    return Start(std::string(system) + "\\cmd.exe",
                 "cmd.exe /c \"\"" + script + "\" " + node.file("DOOR32.SYS") + "\"", node);
  }
};

// One visit: its node, the caller's connection, and the door started on it
// by the BBS's way.
struct Visit {
  Node node;
  Connection line;
  Door door;
  Caller caller;
  Visit(const std::string& name, const Way& way)
      : node(name), door{StartOn(way, node, line)}, caller(line.caller, door.process) {}

 private:
  static HANDLE StartOn(const Way& way, const Node& node, const Connection& line) {
    if (!WriteWhole(node.file("DOOR32.SYS"), Door32(line))) Quit("cannot write " + node.file("DOOR32.SYS"));
    return way.StartIn(node);
  }
};

// The jackpot's line in the score file, which every save moves one step on:
// one step after one visit means it was saved once.
bool SavedOnce(const std::string& scores) {
  return scores.find("\"Tester\",") != std::string::npos && scores.find("\r\n100010000 \r\n") != std::string::npos;
}

// Starts the door; true once it greets the caller. Where wine refuses the
// socket it says so and returns false, as it does for a door that fails.
bool Greeted(Report& report, const std::string& how, Visit& visit, bool& wine_limit) {
  const Node& node = visit.node;
  const Connection& line = visit.line;
  Caller& caller = visit.caller;
  const std::string what = "the door takes the socket " + line.handle() + " from DOOR32.SYS line 2 and greets the caller";
  if (caller.Expect("] to continue...")) {
    report.Step(how, Report::Result::Pass, what);
    return true;
  }
  const long code = visit.door.Ended(kGiveUpMs);
  const std::string log = ReadWhole(node.file("JackPotr.ERR"));
  const std::string refusal = "(line 'socket:" + line.handle() + "'): handle " + line.handle() + " is not a socket";
  if (UnderWine() && log.find(refusal) != std::string::npos) {
    wine_limit = true;
    report.Step(how, Report::Result::NotProven, what,
                "wine hands no usable socket to a child process: the door read the handle from line 2 and refused "
                "it there, ending with " + std::to_string(code) + " (its log: " + LineHolding(log, refusal) + ")");
    return false;
  }
  report.Step(how, Report::Result::Fail, what,
              "the door showed nothing (exit code " + std::to_string(code) + "); the caller received " +
                  Tail(caller.received()) + "; its error log: '" + log + "'");
  return false;
}

// Types keys at each prompt in turn; false (reported) at one that does not come.
bool Through(Report& report, const std::string& how, const std::string& what, Caller& caller,
             const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [wait, keys] : steps) {
    if (!wait.empty() && !caller.Expect(wait)) {
      report.Step(how, Report::Result::Fail, what, "no '" + wait + "'; the caller received " + Tail(caller.received()));
      return false;
    }
    if (!keys.empty()) caller.Type(keys);
  }
  return true;
}

// The whole visit: two spins at the door's own pace, then the caller
// leaves; afterwards the socket is the BBS's again, both ways.
void PlayedVisit(Report& report, const Way& way, bool& wine_limit) {
  const std::string& how = way.how;
  const std::vector<std::string> later = {
      "the reels spin at the pace of a 9600 bps modem",
      "the caller leaves, the door ends with 0 and the visit is saved",
      "the BBS's blocking recv() takes what the caller types after the door",
      "what the BBS sends after the door reaches the caller",
  };
  Visit visit("played", way);
  if (!Greeted(report, how, visit, wine_limit)) return report.Skipped(how, later, wine_limit);
  const Node& node = visit.node;
  const Connection& line = visit.line;
  const Door& door = visit.door;
  Caller& caller = visit.caller;

  const std::vector<std::string> rest(later.begin() + 1, later.end());
  if (!Through(report, how, later[0], caller,
               {{"", "\r"}, {"Command ", "p\r"}, {"] to continue...", "\r"}, {"Place Your Bet ", "1000\r"},
                {kEsc + "[9;67H", ""}}))  // the lever's first step
    return report.Skipped(how, rest, false);
  const std::size_t lever = caller.consumed();
  if (!Through(report, how, later[0], caller, {{kEsc + "[12;55H", ""}}))  // the last reel stops
    return report.Skipped(how, rest, false);
  const std::size_t last_reel = caller.consumed();
  if (!Through(report, how, later[0], caller, {{"Place Your Bet ", "1000\r"}, {"Place Your Bet ", "0\r"}}))
    return report.Skipped(how, rest, false);
  // Every step between the lever's first and the last reel's stop waited
  // for its own bytes.
  const double spread = caller.ArrivalOf(last_reel - 1) - caller.ArrivalOf(lever - 1);
  const double modem_ms = static_cast<double>(last_reel - lever) * 10 * 1000 / 9600;
  // Half the modem's time is a bound no scheduling delay can undercut.
  report.Check(how, spread > modem_ms / 2, later[0],
               "the spin's " + std::to_string(last_reel - lever) + " bytes came in " +
                   std::to_string(static_cast<int>(spread)) + " ms, a 9600 bps modem takes " +
                   std::to_string(static_cast<int>(modem_ms)) + " ms");

  const bool left = Through(report, how, later[1], caller, {{"] to continue...", "\r"}, {"Game Scoreboard", "n\r"}}) &&
                    caller.Expect("Closing Door and Returning to ");
  const long code = door.Ended(kGiveUpMs);
  const std::string scores = ReadWhole(node.file("JACKPOTR.SCO"));
  if (!report.Check(how, left && code == 0 && SavedOnce(scores), later[1],
                    "exit code " + std::to_string(code) + "; the caller received " + Tail(caller.received()) +
                        "; the score file: '" + scores + "'"))
    return report.Skipped(how, {later.begin() + 2, later.end()}, false);

  // A blocking recv() by the BBS, before the caller types: a socket the
  // door left non-blocking, or a read of its still pending, fails it.
  const std::string typed = kTypedAfter;
  HANDLE typing = CreateThread(
      nullptr, 0,
      [](void* caller) -> DWORD {
        Sleep(200);
        static_cast<Caller*>(caller)->Type(kTypedAfter);
        return 0;
      },
      &caller, 0, nullptr);
  std::string got;
  while (got.size() < typed.size()) {
    char buffer[64];
    const int n = recv(line.bbs, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  const int error = WSAGetLastError();
  WaitForSingleObject(typing, INFINITE);
  CloseHandle(typing);
  report.Check(how, got == typed, later[2],
               "recv() got '" + got + "' (Winsock error " + std::to_string(error) + ")");

  const std::string back = "Back at the BBS.\r\n";
  const bool sent = send(line.bbs, back.data(), static_cast<int>(back.size()), 0) == static_cast<int>(back.size());
  report.Check(how, sent && caller.Expect(back), later[3],
               sent ? "the caller did not get it" : "send() failed: " + std::to_string(WSAGetLastError()));
}

// The caller hangs up while the reels spin.
void HungUpVisit(Report& report, const Way& way, bool& wine_limit) {
  const std::string& how = way.how;
  const std::vector<std::string> later = {
      "a hang-up while the reels spin ends the door within a second, with 0",
      "the visit cut short is saved once",
      "the BBS's socket shows the hang-up to its recv()",
  };
  SetEnvironmentVariableA("JACKPOTR_PACE", "2400");  // a spin of some seconds
  Visit visit("hangup", way);
  SetEnvironmentVariableA("JACKPOTR_PACE", nullptr);
  if (!Greeted(report, how, visit, wine_limit)) return report.Skipped(how, later, wine_limit);
  const Node& node = visit.node;
  const Connection& line = visit.line;
  const Door& door = visit.door;
  Caller& caller = visit.caller;
  if (!Through(report, how, later[0], caller,
               {{"", "\r"}, {"Command ", "p\r"}, {"] to continue...", "\r"}, {"Place Your Bet ", "1000\r"},
                {kEsc + "[9;67H", ""}}))  // the lever moves
    return report.Skipped(how, {later.begin() + 1, later.end()}, false);
  const double hung_up = NowMs();
  caller.HangUp();
  long code = door.Ended(static_cast<DWORD>(kHangUpEndsMs));
  const double took = NowMs() - hung_up;
  if (code < 0) code = door.Ended(kGiveUpMs);  // how it ended, late
  report.Check(how, took <= kHangUpEndsMs && code == 0, later[0],
               code < 0 ? "it still ran a minute later"
                        : "it ended " + std::to_string(static_cast<int>(took)) + " ms after, with " + std::to_string(code));
  const std::string scores = ReadWhole(node.file("JACKPOTR.SCO"));
  report.Check(how, SavedOnce(scores), later[1], "the score file: '" + scores + "'");
  // The caller closed with the spin unread: Windows resets the connection
  // rather than ending it.
  char byte;
  const int n = recv(line.bbs, &byte, 1, 0);
  const int error = n < 0 ? WSAGetLastError() : 0;
  report.Check(how, n == 0 || error == WSAECONNRESET || error == WSAECONNABORTED, later[2],
               n > 0 ? "it read a byte" : "recv() failed: Winsock error " + std::to_string(error));
}

}  // namespace

int main(int argc, char** argv) {
  std::string door, bat;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--version" && argc == 2) {
      std::printf("door32-visit %s\n", kVersionText);
      return 0;
    }
    if (word == "--bat" && i + 1 < argc)
      bat = WindowsPath(argv[++i]);
    else if (door.empty() && word.rfind("--", 0) != 0)
      door = WindowsPath(word);
    else
      Quit("usage: door32-visit.exe [--bat JACKPOTR.BAT] JACKPOTR.EXE");
  }
  if (door.empty()) Quit("usage: door32-visit.exe [--bat JACKPOTR.BAT] JACKPOTR.EXE");
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) Quit("WSAStartup failed");
  SetEnvironmentVariableA("JACKPOTR_CLOCK", "2026-12-15 10:00:00");  // a fixed day: once a day holds
  for (const char* name : {"JACKPOTR_CHANNEL", "JACKPOTR_COM1", "JACKPOTR_CONSOLE", "JACKPOTR_CHARSET", "JACKPOTR_PACE"})
    SetEnvironmentVariableA(name, nullptr);

  Report report;
  std::vector<Way> ways = {{"started directly", door, ""}};
  if (!bat.empty()) ways.push_back({"through jackpotr.bat", door, bat});
  for (const Way& way : ways) {
    bool wine_limit = false;
    PlayedVisit(report, way, wine_limit);
    HungUpVisit(report, way, wine_limit);
  }
  WSACleanup();
  return report.Finish();
}
