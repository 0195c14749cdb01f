// Whole visits of the real jackpotr.exe with the caller on its standard input
// and output (pipes), as a BBS that runs its doors so starts it. Its
// DOOR32.SYS names no socket, so the line is standard input and output.
// The game's headers first: windows.h defines names such as CopyMemory as macros.
#include "common/config_record.h"
#include "support/test_support.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

constexpr int kGiveUpMs = 60000;  // a guard for a loaded machine under wine, never a measure

// The program as Windows names it: a cross build knows it by its path on the
// build machine, which wine shows as drive Z:.
std::string ProgramPath() {
  std::string path = JACKPOTR_EXE;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class PipeCaller {
 public:
  // charset: JACKPOTR_CHARSET for the door, or nullptr for none.
  // options: words before the configuration's, such as --check.
  PipeCaller(const std::string& dir, const std::string& drop_file, const char* charset = "cp437",
             const std::string& options = "") {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE door_in = nullptr, door_out = nullptr;
    CreatePipe(&door_in, &to_door_, &inherit, 0);
    CreatePipe(&from_door_, &door_out, &inherit, 0);
    SetHandleInformation(to_door_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_door_, HANDLE_FLAG_INHERIT, 0);
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                              nullptr);
    SetEnvironmentVariableA("JACKPOTR_CLOCK", "2026-12-15 10:00:00");
    SetEnvironmentVariableA("JACKPOTR_CHARSET", charset);
    for (const char* name : {"JACKPOTR_CHANNEL", "JACKPOTR_CONSOLE", "JACKPOTR_PACE"})
      SetEnvironmentVariableA(name, nullptr);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = door_in;
    start.hStdOutput = door_out;
    start.hStdError = null;
    const std::string program = ProgramPath();
    std::string command = "\"" + program + "\" " + (options.empty() ? "" : options + " ") + "JACKPOTR.CFG \"" +
                          drop_file + "\"";
    PROCESS_INFORMATION info{};
    if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &start,
                       &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
    CloseHandle(door_in);
    CloseHandle(door_out);
    CloseHandle(null);
    reader_ = std::thread([this] { ReadAll(); });
  }
  ~PipeCaller() {
    if (process_ != nullptr) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    HangUp();
    reader_.join();
    CloseHandle(from_door_);
  }
  bool started() const { return process_ != nullptr; }

  // Waits until text has arrived after what earlier calls consumed.
  bool Expect(const std::string& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool found = arrived_.wait_for(lock, std::chrono::milliseconds(kGiveUpMs), [&] {
      return received_.find(text, consumed_) != std::string::npos || ended_;
    });
    const auto at = received_.find(text, consumed_);
    if (!found || at == std::string::npos) return false;
    consumed_ = at + text.size();
    return true;
  }
  void Send(const std::string& keys) {
    DWORD put = 0;
    WriteFile(to_door_, keys.data(), static_cast<DWORD>(keys.size()), &put, nullptr);
  }
  // The caller's end of the door's standard input goes away.
  void HangUp() {
    if (to_door_ != nullptr) CloseHandle(to_door_);
    to_door_ = nullptr;
  }
  int Wait() {
    if (process_ == nullptr || WaitForSingleObject(process_, kGiveUpMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(code);
  }
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void ReadAll() {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(from_door_, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buffer, n);
      arrived_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
  }

  HANDLE process_ = nullptr;
  HANDLE to_door_ = nullptr;
  HANDLE from_door_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  std::size_t consumed_ = 0;
  bool ended_ = false;
};

// A node: the first score file, a configuration and a DOOR32.SYS whose
// line 2 names no socket.
struct Node {
  ScratchDirectory dir;
  Node() {
    WriteFile(dir.path() + "/JACKPOTR.SCO", "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
    ConfigRecord record;
    record.version = kConfigVersion;
    StoreConfigText(record.bbsName, "Test BBS");
    record.com3Base = kDefaultCom3Base;
    record.com3Irq = kDefaultCom3Irq;
    record.com4Base = kDefaultCom4Base;
    record.com4Irq = kDefaultCom4Irq;
    WriteFile(dir.path() + "/JACKPOTR.CFG", SerializeConfigRecord(record));
    WriteFile(dir.path() + "/DOOR32.SYS",
              "2\r\n-1\r\n115200\r\nRealBBS Door Test\r\n1\r\nTest Caller\r\ntester\r\n100\r\n546\r\n1\r\n1\r\n");
  }
  std::string drop_file() const { return dir.path() + "\\DOOR32.SYS"; }
  std::string scores() const { return ReadFile(dir.path() + "/JACKPOTR.SCO"); }
};

void ToFirstBet(PipeCaller& caller) {
  ASSERT_TRUE(caller.Expect("] to continue...")) << caller.received();
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command ")) << caller.received();
  caller.Send("p\r");
  ASSERT_TRUE(caller.Expect("] to continue...")) << caller.received();  // the stake
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet ")) << caller.received();
}

TEST(Win32Visit, AShortVisitOnStandardInputAndOutput) {
  Node node;
  PipeCaller caller(node.dir.path(), node.drop_file());
  ASSERT_TRUE(caller.started());
  ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller));
  caller.Send("0\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Game Scoreboard"));
  caller.Send("n\r");
  ASSERT_TRUE(caller.Expect("Closing Door and Returning to ")) << caller.received();
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_NE(node.scores().find("\"Tester\",\"12-15-2026\""), std::string::npos) << node.scores();
}

// The caller gone in the middle of a round: the visit saves and ends.
TEST(Win32Visit, AHangUpMidRoundLosesNothing) {
  Node node;
  PipeCaller caller(node.dir.path(), node.drop_file());
  ASSERT_TRUE(caller.started());
  ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller));
  caller.Send("1000\r");
  ASSERT_TRUE(caller.Expect("Place Your Bet ")) << caller.received();  // the next turn
  caller.HangUp();
  EXPECT_EQ(caller.Wait(), 0);
  const std::string file = node.scores();
  EXPECT_EQ(file.substr(file.find("\r\n") + 2, 11), "100010000\r\n") << file;  // one jackpot step
  EXPECT_NE(file.find("\"Tester\",\"12-15-2026\""), std::string::npos) << file;
}

// A DOOR32.SYS whose line 2 is a handle the door inherits but that is not
// what line 1 says (here an event): the door ends with the handle named in
// its error log, as for any line it cannot open, and shows the caller on
// standard input and output nothing of the game.
TEST(Win32Visit, AHandleThatIsNotWhatLineOneSaysEndsTheDoorNamingIt) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE event = CreateEventW(&inherit, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(event));
  struct Case {
    std::string type, line, problem;
  };
  for (const Case& c : {Case{"2", "socket:", " is not a socket"}, Case{"1", "comhandle:", " is not a serial device"}}) {
    SCOPED_TRACE("comm type " + c.type);
    Node node;
    WriteFile(node.dir.path() + "/DOOR32.SYS", c.type + "\r\n" + handle +
                                                   "\r\n115200\r\nRealBBS Door Test\r\n1\r\nTest Caller\r\n"
                                                   "tester\r\n100\r\n546\r\n1\r\n1\r\n");
    PipeCaller caller(node.dir.path(), node.drop_file());
    ASSERT_TRUE(caller.started());
    EXPECT_NE(caller.Wait(), -1);
    EXPECT_EQ(caller.received().find("continue"), std::string::npos) << caller.received();
    const std::string log = ReadFile(node.dir.path() + "/JackPotr.ERR");
    EXPECT_NE(log.find("Error: Problem opening com port 'COM1' on 12-15-2026 at 10:00:"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: COM1 (line '" + c.line + handle + "'): handle " + handle + c.problem), std::string::npos)
        << log;
  }
  CloseHandle(event);
}

// The dry run from a Command Prompt has no handle the BBS would hand the
// door: one missing, or one of the check's own of another kind, is left to
// the visit, and the result says so rather than that a visit would start.
TEST(Win32Visit, TheDryRunLeavesAnInheritedHandleItDoesNotHaveToTheVisit) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE event = CreateEventW(&inherit, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const std::string other = std::to_string(reinterpret_cast<std::uintptr_t>(event));
  const std::string missing = "40000";  // no handle of a new process is so high
  struct Case {
    std::string drop, line, kind, found;
  };
  const std::string not_here = " is not open in this check: the BBS hands it only to the door it starts";
  for (const Case& c : {
           Case{"DOOR32.SYS", "socket:" + missing, "a socket", not_here},
           Case{"DOOR32.SYS", "comhandle:" + missing, "a COM port", not_here},
           Case{"BBSDEV.DRP", "comhandle:" + missing, "a COM port", not_here},
           Case{"DOOR32.SYS", "socket:" + other, "a socket",
                " is open in this check but is a handle of another kind (an event, a process, ...), not a socket: the "
                "check's own, unless the BBS started this check as its door"},
       }) {
    SCOPED_TRACE(c.drop + " " + c.line);
    Node node;
    const bool socket = c.kind == "a socket";
    const std::string handle = c.line.substr(c.line.find(':') + 1);
    if (c.drop == "DOOR32.SYS")
      WriteFile(node.dir.path() + "/DOOR32.SYS", (socket ? "2\r\n" : "1\r\n") + handle +
                                                     "\r\n115200\r\nRealBBS Door Test\r\n1\r\nTest Caller\r\n"
                                                     "tester\r\n100\r\n546\r\n1\r\n1\r\n");
    else
      WriteFile(node.dir.path() + "/BBSDEV.DRP", "1.0\r\nwinserial\r\n" + handle +
                                                     "\r\njane doe\r\nk1\r\n80\r\n24\r\nY\r\nN\r\n\r\n\r\n"
                                                     "IBM437\r\nen-US\r\nANetBBS 1.0\r\nTest BBS\r\nSysop\r\n100\r\n1\r\nN\r\n");
    // A BBSDEV.DRP is named in BBSDEV_DRP, with no drop file on the command line.
    const std::string drop = node.dir.path() + "\\" + c.drop;
    if (c.drop == "BBSDEV.DRP") SetEnvironmentVariableA("BBSDEV_DRP", drop.c_str());
    PipeCaller check(node.dir.path(), c.drop == "BBSDEV.DRP" ? "" : drop, nullptr, "--check");
    SetEnvironmentVariableA("BBSDEV_DRP", nullptr);
    ASSERT_TRUE(check.started());
    EXPECT_EQ(check.Wait(), 0);
    const std::string out = check.received();
    for (const std::string& line : {
             "note:         " + c.line + c.found,
             "note:         the visit checks it when the BBS starts the door; if it is not " + c.kind +
                 " there, the visit stops with \"Error: Problem opening com port\" and a line naming it",
             "result:       a visit would start if the BBS hands the door " + c.kind + " as " + c.line,
         })
      EXPECT_NE(out.find(line + "\r\n"), std::string::npos) << "no line '" << line << "' in:\n" << out;
    EXPECT_EQ(out.find("a visit would start\r\n"), std::string::npos) << out;
  }
  CloseHandle(event);
}

// BBSDEV.DRP, named in BBSDEV_DRP, with no drop file on the command line:
// the caller on standard input and output in the charset the file names,
// never asked about it.
TEST(Win32Visit, ABbsDevVisitOnStandardInputAndOutput) {
  Node node;
  const std::string drop = node.dir.path() + "\\BBSDEV.DRP";
  WriteFile(drop, "1.0\r\nstdio\r\n\r\njane doe\r\nk1\r\n80\r\n24\r\nY\r\nN\r\n\r\n\r\nUTF-8\r\nen-US\r\n"
                  "ANetBBS 1.0\r\nTest BBS\r\nSysop\r\n100\r\n1\r\nN\r\n");
  SetEnvironmentVariableA("BBSDEV_DRP", drop.c_str());
  PipeCaller caller(node.dir.path(), "", nullptr);
  SetEnvironmentVariableA("BBSDEV_DRP", nullptr);
  ASSERT_TRUE(caller.started());
  ASSERT_NO_FATAL_FAILURE(ToFirstBet(caller));
  caller.Send("0\r");
  ASSERT_TRUE(caller.Expect("] to continue..."));
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Game Scoreboard"));
  caller.Send("n\r");
  ASSERT_TRUE(caller.Expect("Closing Door and Returning to ")) << caller.received();
  EXPECT_EQ(caller.Wait(), 0);
  EXPECT_EQ(caller.received().find("\x1b[6n"), std::string::npos);  // no charset question
  EXPECT_NE(caller.received().find("\xE2\x96\x91"), std::string::npos);  // the light shade, as UTF-8
  EXPECT_NE(node.scores().find("\"Jane Doe\",\"12-15-2026\""), std::string::npos) << node.scores();
}

}  // namespace
