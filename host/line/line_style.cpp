// host/line/line_style.cpp: the caller's charset and the pace of a line, from the
// sysop's settings.
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/line/channel.h"
#include "host/clock.h"

namespace host {
namespace {

constexpr char kEsc = '\x1b';
// Where the cursor goes shows how the terminal took a two-byte character.
constexpr std::string_view kCharsetQuestion = "\r\xC3\xA9\x1b[6n";
constexpr std::string_view kEraseQuestion = "\r  \r";
constexpr std::size_t kLongestReport = 16;

enum class Report { Partial, Complete, Not };

// Whether text (starting with ESC) is a cursor-position report ESC[row;colR
// or the start of one.
Report MatchReport(std::string_view text, int& column) {
  if (text.size() > kLongestReport) return Report::Not;
  if (text.size() >= 2 && text[1] != '[') return Report::Not;
  int numbers = 0, digits = 0, value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 5) return Report::Not;  // no screen is that large; nor may the value overflow
      value = value * 10 + (c - '0');
    } else if (c == ';' && numbers == 0 && digits > 0) {
      numbers = 1;
      digits = value = 0;
    } else if (c == 'R' && numbers == 1 && digits > 0 && i + 1 == text.size()) {
      column = value;
      return Report::Complete;
    } else {
      return Report::Not;
    }
  }
  return Report::Partial;
}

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

LineStyle LineStyleFromEnvironment(bool has_modem, std::vector<std::string>& problems,
                                   std::optional<Charset> drop_file_charset) {
  LineStyle style;
  style.charset = drop_file_charset ? *drop_file_charset : has_modem ? Charset::Cp437 : Charset::Auto;
  style.paceBps = has_modem ? 0 : kDefaultPaceBps;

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

void Channel::SetStyle(const LineStyle& style) {
  SetPace(style.paceBps);
  charset_ = style.charset;
}

Charset Channel::SettleCharset(bool caller_has_ansi, int probe_ms) {
  if (charset_ != Charset::Auto) return charset_;
  charset_ = Charset::Cp437;
  if (!caller_has_ansi || dead()) return charset_;

  Encode(kCharsetQuestion, output_);
  probing_ = true;
  report_column_ = 0;
  const std::int64_t deadline = NowMs() + probe_ms;
  for (;;) {
    ReadAvailable();
    if (!probing_ || dead() || NowMs() >= deadline) break;
    // What the caller typed fills the input: an answer behind it is never read.
    if (ReadHeldBack()) break;
    if (WaitForHandle(InputHandle(), deadline) == Woke::Hangup) break;
  }
  const bool answered = !probing_;
  probing_ = false;
  late_report_ = !answered;
  // The answer's column counts from the carriage return's column 1.
  if (answered && report_column_ == 2) charset_ = Charset::Utf8;
  Encode(kEraseQuestion, output_);
  // A report cut short by the deadline was not one: ordinary input.
  std::string typed = std::move(typed_) + std::exchange(report_, {});
  typed_.clear();
  DecodeCharset(typed);
  return charset_;
}

void Channel::Receive(std::string_view bytes) {
  const bool asking = probing_;
  std::string rest;
  if (probing_ || late_report_ || !report_.empty()) {
    TakeCursorReports(bytes, rest);
    bytes = rest;
  }
  if (asking) {
    typed_.append(bytes);  // decoded in order once the charset is known
    return;
  }
  DecodeCharset(bytes);
}

void Channel::TakeCursorReports(std::string_view bytes, std::string& rest) {
  for (const char c : bytes) {
    if (report_.empty() && c != kEsc) {
      rest += c;
      continue;
    }
    report_ += c;
    int column = 0;
    const Report match = MatchReport(report_, column);
    if (match == Report::Partial) continue;
    if (match == Report::Complete) {
      if (probing_) {
        report_column_ = column;
        probing_ = false;
      } else {
        late_report_ = false;  // the late answer, dropped
      }
      report_.clear();
      continue;
    }
    // Not a report: ordinary input, except an ESC that may start one.
    const bool restart = c == kEsc && report_.size() > 1;
    rest.append(report_, 0, report_.size() - (restart ? 1 : 0));
    report_ = restart ? std::string(1, kEsc) : std::string();
  }
  // After the question, a report must come whole in one read: a lone ESC
  // key never waits for the next byte.
  if (!probing_ && !report_.empty()) rest += std::exchange(report_, {});
}

void Channel::DecodeCharset(std::string_view bytes) {
  if (charset_ == Charset::Utf8)
    utf8_in_.Decode(bytes, input_);
  else
    input_.append(bytes);
}

}  // namespace host
