// common/version.cpp: the version line and the options.
#include "common/version.h"

#include <cstdio>

#ifndef JP_PACKAGE_VERSION
#define JP_PACKAGE_VERSION ""
#endif

std::string VersionLine(std::string_view program) { return VersionLine(program, JP_PACKAGE_VERSION); }

std::string VersionLine(std::string_view program, std::string_view package_version) {
  std::string line = std::string(program) + " " + kVersionText;
  if (!package_version.empty() && package_version != kVersionText)
    line += " (package " + std::string(package_version) + ")";
  return line;
}

Option OptionOf(std::string_view command_tail) {
  if (command_tail == "--version") return Option::Version;
  // -h too: a sysop tries it first, and no configuration file is named so.
  if (command_tail == "--help" || command_tail == "-h") return Option::Help;
  return Option::None;
}

void PrintToStandardOutput(const std::vector<std::string_view>& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
