// The sysop's console of a caller's visit (JACKPOTR_CONSOLE): the command
// shell runs there and never on the caller's line, and a console that goes
// away leaves the caller's visit running without burning the processor.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/caller.h"
#include "support/sysop_console.h"
#include "pc/pc.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15; ++i) {
    fields >> f;
    if (i >= 14) ticks += std::atol(f.c_str());
  }
  return ticks;
}

std::string DoorSys() { return ReadFile(std::string(FIXTURES_DIR) + "/dropfiles/DOOR.SYS"); }

}  // namespace

TEST(SysopConsole, TheShellRunsOnTheConsoleNotOnTheCallersLine) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/DOOR.SYS", DoorSys());
  Console console;
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR.SYS"},
                {"JACKPOTR_CHANNEL=stdio", "JACKPOTR_CONSOLE=" + console.path(), "TERM=xterm",
                 "SHELL=/bin/sh", "PS1=console-shell:"},
                Caller::Line::Pty);
  ASSERT_TRUE(caller.Expect("] to continue..."));
  ASSERT_TRUE(console.Shows("Press"));
  console.Type("\033d");  // Alt-D on the sysop's keyboard
  ASSERT_TRUE(caller.Expect("SysOp has dropped to DOS.  Please wait..."));
  ASSERT_TRUE(console.Shows("console-shell:"));
  EXPECT_TRUE(console.Shows(" Type Exit to return to Jackpotter!"));
  // The shell leads the console's session, with job control.
  console.Type("case $- in *m*) echo job-control-o''n;; esac\r");
  EXPECT_TRUE(console.Shows("job-control-on"));
  caller.Send("touch caller-was-here\r");  // the caller types at the same time
  console.Type("touch sysop-was-here; exit\r");
  ASSERT_TRUE(caller.Expect("SysOp has returned from DOS, You may now resume..."));
  EXPECT_TRUE(pc::FileExists(dir.path() + "/sysop-was-here"));
  EXPECT_FALSE(pc::FileExists(dir.path() + "/caller-was-here"));
  // The console outlives the shell's session: its F10 still works.
  console.Type("\x1b[21~");
  EXPECT_TRUE(caller.Expect("SysOp has requested that you return to "));
}

TEST(SysopConsole, AConsoleThatGoesAwayLeavesTheVisitAsleep) {
  ScratchDirectory dir;
  WriteFirstScoreFile(dir.path());
  WriteConfiguration(dir.path(), "Test BBS");
  WriteFile(dir.path() + "/DOOR.SYS", DoorSys());
  auto console = std::make_unique<Console>();
  Caller caller(dir.path(), {"JACKPOTR.CFG", dir.path() + "/DOOR.SYS"},
                {"JACKPOTR_CHANNEL=socket:3", "JACKPOTR_CONSOLE=" + console->path(), "TERM=xterm"});
  ASSERT_TRUE(caller.Expect("] to continue..."));
  ASSERT_TRUE(console->Shows("Press"));
  console.reset();  // the sysop's terminal closes
  caller.Send("\r");
  ASSERT_TRUE(caller.Expect("Command "));
  const long before = CpuTicks(caller.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Asleep at the prompt: a spinning door would use about 100 ticks here.
  EXPECT_LT(CpuTicks(caller.pid()) - before, 10);
  ASSERT_NO_FATAL_FAILURE(LeaveFromTheMenu(caller));
  EXPECT_EQ(caller.Wait(), 0);
}
