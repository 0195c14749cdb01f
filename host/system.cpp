// host/system.cpp: command shell, speaker, display class.
#include "host/system.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/display.h"
#include "host/wait.h"

namespace host {

void RunCommandShell() {
  if (!display::Attached()) return;  // no terminal to run it on
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  FlushAll();  // the caller sees the notice before the shell starts
  display::Suspend();
  const pid_t pid = fork();
  if (pid == 0) {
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
