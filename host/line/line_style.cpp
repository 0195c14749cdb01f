// host/line/line_style.cpp: LineStyleFromEnvironment, the caller's charset and the
// pace of a line from the sysop's settings.
//
// A charset the drop file states stands where the default would.
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/line/channel.h"

namespace host {
namespace {

constexpr int kDefaultPaceBps = 9600;
constexpr long kFastestPaceBps = 100000000;

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The setting's text; empty when it is unset.
std::string Setting(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

LineStyle DefaultLineStyle(bool has_modem, std::optional<Charset> stated_charset) {
  LineStyle style;
  style.charset = stated_charset ? *stated_charset : has_modem ? Charset::Cp437 : Charset::Auto;
  style.paceBps = has_modem ? 0 : kDefaultPaceBps;
  return style;
}

LineStyle LineStyleFromEnvironment(bool has_modem, std::vector<std::string>& problems,
                                   std::optional<Charset> drop_file_charset) {
  LineStyle style = DefaultLineStyle(has_modem, drop_file_charset);

  if (const std::string text = Setting("JACKPOTR_CHARSET"); !text.empty()) {
    const std::string name = Lowered(text);
    if (name == "cp437") {
      style.charset = Charset::Cp437;
    } else if (name == "utf8" || name == "utf-8") {
      style.charset = Charset::Utf8;
    } else if (name == "auto") {
      style.charset = Charset::Auto;
    } else {
      const char* const kept = style.charset == Charset::Cp437 ? "cp437" : style.charset == Charset::Utf8 ? "utf8" : "auto";
      problems.push_back("JACKPOTR_CHARSET='" + text + "' is not cp437, utf8 or auto; using " + kept);
    }
  }

  if (const std::string text = Setting("JACKPOTR_PACE"); !text.empty()) {
    char* end = nullptr;
    const long bps = std::strtol(text.c_str(), &end, 10);
    if (Lowered(text) == "off") {
      style.paceBps = 0;
    } else if (std::isdigit(static_cast<unsigned char>(text[0])) && *end == '\0' && bps >= 0 &&
               bps <= kFastestPaceBps) {
      // A line with a modem is paced by it, unless the sysop asks: a virtual
      // COM port or a telnet-to-COM bridge has no real speed.
      style.paceBps = static_cast<int>(bps);
    } else {
      problems.push_back("JACKPOTR_PACE='" + text + "' is not a speed in bits per second or off; using " +
                         (has_modem ? std::string("none") : std::to_string(kDefaultPaceBps)));
    }
  }
  return style;
}

}  // namespace host
