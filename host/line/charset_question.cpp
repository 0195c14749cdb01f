// host/line/charset_question.cpp: CharsetQuestion, the terminal's answer found
// among the caller's bytes.
#include "host/line/charset_question.h"

#include <utility>

namespace host {
namespace {

constexpr char kEsc = '\x1b';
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

}  // namespace

void CharsetQuestion::Asked() {
  state_ = State::Waiting;
  column_ = 0;
}

void CharsetQuestion::Take(std::string_view bytes, std::string& rest) {
  std::string& kept = state_ == State::Late ? rest : typed_;
  for (const char c : bytes) {
    // Only one answer was asked for: once it came, a report is typing.
    const bool expected = state_ == State::Waiting || state_ == State::Late;
    if (!expected || (report_.empty() && c != kEsc)) {
      kept += c;
      continue;
    }
    report_ += c;
    int column = 0;
    const Report match = MatchReport(report_, column);
    if (match == Report::Partial) continue;
    if (match == Report::Complete) {
      if (state_ == State::Waiting) {
        column_ = column;
        state_ = State::Answered;
      } else {
        state_ = State::Idle;  // the late answer, dropped
      }
      report_.clear();
      continue;
    }
    // Not a report: ordinary input, except an ESC that may start one.
    const bool restart = c == kEsc && report_.size() > 1;
    kept.append(report_, 0, report_.size() - (restart ? 1 : 0));
    report_ = restart ? std::string(1, kEsc) : std::string();
  }
  // After the question, a report must come whole in one read: a lone ESC
  // key never waits for the next byte.
  if (state_ != State::Waiting && !report_.empty()) kept += std::exchange(report_, {});
}

int CharsetQuestion::End(std::string& typed) {
  const int column = state_ == State::Answered ? column_ : 0;
  state_ = state_ == State::Waiting ? State::Late : State::Idle;
  typed = std::exchange(typed_, {}) + std::exchange(report_, {});
  return column;
}

}  // namespace host
