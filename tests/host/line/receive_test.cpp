// The one way in for the caller's bytes, whatever the line: telnet on a line
// that speaks it, Enter folding on a line that folds it, then the terminal's
// answer to the charset question and the charset, into the input.
#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"
#include "host/line/channel_memory.h"
#include "host/line/cp437.h"
#include "host/line/enter_folding.h"
#include "host/line/rlogin.h"
#include "host/line/telnet.h"
#include "support/test_support.h"

namespace {

using host::Charset;
using host::LineKind;

// What the platforms' lines are: a serial device, standard input and output,
// a telnet socket.
constexpr LineKind kRaw{.speaksTelnet = false, .foldsEnter = false};
constexpr LineKind kFolds{.speaksTelnet = false, .foldsEnter = true};
constexpr LineKind kTelnet{.speaksTelnet = true, .foldsEnter = true};
constexpr LineKind kRlogin{.foldsEnter = true, .speaksRlogin = true};

const std::string kIac = "\xFF";
const std::string kNop = kIac + "\xF1";
const std::string kDoEcho = kIac + "\xFD\x01";
// An rlogin client's window: 24 rows of 80 columns.
const std::string kWindow = testing_support::RloginWindowSize(24, 80);

std::string Input(host::MemoryLine& line) {
  std::string got;
  std::uint8_t byte = 0;
  while (line.TakeByte(byte)) got += static_cast<char>(byte);
  return got;
}

TEST(ReceivePath, EachLinePassesItsOwnStagesHoweverTheReadsCutIt) {
  struct Case {
    const char* what;
    LineKind kind;
    Charset charset;
    std::string wire;
    std::string input;     // what the game reads
    std::string answered;  // what went back on the line
  } cases[] = {
      {"a serial device keeps every byte", kRaw, Charset::Cp437, "go\r\n" + kDoEcho + "\xC3\xA9",
       "go\r\n" + kDoEcho + "\xC3\xA9", ""},
      {"standard input folds Enter and knows no telnet", kFolds, Charset::Cp437, "go\r\n" + kDoEcho + "\xC3\xA9",
       "go\r" + kDoEcho + "\xC3\xA9", ""},
      {"a telnet socket answers telnet, then folds", kTelnet, Charset::Cp437, "go\r\n" + kDoEcho + "\xC3\xA9",
       "go\r\xC3\xA9", kIac + "\xFB\x01"},
      {"telnet's CR NUL is one Enter", kTelnet, Charset::Cp437, std::string("a\r\0b", 4), "a\rb", ""},
      {"UTF-8 after telnet: a command inside a character", kTelnet, Charset::Utf8,
       "\xC3" + kNop + "\xA9\r\n", "\x82\r", ""},
      {"UTF-8 after folding", kFolds, Charset::Utf8, "\xE2\x96\x91\n\r!", "\xB0\r!", ""},
      {"UTF-8 on a raw line", kRaw, Charset::Utf8, "\xE2\x96\x91\r\n", "\xB0\r\n", ""},
      {"an rlogin socket takes out the window's size and knows no telnet", kRlogin, Charset::Cp437,
       "go\r\n" + kWindow + kDoEcho + "x", "go\r" + kDoEcho + "x", ""},
      {"the window's size inside a UTF-8 character", kRlogin, Charset::Utf8, "\xC3" + kWindow + "\xA9\r\n",
       "\x82\r", ""},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (chunk == 1 ? ", a byte a read" : ""));
      testing_support::ResetHost();
      host::MemoryLine line(c.kind);
      line.SetStyle({c.charset, 0});
      line.SetReadChunk(chunk);
      line.Inject(c.wire);
      EXPECT_EQ(Input(line), c.input);
      line.Flush();
      EXPECT_EQ(line.sent(), c.answered);
    }
  }
}

// Telnet's answers join the output when their request is read: after what
// the program sent before, ahead of what it sends next.
TEST(ReceivePath, TelnetsAnswersLeaveInTheOrderOfEvents) {
  testing_support::ResetHost();
  host::MemoryLine line(kTelnet);
  line.SendByte('a');
  line.Inject(kDoEcho);
  line.Poll();
  line.SendByte('b');
  line.SendByte(0xFF);  // the game's 0xFF is data: doubled
  line.Flush();
  EXPECT_EQ(line.sent(), "a" + kIac + "\xFB\x01" "b" + kIac + kIac);
  // Only a telnet line doubles it.
  for (const LineKind kind : {kFolds, kRlogin}) {
    host::MemoryLine raw(kind);
    raw.SendByte(0xFF);
    raw.Flush();
    EXPECT_EQ(raw.sent(), kIac);
  }
}

// The answer is looked for in the caller's bytes after telnet and folding:
// a telnet command inside it does not hide it, and the keys typed around it,
// in the same read or the next, reach the game in order, in the charset the
// answer settled.
TEST(ReceivePath, TheAnswerIsFoundBehindTelnetAndTheKeysAroundItKeepTheirOrder) {
  for (const std::size_t chunk : {0, 1}) {
    SCOPED_TRACE(chunk == 1 ? "a byte a read" : "one read");
    testing_support::ResetHost();
    host::MemoryLine line(kTelnet);
    line.SetStyle({Charset::Auto, 0});
    line.SetReadChunk(chunk);
    line.Inject("x\r\n\x1b[12" + kNop + ";2R\xC3\xA9y");
    const std::int64_t start = host::NowMs();
    EXPECT_EQ(line.SettleCharset(true), Charset::Utf8);
    EXPECT_EQ(host::NowMs(), start);  // the answer ended the wait
    EXPECT_EQ(Input(line), "x\r\x82y");
    line.Flush();
    EXPECT_EQ(line.sent(), std::string(host::CharsetQuestion::kText) + std::string(host::CharsetQuestion::kErase));
  }
}

// The stages of a line run one after the other on the whole of wire, each
// doing all of its work: what the caller's bytes must become.
std::string ThroughEachStage(LineKind kind, Charset charset, const std::string& wire, std::string& answers) {
  std::string bytes = wire;
  if (kind.speaksTelnet) {
    std::string data;
    host::TelnetCodec().Receive(bytes, data, answers);
    bytes = data;
  }
  if (kind.speaksRlogin) {
    std::string data;
    host::RloginCodec().Receive(bytes, data);
    bytes = data;
  }
  if (kind.foldsEnter) {
    std::string folded;
    host::EnterFolding().Fold(bytes, folded);
    bytes = folded;
  }
  if (charset == Charset::Utf8) {
    std::string decoded;
    host::Utf8ToCp437().Decode(bytes, decoded);
    bytes = decoded;
  }
  return bytes;
}

// A read that no stage would change goes into the input without passing
// through them. Whichever reads pass so and whichever do not, cut anywhere
// the line cuts them, the game gets what the stages make of the whole.
TEST(ReceivePath, ReadsNoStageChangesGoInAsTheStagesWouldMakeThem) {
  const std::string wires[] = {
      "5\b5\b\x7f",                                // keys typed
      "ab\r\ncd\n\rx\ry",                           // each kind of Enter between plain bytes
      std::string("\0a\r\0b\0", 6),                // NUL first, after CR and among keys
      std::string("1\r2\n3\r4\0" "5\n6\r7", 13),     // a key between an Enter and the next
      "\nfirst",                                     // the rest of the door's Enter
      "x" + kIac + kIac + "y" + kDoEcho + "z",       // data 0xFF, then a request, around keys
      "q" + kIac + "\xFA\x18\x01" + kIac + "\xF0r",  // a subnegotiation skipped
      "\xC3\xA9" "a\xE2\x96\x91" "b\xC3",           // UTF-8 among ASCII, cut at the end
      "\x1b[A\x1b[200~p\r\x1b[201~",                 // a terminal's keys pass untouched
      "\x80\xFE\x9F~",                               // bytes above 127 that are no IAC
      "a" + kWindow + "\r\n" + kWindow,                // the window's size between keys
      "\xFF\xFF\xFFs" + kWindow.substr(2) + "\xFFz",   // what only begins like it is data
  };
  const struct {
    LineKind kind;
    Charset charset;
  } lines[] = {{kRaw, Charset::Cp437}, {kFolds, Charset::Cp437}, {kTelnet, Charset::Cp437},
               {kRlogin, Charset::Cp437}, {kRaw, Charset::Utf8},  {kFolds, Charset::Utf8},
               {kTelnet, Charset::Utf8},  {kRlogin, Charset::Utf8}};
  for (const auto& l : lines) {
    for (const std::string& wire : wires) {
      std::string answers;
      const std::string expected = ThroughEachStage(l.kind, l.charset, wire, answers);
      for (const std::size_t chunk : {1, 2, 3, 5, 0}) {
        SCOPED_TRACE(testing::Message() << "telnet " << l.kind.speaksTelnet << ", folds " << l.kind.foldsEnter
                                        << ", UTF-8 " << (l.charset == Charset::Utf8) << ", reads of "
                                        << chunk << ": " << testing::PrintToString(wire));
        testing_support::ResetHost();
        host::MemoryLine line(l.kind);
        line.SetStyle({l.charset, 0});
        line.SetReadChunk(chunk);
        line.Inject(wire);
        EXPECT_EQ(Input(line), expected);
        line.Flush();
        EXPECT_EQ(line.sent(), answers);
      }
    }
  }
}

// The bytes that pass straight in still move Enter folding on: an LF or
// NUL after them is a key, not the tail of an Enter, in the next read too.
TEST(ReceivePath, AReadThatPassesStraightInEndsTheEnterBeforeIt) {
  for (const LineKind kind : {kFolds, kTelnet}) {
    SCOPED_TRACE(kind.speaksTelnet ? "telnet" : "standard input");
    testing_support::ResetHost();
    host::MemoryLine line(kind);
    line.SetReadChunk(1);
    line.Inject(std::string("\r5\n7\0", 6));
    EXPECT_EQ(Input(line), std::string("\r5\r7\0", 6));
  }
}

}  // namespace

