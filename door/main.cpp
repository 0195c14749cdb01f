// door/main.cpp: the game program's entry point.
#include <string>

#include "door/startup.h"

int main(int argc, char** argv) {
  // The BBS hands over one command line; the shell split it at blanks.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return RunJackpotr(tail);
}
