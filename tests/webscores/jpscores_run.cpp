// tests/webscores/jpscores_run.cpp: running the jpscores program through the
// shell, as the POSIX tests do (a wait status comes back).
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "support/test_support.h"
#include "webscores_support.h"

namespace webscores_test {

ProgramRun RunJpscoresProgram(const std::string& args) {
  const int raw = std::system((std::string(JPSCORES_BIN) + " " + args + " >run.out 2>run.err").c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = testing_support::ReadFile("run.out");
  run.err = testing_support::ReadFile("run.err");
  std::remove("run.out");
  std::remove("run.err");
  return run;
}

}  // namespace webscores_test
