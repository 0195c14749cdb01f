// bench/floors/fork_server.cpp: the least a door server can do: listen on
// loopback, and for each connection fork a process that writes one byte and
// waits for the line to close. Prints its port on standard output.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

int main() {
  signal(SIGCHLD, SIG_IGN);  // reaped by the kernel
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, SOMAXCONN) != 0) return 1;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    if (fork() == 0) {
      close(listener);
      if (write(fd, "x", 1) != 1) _exit(1);
      char c;
      while (read(fd, &c, 1) > 0) {
      }
      _exit(0);
    }
    close(fd);
  }
}
