// bench/floors/paced_writes.cpp: the least a paced spin can cost: the same
// writes with the same sleeps and nothing else. Reads one line of the caller's
// socket (descriptor 3), "<steps> <bytes> <bps>", then makes steps writes of
// an even share of bytes, each but the last followed by a sleep in poll() as
// long as a modem at bps takes to send it, as the door's steps are; then one
// write of what is left, as the door's result. Ends when the line closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main() {
  char line[64] = {};
  if (read(3, line, sizeof line - 1) <= 0) return 2;  // the harness sends it in one write
  int steps = 0, bytes = 0, bps = 0;
  if (std::sscanf(line, "%d %d %d", &steps, &bytes, &bps) != 3 || steps <= 0 || bps <= 0) return 2;
  const int share = bytes / (steps + 1);
  std::vector<char> out(static_cast<std::size_t>(bytes), 'x');
  for (int i = 0; i < steps; ++i) {
    if (write(3, out.data(), static_cast<std::size_t>(share)) < 0) return 1;
    pollfd p{3, POLLIN, 0};
    poll(&p, 1, (share * 10000 + bps / 2) / bps);
  }
  if (write(3, out.data(), static_cast<std::size_t>(bytes - share * steps)) < 0) return 1;
  char c;
  while (read(3, &c, 1) > 0) {
  }
  return 0;
}
