// host/line/channel.cpp: Channel, what every far end shares: the buffering both
// ways, the one way in for the caller's bytes, the charset and its question.
//
// A platform's class only moves bytes, drives and reads the modem lines and names its kind of line
// (`LineKind`: speaks telnet or rlogin, folds Enter); every byte received then takes one way in,
// here: telnet on a line that speaks it (telnet.cpp: our own codec, the same on every system:
// commands stripped, options answered, never started, subnegotiations skipped without being
// stored) or rlogin's window-size messages taken out on an rlogin line (rlogin.cpp), Enter folding
// (enter_folding.cpp) on standard input/output and the telnet socket, the terminal's answer to the
// charset question taken out (charset_question.cpp; the keys typed until the question ends wait,
// then follow in order), the charset (UTF-8 to CP437), then the input the UART takes. Output
// collects and leaves in one write per burst; a descriptor and its modem lines are read once per
// burst too (each wait reads them again, a paced step's wait that ran out with nothing to read
// stands for that look, and after a wait that saw input alone a short read stands for the look that
// would find the line empty), not once per byte the driver sends. Input and output hold 64 KB each;
// telnet's answers count as output, and while either is full the descriptor is left unread, so a
// flood that is never read costs nothing more. The caller's charset is UTF-8 or CP437 (on a UTF-8
// line the game's bytes above 127 leave as UTF-8 and the caller's UTF-8 arrives as CP437), settled
// by the question where the style says auto.
#include "host/line/channel.h"

#include <algorithm>
#include <utility>

#include "host/clock.h"

namespace host {

Channel::Channel(LineKind kind) : kind_(kind) { AddWakeSource(this); }

Channel::~Channel() { RemoveWakeSource(this); }

bool Channel::dead() const { return lost_ || HangupRequested(); }

void Channel::MarkLost() {
  lost_ = true;
  output_.clear();
  output_head_ = 0;
}

void Channel::Poll() {
  // A descriptor costs a system call to look at: once between two waits is
  // enough, since every wait looks at it again (a hang-up shows there too).
  if (looked_) return;  // set only on a line with a descriptor
  looked_ = InputHandle() != kNoHandle;
  ReadAvailable();
}

// Defined ahead of the read that asks it, so that it is part of that read.
inline bool Channel::PassedStraightIn(std::string_view raw) {
  const bool decode = charset_ == Charset::Utf8;
  if (question_.Watching() || (kind_.speaksTelnet && !telnet_.PassesAsIs(raw)) ||
      (kind_.speaksRlogin && !rlogin_.PassesAsIs(raw)) || (decode && !utf8_in_.PassesAsIs(raw)))
    return false;
  if (kind_.foldsEnter) {
    // Asked last: it takes the bytes when they pass.
    if (reached_caller_) enter_.CallerReached();
    if (!enter_.PassUnchanged(raw)) return false;
  }
  input_.append(raw);
  return true;
}

void Channel::ReadAvailable() {
  if (lost_ || finished_) return;
  if (input_head_ > 0 && input_head_ * 2 >= input_.size()) {
    input_.erase(0, input_head_);
    input_head_ = 0;
  }
  if (OutputWaiting() >= kOutputLimit) WriteSome();  // room for the line's answers
  // After a wait that saw input and nothing else on the descriptor, a read
  // that gets less than it asked for has emptied it: a second read would only
  // say so (an end of the line that comes since shows at the next wait).
  const bool drained_if_short = std::exchange(drained_if_short_, false) && InputHandle() != kNoHandle;
  std::uint8_t* const buffer = read_buffer_.get();
  // One look takes at most a buffer's worth, so that bytes which become
  // nothing (telnet commands) cannot keep the program reading.
  for (std::size_t budget = kInputLimit; budget > 0 && !ReadHeldBack();) {
    std::size_t got = 0;
    const std::size_t room = std::min({kReadBytes, budget, kInputLimit - InputWaiting()});
    const Io result = ReadRaw(buffer, room, got);
    if (result == Io::Lost) {
      MarkLost();
      return;
    }
    if (result == Io::Nothing || got == 0) return;
    budget -= got;
    const std::string_view raw(reinterpret_cast<const char*>(buffer), got);
    if (!PassedStraightIn(raw)) Receive(raw);
    if (drained_if_short && got < room) return;
  }
}

void Channel::Receive(std::string_view raw) {
  // Each stage the line has hands on what it makes, and the last one at work
  // writes straight into the input, so no stage's result is copied again
  // for nothing. Passed over: a stage the line lacks, the question's while
  // none is under way, the charset's on a CP437 line.
  const bool answer = question_.Watching();
  const bool decode = charset_ == Charset::Utf8;
  std::string_view bytes = raw;
  if (kind_.speaksTelnet) {
    const bool more = kind_.foldsEnter || answer || decode;
    std::string& out = more ? Cleared(from_protocol_) : input_;
    telnet_.Receive(bytes, out, output_);  // its answers leave ahead of what the program sends next
    if (!more) return;
    bytes = out;
  } else if (kind_.speaksRlogin) {
    const bool more = kind_.foldsEnter || answer || decode;
    std::string& out = more ? Cleared(from_protocol_) : input_;
    rlogin_.Receive(bytes, out);
    if (!more) return;
    bytes = out;
  }
  if (kind_.foldsEnter) {
    const bool more = answer || decode;
    std::string& out = more ? Cleared(folded_) : input_;
    if (reached_caller_) enter_.CallerReached();
    enter_.Fold(bytes, out);
    if (!more) return;
    bytes = out;
  }
  if (answer) {
    question_.Take(bytes, Cleared(unanswered_));
    bytes = unanswered_;
  }
  ToInput(bytes);
}

void Channel::ToInput(std::string_view bytes) {
  if (charset_ == Charset::Utf8)
    utf8_in_.Decode(bytes, input_);
  else
    input_.append(bytes);
}

void Channel::Encode(std::string_view bytes) {
  if (kind_.speaksTelnet)
    telnet_.Send(bytes, output_);
  else
    output_.append(bytes);
}

bool Channel::TakeByte(std::uint8_t& byte) {
  if (!HasInput()) Poll();
  if (!HasInput()) return false;
  byte = static_cast<std::uint8_t>(input_[input_head_++]);
  return true;
}

bool Channel::ReadyToSend() {
  if (dead()) return true;  // a dead line swallows everything at once
  if (output_.size() - output_head_ < kOutputLimit) return true;
  WriteSome();
  return dead() || output_.size() - output_head_ < kOutputLimit;
}

void Channel::SendByte(std::uint8_t byte) {
  if (dead()) return;
  ++step_bytes_;
  // A byte that stays one byte goes on directly: this runs for every byte
  // of every screen.
  if (byte >= 0x80 && charset_ == Charset::Utf8)
    Encode(Cp437HighByteAsUtf8(byte));
  else if (kind_.speaksTelnet)
    TelnetCodec::SendByte(static_cast<char>(byte), output_);
  else
    output_ += static_cast<char>(byte);
  // A burst's worth leaves at once; but once a write found no room, the line
  // is looked at again only at the next wait or when the buffer is full, not
  // for every byte (a call per byte costs much on some systems).
  if (OutputWaiting() >= kBurstBytes && stuck_since_ms_ < 0) WriteSome();
}

void Channel::SendLast(std::string_view bytes) {
  if (lost_ || finished_) return;
  Encode(bytes);
  WriteSome();
}

void Channel::WriteSome() {
  if (output_head_ >= output_.size()) {
    stuck_since_ms_ = -1;
    return;
  }
  if (lost_) return MarkLost();
  std::size_t put = 0;
  const Io result = WriteRaw(reinterpret_cast<const std::uint8_t*>(output_.data()) + output_head_,
                             output_.size() - output_head_, put);
  if (result == Io::Lost) return MarkLost();
  output_head_ += put;
  if (put > 0) {
    reached_caller_ = true;
    stuck_since_ms_ = -1;
  } else if (stuck_since_ms_ < 0) {
    stuck_since_ms_ = NowMs();
  }
  if (output_head_ >= output_.size()) {
    output_.clear();
    output_head_ = 0;
  } else if (output_head_ >= kBurstBytes) {
    output_.erase(0, output_head_);
    output_head_ = 0;
  }
}

void Channel::Flush() {
  looked_ = false;  // the program waits: what the line has may have changed
  drained_if_short_ = false;
  lines_seen_.reset();
  if (finished_) return;
  const std::size_t bytes = std::exchange(step_bytes_, 0);
  WriteSome();
  held_until_ = 0;
  if (pace_bps_ > 0 && bytes > 0)
    held_until_ = NowMs() + (static_cast<std::int64_t>(bytes) * 10000 + pace_bps_ / 2) / pace_bps_;
}

bool Channel::SendTimedOut() const {
  return stuck_since_ms_ >= 0 && !dead() && !finished_ && NowMs() - stuck_since_ms_ >= kSendTimeoutMs;
}

std::int64_t Channel::NextEventMs() const {
  if (OutputWaiting() == 0 || dead() || finished_) return kNoDeadline;
  return NowMs() + kOutputRetryMs;
}

bool Channel::Paces() const { return pace_bps_ > 0 && !finished_ && !dead(); }

std::int64_t Channel::HeldUntilMs() const { return Paces() ? held_until_ : 0; }

bool Channel::TakeWhileHeld() {
  ReadAvailable();
  return !dead();
}

void Channel::SawNoInput() {
  // The wait ended at its time with nothing to read: no need to look again
  // before the next wait.
  if (InputHandle() != kNoHandle) looked_ = true;
}

void Channel::WaitForRoom(std::int64_t deadline_ms) {
  const WaitHandle out = OutputHandle();
  if (out != kNoHandle && !clock::IsVirtual()) {
    const std::int64_t left = deadline_ms - NowMs();
    if (left > 0 && WaitWritable(out, static_cast<int>(left))) WriteSome();
    return;
  }
  if (out != kNoHandle && WaitWritable(out, 0)) return WriteSome();
  SleepUntil(deadline_ms);
}

void Channel::Drain(int timeout_ms) {
  const WaitHandle out = OutputHandle();
  // Real waits only: the end of a visit must not move a test's clock.
  for (int waited = 0;; waited += 50) {
    WriteSome();
    if (lost_ || output_head_ >= output_.size()) return;
    if (out == kNoHandle || waited >= timeout_ms) return;
    WaitWritable(out, 50);
  }
}

void Channel::FinishOutput() {
  if (finished_) return;
  if (!HangupRequested()) Drain(2000);
  finished_ = true;
}

ModemLines Channel::Lines() {
  // Read once a burst like the input: the driver asks for CTS before every
  // byte it sends. A line held back by CTS waits, and the wait reads again.
  // Once both were read since the last wait (only a line with a descriptor
  // keeps them), the answer stands without asking the line again.
  if (!(looked_ && lines_seen_)) {
    Poll();
    if (!lines_seen_ || InputHandle() == kNoHandle) lines_seen_ = ReadLines();
  }
  ModemLines lines = *lines_seen_;
  if (dead()) {
    lines.carrier = false;
    lines.clearToSend = true;
  }
  return lines;
}

void Channel::SetControlLines(bool dtr, bool rts) {
  if (dtr == dtr_ && rts == rts_) return;
  dtr_ = dtr;
  rts_ = rts;
  DriveLines(dtr, rts);
}

void Channel::SetStyle(const LineStyle& style) {
  SetPace(style.paceBps);
  charset_ = style.charset;
}

Charset Channel::SettleCharset(bool caller_has_ansi, int probe_ms) {
  if (charset_ != Charset::Auto) return charset_;
  charset_ = Charset::Cp437;
  if (!caller_has_ansi || dead()) return charset_;

  Encode(CharsetQuestion::kText);
  question_.Asked();
  const std::int64_t deadline = NowMs() + probe_ms;
  for (;;) {
    ReadAvailable();
    if (!question_.waiting() || dead() || NowMs() >= deadline) break;
    // What the caller typed fills the input: an answer behind it is never read.
    if (ReadHeldBack()) break;
    if (WaitForHandle(InputHandle(), deadline) == Woke::Hangup) break;
  }
  std::string typed;
  // The answer's column counts from the carriage return's column 1.
  if (question_.End(typed) == 2) charset_ = Charset::Utf8;
  Encode(CharsetQuestion::kErase);
  ToInput(typed);
  return charset_;
}

WaitHandle Channel::Handle() const {
  if (!listening_ || lost_ || finished_ || ReadHeldBack()) return kNoHandle;
  return InputHandle();
}

std::size_t UncutLength(std::string_view bytes) {
  // Longer than any sequence the game sends: an ESC further back is done with.
  constexpr std::size_t kLongestSequence = 32;
  const std::size_t from = bytes.size() > kLongestSequence ? bytes.size() - kLongestSequence : 0;
  const std::size_t at = bytes.find_last_of('\x1b');
  if (at == std::string_view::npos || at < from) return bytes.size();
  const std::string_view rest = bytes.substr(at + 1);
  if (rest.empty()) return at;
  // ESC [, parameters and intermediates (0x20 to 0x3F), a final byte (0x40 to
  // 0x7E); or ESC, intermediates (0x20 to 0x2F), a final byte. Anything else
  // there is no sequence at all and is written as it is.
  const bool csi = rest[0] == '[';
  const char highest_before_final = csi ? 0x3F : 0x2F;
  for (std::size_t i = csi ? 1 : 0; i < rest.size(); ++i)
    if (rest[i] < 0x20 || rest[i] > highest_before_final) return bytes.size();
  return at;
}

}  // namespace host
