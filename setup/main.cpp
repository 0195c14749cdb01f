// setup/main.cpp: the setup utility's entry point.
#include <string>
#include <vector>

#include "host/clock.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The same settable clock as the door's: a new season's archive is named by its date.
  host::clock::ConfigureFromEnvironment();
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
