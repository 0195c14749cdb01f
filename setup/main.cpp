// setup/main.cpp: the setup utility's entry point.
#include <string>
#include <vector>

#include "setup/setup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (IsInitCommand(args)) return RunInit(args);
  if (IsNewSeasonCommand(args)) return RunNewSeason(args);
  // DOS hands over one command tail; the shell split it at blanks.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return RunSetup(tail);
}
