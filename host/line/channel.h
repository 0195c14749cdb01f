// host/line/channel.h: the far end of a UART's line: whatever stands in for the
// modem and the caller behind it. One class per kind of line: standard
// input/output, an inherited telnet socket, a real serial device, and an
// in-memory line for tests (host/line/channel_memory.h).
//
// Output collects in a buffer and leaves in one write() per burst: when the
// program next waits (Flush), when the buffer is large, and at the end.
// Input is read from the descriptor without ever blocking. Both are bounded:
// a line's own answers (telnet) count as output, and while either buffer is
// full the descriptor is left unread, so a caller who floods the line and
// never reads costs the program no more than the two buffers.
//
// Every byte the line delivers takes one way in, the same for every kind of
// line: telnet (on a line that speaks it), Enter folding (on a line that
// folds it), the terminal's answer to the charset question, the charset,
// then the input the driver reads. A read that none of them would change
// (a key typed, as a rule) goes into the input as it is, each stage having
// said so. A platform's class only moves bytes and says which of those
// stages its line has (LineKind).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/line/charset.h"
#include "host/line/charset_question.h"
#include "host/line/cp437.h"
#include "host/line/enter_folding.h"
#include "host/line/rlogin.h"
#include "host/line/telnet.h"
#include "host/wait.h"

namespace host {

// What a line does with the game's bytes beyond carrying them.
struct LineStyle {
  Charset charset = Charset::Cp437;
  int paceBps = 0;  // 0: no pacing
};

// The style of a line nobody set: one with a modem is CP437 and unpaced, any
// other auto and 9600; a charset stated for the caller (a drop file's, a
// board's) stands where the default would.
LineStyle DefaultLineStyle(bool has_modem, std::optional<Charset> stated_charset = std::nullopt);

// The style a line gets from the sysop's settings (host/settings.h:
// JACKPOTR_CHARSET, JACKPOTR_PACE), else the default. A value that is not
// understood adds a line to problems, and the default holds. A charset the
// drop file states (drop_file_charset) stands where the default would, so
// the caller is not asked; JACKPOTR_CHARSET still wins.
struct LineSettings;
LineStyle LineStyleFromSettings(const LineSettings& settings, bool has_modem, std::vector<std::string>& problems,
                                std::optional<Charset> drop_file_charset = std::nullopt);

struct ModemLines {
  bool carrier = true;       // DCD
  bool clearToSend = true;   // CTS
  bool dataSetReady = true;  // DSR
  bool ring = false;
};

// What kind of line a platform's class is, as the way in needs to know it:
// a telnet socket speaks telnet and folds Enter, an rlogin socket takes out
// the window's size and folds Enter, standard input and output folds Enter,
// a serial device does neither. A line speaks one protocol at most.
struct LineKind {
  bool speaksTelnet = false;  // commands stripped and answered; the game's 0xFF doubled
  bool foldsEnter = false;    // each kind of Enter one CR (EnterFolding)
  bool speaksRlogin = false;  // window-size messages taken out (RloginCodec)
};

class Channel : public WakeSource {
 public:
  explicit Channel(LineKind kind = {});
  ~Channel() override;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Receiving. Poll reads what the descriptor has without waiting, once
  // between two waits of the program (Flush); TakeByte hands out the next
  // byte that arrived.
  void Poll();
  bool TakeByte(std::uint8_t& byte);
  bool HasInput() const { return input_head_ < input_.size(); }

  // Sending. ReadyToSend is false only while the buffer is full and the
  // descriptor takes nothing (the transmit register stays busy).
  bool ReadyToSend();
  void SendByte(std::uint8_t byte);
  // The visit's last bytes, which put the caller's terminal back as the BBS
  // gave it: they leave also after a hang-up signal, while the line itself
  // is still there (a BBS that ends the door and keeps the caller), in one
  // try that never waits.
  void SendLast(std::string_view bytes);
  // Waits until the descriptor takes output or deadline_ms (NowMs scale)
  // passes; under the virtual clock the clock moves instead.
  void WaitForRoom(std::int64_t deadline_ms);

  // The modem's status lines, read once between two waits. A hang-up
  // signal or a dead line reads as no carrier; a dead line swallows what is
  // sent.
  ModemLines Lines();
  // DTR and RTS as the UART drives them. While RTS is low the UART takes no
  // input from this line.
  void SetControlLines(bool dtr, bool rts);
  // Whether the program listens (the UART's receive interrupt is on); a line
  // nobody listens to wakes no wait.
  void SetListening(bool on) { listening_ = on; }
  // The line is gone: end of file, an error, or a hang-up signal.
  bool dead() const;
  // Whether any byte has left for the caller yet.
  bool reachedCaller() const { return reached_caller_; }
  // Output has waited, none of it taken, for as long as the driver lets one
  // byte take to send (720 ticks): the caller no longer reads. The driver
  // sees this only while it sends; the program also waits for keys.
  bool SendTimedOut() const;

  // Whether a modem on the line paces what is sent (a serial device).
  virtual bool HasModem() const { return false; }
  // Animation steps on a line with no modem: the bytes of a step hold the
  // program as long as a modem of bps bits per second (10 bits a byte) would
  // take to send them. 0: no pacing, the whole animation leaves at once.
  void SetPace(int bps) { pace_bps_ = bps; }
  void SetStyle(const LineStyle& style);

  // The caller's charset. The game's bytes are CP437: on a UTF-8 line each
  // byte above 127 leaves as the UTF-8 of its character, and the caller's
  // UTF-8 arrives as CP437. Auto asks an ANSI caller's terminal once, before
  // the first screen: a two-byte character, then a cursor-position request;
  // a cursor one column on means UTF-8, two columns or no answer within
  // probe_ms means CP437. The answer never reaches the game, what the caller
  // types meanwhile does, and an answer that comes late is dropped. A caller
  // without ANSI is never asked: CP437.
  Charset SettleCharset(bool caller_has_ansi, int probe_ms = kProbeMs);
  Charset charset() const { return charset_; }
  // The window's size an rlogin client last sent; none on other lines.
  const std::optional<WindowSize>& windowSize() const { return rlogin_.windowSize(); }
  static constexpr int kProbeMs = 1500;

  // WakeSource
  WaitHandle Handle() const override;
  bool HasPending() const override { return listening_ && rts_ && HasInput(); }
  void Flush() override;
  // While output waits for a caller who does not read, the program looks
  // again now and then, so that it leaves once the caller reads again.
  std::int64_t NextEventMs() const override;
  bool Paces() const override;
  std::int64_t HeldUntilMs() const override;
  bool TakeWhileHeld() override;
  void SawNoInput() override;
  void SawInputOnly() override { drained_if_short_ = true; }

  // Pushes out what is pending, waiting up to timeout_ms for a slow reader.
  void Drain(int timeout_ms);

  static constexpr std::size_t kBurstBytes = 8192;    // written at once from here
  static constexpr std::size_t kOutputLimit = 65536;  // transmitter busy beyond
  static constexpr std::size_t kInputLimit = 65536;   // descriptor left unread beyond
  static constexpr std::int64_t kSendTimeoutMs = 39553;  // 720 ticks of 1193180/65536 Hz
  static constexpr std::int64_t kOutputRetryMs = 250;

  enum class Io { Some, Nothing, Lost };

 protected:
  // Reads what is there now into into (up to room bytes); sets got.
  virtual Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) = 0;
  // Writes up to size bytes without blocking; sets put.
  virtual Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) = 0;
  virtual ModemLines ReadLines() { return {}; }
  virtual void DriveLines(bool /*dtr*/, bool /*rts*/) {}
  // What a wait watches for the caller's input, and for room to write.
  virtual WaitHandle InputHandle() const { return kNoHandle; }
  virtual WaitHandle OutputHandle() const { return kNoHandle; }

  // For the subclasses: marking the line dead.
  void MarkLost();
  // Subclasses whose destructors restore their descriptors call this first,
  // so the last output leaves through them.
  void FinishOutput();

 private:
  void WriteSome();
  void ReadAvailable();  // Poll without the once-between-waits rule
  std::size_t OutputWaiting() const { return output_.size() - output_head_; }
  // The caller's bytes held here: for the game, and typed while the charset
  // question waits.
  std::size_t InputWaiting() const { return input_.size() - input_head_ + question_.held(); }
  // No room for what the descriptor holds (or for the answers it may need).
  bool ReadHeldBack() const { return InputWaiting() >= kInputLimit || OutputWaiting() >= kOutputLimit; }
  // The way in: raw bytes off the line through each stage this line has,
  // each passed over while it has nothing to do, into the input.
  void Receive(std::string_view raw);
  // Bytes that no stage would change (a key typed, as a rule) go straight
  // into the input, ahead of the way in; false, and nothing taken, when a
  // stage has work to do.
  bool PassedStraightIn(std::string_view raw);
  void ToInput(std::string_view bytes);  // the charset's decoding
  static std::string& Cleared(std::string& scratch) {
    scratch.clear();
    return scratch;
  }
  // The program's bytes as the line carries them.
  void Encode(std::string_view bytes);

  const LineKind kind_;
  std::string input_;
  std::size_t input_head_ = 0;
  std::string output_;
  std::size_t output_head_ = 0;
  bool lost_ = false;
  bool dtr_ = true;
  bool rts_ = true;
  bool finished_ = false;
  bool listening_ = true;
  bool reached_caller_ = false;
  std::int64_t stuck_since_ms_ = -1;  // when a write last found no room; -1 while output leaves
  bool looked_ = false;                    // the descriptor was read since the last wait
  bool drained_if_short_ = false;          // the last wait saw input alone on the line
  std::optional<ModemLines> lines_seen_;   // the status lines since the last wait
  int pace_bps_ = 0;
  Charset charset_ = Charset::Cp437;
  // The stages of the way in, and what each hands the next (kept between
  // reads, so that a read costs no allocation).
  TelnetCodec telnet_;
  RloginCodec rlogin_;
  EnterFolding enter_;
  CharsetQuestion question_;
  Utf8ToCp437 utf8_in_;
  std::string from_protocol_, folded_, unanswered_;
  // What one read takes off the descriptor, kept here rather than on the
  // stack, so that the calls below a key's read stay on few pages.
  static constexpr std::size_t kReadBytes = 4096;
  const std::unique_ptr<std::uint8_t[]> read_buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBytes);
  std::size_t step_bytes_ = 0;     // the game's bytes since the last flush
  std::int64_t held_until_ = 0;   // when a modem would have sent the last flush
};

// How much of bytes can be written now without cutting an escape sequence
// in two: all of it, or up to the ESC of a sequence it ends in the middle of.
// A console parses each write on its own, and wine's (as older Windows
// consoles) drops a sequence that a write cut.
std::size_t UncutLength(std::string_view bytes);

// The kinds of line. A terminal on in_fd (or out_fd) is switched to raw
// 8-bit mode for the channel's life; speed and format stay as they were.
std::unique_ptr<Channel> MakeStdioChannel(WaitHandle in, WaitHandle out);
// A connected socket that speaks telnet; the descriptor stays open after.
std::unique_ptr<Channel> MakeTelnetChannel(WaitHandle socket, std::string& problem);
// A connected socket whose rlogin hello is past (a door server's caller);
// the descriptor stays open after.
std::unique_ptr<Channel> MakeRloginChannel(WaitHandle socket, std::string& problem);
// A serial device, opened here; its line discipline becomes raw, its speed
// and format stay, DTR is not dropped at the end.
std::unique_ptr<Channel> MakeSerialDeviceChannel(const std::string& path, std::string& problem);

}  // namespace host
