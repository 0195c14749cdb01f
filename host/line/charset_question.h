// host/line/charset_question.h: the charset question as the caller's bytes
// meet it: the terminal's answer, a cursor-position report, taken out of
// them, and what the caller types until the question ends held back.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

class CharsetQuestion {
 public:
  // A two-byte character, then a cursor-position request: where the cursor
  // went shows how the terminal took the character. kErase wipes it after.
  static constexpr std::string_view kText = "\r\xC3\xA9\x1b[6n";
  static constexpr std::string_view kErase = "\r  \r";

  // The question went out: its answer is looked for, the caller's keys held.
  void Asked();
  // Whether the answer has yet to come.
  bool waiting() const { return state_ == State::Waiting; }
  // Whether the caller's bytes pass here: from the question to its end, and
  // after it went unanswered, until the late answer came.
  bool Watching() const { return state_ != State::Idle; }
  // Takes the answer out of bytes. Until the question ends the rest is held,
  // so that the caller's keys reach the game in the order typed and in the
  // charset the answer settles; after it, the rest is appended to rest.
  void Take(std::string_view bytes, std::string& rest);
  // The question ends, answered or not. Returns the answer's column (0 when
  // none came; one that comes late is still dropped) and hands over what
  // the caller typed meanwhile, a report cut short by the deadline among it.
  int End(std::string& typed);
  // The caller's bytes held here.
  std::size_t held() const { return typed_.size() + report_.size(); }

 private:
  enum class State { Idle, Waiting, Answered, Late };

  State state_ = State::Idle;
  int column_ = 0;      // the answer's
  std::string report_;  // a cursor report under way
  std::string typed_;   // the caller's bytes until the question ends
};

}  // namespace host
