// door/startup.cpp: start-up of the game program.
#include "door/startup.h"

#include <unistd.h>

#include "host/clock.h"
#include "host/display.h"
#include "host/wait.h"
#include "pc/pc.h"

std::string NormalizeCommandLine(const std::string& tail) {
  std::string line = tail.substr(std::min(tail.find_first_not_of(' '), tail.size()));
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return line;
}

void ShowUsageScreen() {
  pc::ClearLocalScreen();
  for (const char* line :
       {"Improper command line!", "", "DOOR batch file command line",
        "JACKPOTR JACKPOTR.CFG 'Full pathname to BBS info file'", "", "Local testing mode command line",
        "JACKPOTR LOCAL", "", "Pausing for 5 seconds......"})
    pc::WriteAtCursor(line, 7, false);
  host::SleepUntil(host::NowMs() + 5000);
  pc::PlaceCursor(11, 1);
}

int RunJackpotr(const std::string& command_tail) {
  host::clock::ConfigureFromEnvironment();
  const std::string line = NormalizeCommandLine(command_tail);
  if (line.empty()) {
    host::display::Attach(STDIN_FILENO, STDOUT_FILENO);
    ShowUsageScreen();
    host::display::Detach();
    return 0;
  }
  return 0;
}
