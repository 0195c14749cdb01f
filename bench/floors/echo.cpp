// bench/floors/echo.cpp: the least a key echo can cost: a static program that
// waits in poll() for a byte on the caller's socket (descriptor 3) and writes
// it straight back, until the line closes.
#include <poll.h>
#include <unistd.h>

int main() {
  for (;;) {
    pollfd p{3, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) return 1;
    char c;
    if (read(3, &c, 1) != 1) return 0;
    if (write(3, &c, 1) != 1) return 1;
  }
}
