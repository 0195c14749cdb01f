// host/system.cpp: command shell, speaker, display class.
#include "host/system.h"

#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/display.h"
#include "host/wait.h"

namespace host {

void RunCommandShell() {
  // The shell belongs on the sysop's terminal, never on the caller's line,
  // which may be this program's standard input and output.
  const int in = display::TerminalInputFd();
  const int out = display::TerminalOutputFd();
  if (in < 0 || out < 0) return;
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  FlushAll();  // the caller sees the notice before the shell starts
  display::Suspend();
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
      _exit(126);
    closefrom(3);  // nothing of the caller's line reaches the shell
    signal(SIGPIPE, SIG_DFL);
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  display::Resume();
}

namespace {
bool g_sounding = false;
}

void SpeakerOn(int) {
  if (!g_sounding) display::Bell();
  g_sounding = true;
}

void SpeakerOff() { g_sounding = false; }

bool MonochromeDisplay() { return !display::HasColors(); }

bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace host
