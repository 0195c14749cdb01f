// bench/windows/first_byte_floor.cpp: the least a Windows door can do before
// its caller sees something: a static program that writes one byte to its
// standard output and waits for its standard input to close, as the door
// waits at its first prompt. Built by the Windows build; timed under wine by
// bench/windows_bench.cpp beside jackpotr.exe.
#include <windows.h>

int main() {
  DWORD n = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &n, nullptr) || n != 1) return 1;
  char c;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n > 0) {
  }
  return 0;
}
