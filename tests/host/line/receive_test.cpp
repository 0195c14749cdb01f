// The one way in for the caller's bytes, whatever the line: telnet on a line
// that speaks it, Enter folding on a line that folds it, then the terminal's
// answer to the charset question and the charset, into the input.
#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"
#include "host/line/channel_memory.h"
#include "support/test_support.h"

namespace {

using host::Charset;
using host::LineKind;

// What the platforms' lines are: a serial device, standard input and output,
// a telnet socket.
constexpr LineKind kRaw{.speaksTelnet = false, .foldsEnter = false};
constexpr LineKind kFolds{.speaksTelnet = false, .foldsEnter = true};
constexpr LineKind kTelnet{.speaksTelnet = true, .foldsEnter = true};

const std::string kIac = "\xFF";
const std::string kNop = kIac + "\xF1";
const std::string kDoEcho = kIac + "\xFD\x01";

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
  host::MemoryLine raw(kFolds);
  raw.SendByte(0xFF);
  raw.Flush();
  EXPECT_EQ(raw.sent(), kIac);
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

}  // namespace
