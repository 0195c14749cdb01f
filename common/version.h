// common/version.h: the name and version every program of the game reports,
// and the two options that each of them answers before anything else.
#pragma once
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kProductName = "Jackpotter!";
constexpr const char* kVersionText = "2.5a";

// "<program> 2.5a", followed by " (package <version>)" when the program was
// built for a package whose version is not plainly 2.5a.
std::string VersionLine(std::string_view program);
std::string VersionLine(std::string_view program, std::string_view package_version);

// Only these exact command lines are options; any other line, "--VERSION" or
// "--help " included, is the program's own (a configuration path, say).
enum class Option { None, Version, Help };
Option OptionOf(std::string_view command_tail);

// Writes the lines to standard output, each ended by a line feed.
void PrintToStandardOutput(const std::vector<std::string_view>& lines);
