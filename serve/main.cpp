// serve/main.cpp: jpserve's command line.
#include <cstdio>
#include <iostream>
#include <string>

#include "common/version.h"
#include "host/clock.h"
#include "serve/boards.h"
#include "serve/server.h"
#include "serve/check.h"

namespace {

void Usage(std::ostream& out) {
  out << "usage: jpserve [--settings FILE]          serve the boards FILE lists (JPSERVE.CFG)\n"
               "       jpserve --check [--settings FILE]  say what would be served\n"
               "       jpserve --secret TAG [--settings FILE]\n"
               "                                          set board TAG's secret (read from standard input)\n";
}

// One line each, in one write: the visits' processes log to the same place.
void LogLine(const std::string& text) {
  // The whole line is built first so that it goes out in a single fwrite.
  const std::string line = host::DateText() + " " + host::TimeText() + " " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string settings = serve::kSettingsFileName;
  std::string command = "serve", tag;
  // Options apply in order, so the last --settings wins and a later --check overrides --secret.
  // --version and --help count only when they stand alone. Any other argument, or a flag missing
  // its value, prints the usage to stderr and returns 2.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else if (arg == "--check") {
      command = "check";
    } else if (arg == "--secret" && i + 1 < argc) {
      command = "secret";
      tag = argv[++i];
    } else if (arg == "--version" && argc == 2) {
      PrintToStandardOutput({VersionLine("jpserve")});
      return 0;
    } else if (arg == "--help" && argc == 2) {
      Usage(std::cout);
      return 0;
    } else {
      Usage(std::cerr);
      return 2;
    }
  }
  if (command == "check") return serve::Check(settings, std::cout);
  if (command == "secret") return serve::SetSecret(settings, tag, std::cin, std::cerr);
  // Any command other than check or secret serves. LogLine and RunServedVisit are handed to Serve
  // through options, which calls them.
  serve::ServerOptions options;
  options.settingsPath = settings;
  options.log = LogLine;
  options.visit = RunServedVisit;
  return serve::Serve(options);
}
