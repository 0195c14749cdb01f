// bench/floors/first_byte.cpp: the least a door can do before its caller sees
// something: a static program that writes one byte to the caller's socket
// (descriptor 3) and waits for the line to close, as the door waits at its
// first prompt.
#include <unistd.h>

int main() {
  if (write(3, "x", 1) != 1) return 1;
  char c;
  while (read(3, &c, 1) > 0) {
  }
  return 0;
}
