// host/posix/system.cpp: command shell, speaker, display class.
//
// Command shell (interactive, in the sysop's terminal's foreground with job control and default
// signals; on a console device a child leads the terminal's session for it), speaker as the
// terminal bell, monochrome test.
#include "host/system.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/display.h"
#include "host/wait.h"

namespace host {

namespace {

// A background process that hands over the terminal's foreground is
// stopped by SIGTTOU unless it ignores the signal meanwhile.
void GiveForeground(int tty, pid_t group) {
  struct sigaction ignore {}, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(tty, group);
  sigaction(SIGTTOU, &old, nullptr);
}

// The shell starts as a fresh login would have it: every signal at its
// default and none blocked, whatever this program set for itself.
void DefaultSignals() {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    sigaction(signal_number, &by_default, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void ExecShell(int in, int out, const char* shell) {
  if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
    _exit(126);
  closefrom(3);  // nothing of the caller's line reaches the shell
  DefaultSignals();
  execl(shell, shell, "-i", static_cast<char*>(nullptr));
  _exit(127);
}

// Starts the shell in a process group of its own in the terminal's
// foreground, waits until it ends (continuing it should the sysop stop it)
// and gives the foreground back to the group that had it.
void RunInForeground(int in, int out, const char* shell) {
  const pid_t before = tcgetpgrp(in);
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    setpgid(0, 0);
    GiveForeground(in, getpid());
    ExecShell(in, out, shell);
  }
  setpgid(pid, pid);  // both sides, whichever runs first
  GiveForeground(in, pid);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    GiveForeground(in, pid);
    kill(-pid, SIGCONT);
  }
  GiveForeground(in, before);
}

void Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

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
  const pid_t session = tcgetsid(in);
  if (session >= 0 && session == getsid(0)) {
    RunInForeground(in, out, shell);  // this program's own terminal
  } else {
    // A terminal of no session (a console device): a child leads a session
    // on it for the shell and lets it go again before it ends, since a
    // leader that ends holding a real terminal would hang it up.
    const pid_t leader = fork();
    if (leader == 0) {
      if (session >= 0 || setsid() < 0 || ioctl(in, TIOCSCTTY, 0) < 0) ExecShell(in, out, shell);
      RunInForeground(in, out, shell);
      signal(SIGHUP, SIG_IGN);
      ioctl(in, TIOCNOTTY);
      _exit(0);
    }
    if (leader > 0) Wait(leader);
  }
  display::Resume();  // with this program's terminal settings, whatever the shell left
}

bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace host
