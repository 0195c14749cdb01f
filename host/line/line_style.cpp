// host/line/line_style.cpp: LineStyleFromSettings, the caller's charset and the
// pace of a line from the sysop's settings.
//
// A charset the drop file states stands where the default would.
#include <string>

#include "host/line/channel.h"
#include "host/settings.h"

namespace host {
namespace {

constexpr int kDefaultPaceBps = 9600;

}  // namespace

LineStyle DefaultLineStyle(bool has_modem, std::optional<Charset> stated_charset) {
  LineStyle style;
  style.charset = stated_charset ? *stated_charset : has_modem ? Charset::Cp437 : Charset::Auto;
  style.paceBps = has_modem ? 0 : kDefaultPaceBps;
  return style;
}

LineStyle LineStyleFromSettings(const LineSettings& settings, bool has_modem, std::vector<std::string>& problems,
                                std::optional<Charset> drop_file_charset) {
  LineStyle style = DefaultLineStyle(has_modem, drop_file_charset);
  if (settings.charset) style.charset = *settings.charset;
  if (!settings.charsetNotUnderstood.empty()) {
    const char* const kept = style.charset == Charset::Cp437  ? "cp437"
                             : style.charset == Charset::Utf8 ? "utf8"
                                                              : "auto";
    problems.push_back("JACKPOTR_CHARSET='" + settings.charsetNotUnderstood +
                       "' is not cp437, utf8 or auto; using " + kept);
  }
  // A line with a modem is paced by it, unless the sysop asks: a virtual COM
  // port or a telnet-to-COM bridge has no real speed.
  if (settings.paceBps) style.paceBps = *settings.paceBps;
  if (!settings.paceNotUnderstood.empty())
    problems.push_back("JACKPOTR_PACE='" + settings.paceNotUnderstood +
                       "' is not a speed in bits per second or off; using " +
                       (has_modem ? std::string("none") : std::to_string(kDefaultPaceBps)));
  return style;
}

}  // namespace host
