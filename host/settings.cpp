// host/settings.cpp: the door's settings from the environment, each read once
// here.
#include "host/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace host {
namespace {

constexpr long kFastestPaceBps = 100000000;
constexpr std::int64_t kMaxEscapeTimeMs = 10000;

// The setting's text; empty when it is unset.
std::string Setting(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? std::string() : std::string(text);
}

std::optional<SysopsLine> LineSetting(std::string variable) {
  const std::string text = Setting(variable.c_str());
  if (text.empty()) return std::nullopt;
  return SysopsLine{LineOfSetting(text), std::move(variable)};
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void ReadCharset(LineSettings& line) {
  const std::string text = Setting("JACKPOTR_CHARSET");
  if (text.empty()) return;
  const std::string name = Lowered(text);
  if (name == "cp437")
    line.charset = Charset::Cp437;
  else if (name == "utf8" || name == "utf-8")
    line.charset = Charset::Utf8;
  else if (name == "auto")
    line.charset = Charset::Auto;
  else
    line.charsetNotUnderstood = text;
}

void ReadPace(LineSettings& line) {
  const std::string text = Setting("JACKPOTR_PACE");
  if (text.empty()) return;
  char* end = nullptr;
  const long bps = std::strtol(text.c_str(), &end, 10);
  if (Lowered(text) == "off")
    line.paceBps = 0;
  else if (std::isdigit(static_cast<unsigned char>(text[0])) && *end == '\0' && bps >= 0 && bps <= kFastestPaceBps)
    line.paceBps = static_cast<int>(bps);
  else
    line.paceNotUnderstood = text;
}

std::optional<std::int64_t> EscapeTime() {
  const std::string text = Setting("JACKPOTR_ESCAPE_TIME");
  if (text.empty()) return std::nullopt;
  std::int64_t ms = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    ms = std::min<std::int64_t>(ms * 10 + (c - '0'), kMaxEscapeTimeMs);
  }
  return ms;
}

}  // namespace

Settings SettingsFromEnvironment() {
  Settings settings;
  for (int port = 1; port <= 4; ++port)
    settings.line.comPorts[static_cast<std::size_t>(port - 1)] = LineSetting("JACKPOTR_COM" + std::to_string(port));
  settings.line.channel = LineSetting("JACKPOTR_CHANNEL");
  ReadCharset(settings.line);
  ReadPace(settings.line);
  settings.bbsDevDropFile = Setting("BBSDEV_DRP");
  settings.console = Setting("JACKPOTR_CONSOLE");
  settings.watchDirectory = Setting("JACKPOTR_WATCH_DIR");
  settings.escapeTimeMs = EscapeTime();
  settings.clock = Setting("JACKPOTR_CLOCK");
  if (const char* faked = std::getenv("FAKETIME"); faked != nullptr) settings.faketime = faked;
  return settings;
}

}  // namespace host
