// The caller's charset on the line: CP437 out as UTF-8, UTF-8 in as CP437,
// the question that finds out which one the caller's terminal shows, and the
// sysop's settings for the charset and the pace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/settings.h"
#include "host/line/channel_memory.h"
#include "host/clock.h"
#include "host/line/cp437.h"
#include "host/wait.h"
#include "support/test_support.h"

namespace {

using host::Charset;

// What SettleCharset sends: a carriage return to column 1, e-acute as its two UTF-8 bytes, then
// the ANSI cursor-position request. A terminal that shows those bytes as one character answers
// column 2, and one that shows two CP437 characters answers column 3, which is what the cases
// below expect.
const std::string kQuestion = "\r\xC3\xA9\x1b[6n";
// Sent after the question: back to column 1, two spaces over whatever the question printed, then
// back to column 1 again.
const std::string kErase = "\r  \r";

// Every piece goes through the same decoder in turn, so a character cut between pieces has to be
// held by the decoder until the next piece completes it.
std::string Decoded(std::initializer_list<std::string> pieces) {
  host::Utf8ToCp437 decoder;
  std::string out;
  for (const std::string& piece : pieces) decoder.Decode(piece, out);
  return out;
}

// Polls once, then takes bytes until TakeByte reports that none are left.
std::string Input(host::MemoryLine& line) {
  std::string got;
  std::uint8_t byte = 0;
  line.Poll();
  while (line.TakeByte(byte)) got += static_cast<char>(byte);
  return got;
}

// A line on a freshly reset host, with the given charset and a pace of 0; Auto is the style under
// which SettleCharset asks its question.
struct Probe {
  host::MemoryLine line;
  explicit Probe(Charset style = Charset::Auto) {
    testing_support::ResetHost();
    line.SetStyle({style, 0});
  }
};

// Replaces any value already set, or removes the variable when value is null, so a null in a case
// means unset.
void Set(const char* name, const char* value) {
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

}  // namespace

// ASCII and controls pass unchanged, and a character CP437 has becomes its byte. A malformed,
// overlong, surrogate or unmapped sequence is dropped whole, and the ASCII byte after it is still
// kept.
TEST(Utf8FromTheCaller, CharactersCp437HasBecomeItsBytesEverythingElseIsDropped) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"ASCII and controls", "Ab1\r\b\x1b[A\x7f", "Ab1\r\b\x1b[A\x7f"},
      {"two bytes", "\xC3\xA9", "\x82"},
      {"three bytes", "\xE2\x96\x91\xE2\x95\x90", "\xB0\xCD"},
      {"no-break space", "\xC2\xA0", "\xFF"},
      {"not in CP437", "\xE2\x82\xAC" "a\xF0\x9F\x98\x80", "a"},
      {"the control pictures are no keys", "\xE2\x98\xBA\xE2\x8C\x82", ""},
      {"stray continuation bytes", "\x80" "a\xBF", "a"},
      {"overlong forms", "\xC0\x80\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAF" "b", "b"},
      // e-acute in three and four bytes, light shade in four: each would map
      {"overlong forms of CP437's characters", "\xE0\x83\xA9\xF0\x80\x83\xA9\xF0\x82\x96\x91" "b", "b"},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF" "c", "c"},
      {"beyond Unicode", "\xF4\x90\x80\x80\xF5\x80" "d", "d"},
      {"5- and 6-byte forms", "\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80" "e", "e"},
      {"a lead cut short", "\xC3" "f\xE2\x96" "g", "fg"},
      {"bytes that are never UTF-8", "\xFE\xFF" "h", "h"},
  };
  // c.what names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(Decoded({c.utf8}), c.cp437) << c.what;
  // Light shade arrives one byte per read; the decoder keeps the unfinished lead across calls and
  // yields 0xB0 once the third byte comes, followed by '!'.
  EXPECT_EQ(Decoded({"\xE2", "\x96", "\x91!"}), "\xB0!");  // cut between reads
}

TEST(Utf8Line, EveryHighByteLeavesAsItsCharacterAndComesBack) {
  host::MemoryLine line;
  line.SetStyle({Charset::Utf8, 0});
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Each byte is sent on its own, and Flush is needed before sent() shows any of them.
  for (char c : all) line.SendByte(static_cast<std::uint8_t>(c));
  line.Flush();
  // On a UTF-8 line the bytes below 128 leave unchanged and each byte from 128 up leaves as its
  // Cp437ToUtf8 form, so the expected wire is the first 128 bytes followed by the conversion of
  // the rest.
  EXPECT_EQ(line.sent(), host::Cp437ToUtf8(all.substr(128)).insert(0, all.substr(0, 128)));
  // Only the converted high half is fed back; getting exactly bytes 128 to 255 out again shows
  // that the mapping round-trips for every one of them.
  line.Inject(line.sent().substr(128));
  EXPECT_EQ(Input(line), all.substr(128));
}

// What the local screen shows where the terminal has no glyph: never a control
// or a raw high byte.
TEST(AsciiStandIns, EveryByteBecomesAPrintableAsciiCharacter) {
  for (int b = 0; b < 256; ++b) {
    const char c = host::Cp437ToAscii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b << " gives " << static_cast<int>(c);
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, b);
    }
  }
  // e-acute, the box's sides and the full block
  EXPECT_EQ(std::string({host::Cp437ToAscii(0x82), host::Cp437ToAscii(0xB3), host::Cp437ToAscii(0xC4),
                         host::Cp437ToAscii(0xDB)}),
            "e|-#");
}

// The line asks once per case, a well-formed answer decides the charset and is removed, and any
// reply that is not a well-formed answer reaches the game as ordinary keys. chunk cuts the reply
// into reads.
TEST(CharsetQuestion, TheAnswerDecidesAndNeverReachesTheGame) {
  struct Case {
    const char* what;
    std::string reply;  // what the caller's side sends after the question
    std::size_t chunk;  // bytes a read gets; 0 all
    Charset charset;
    std::string keys;   // what the game then reads
  } cases[] = {
      {"one column: UTF-8", "\x1b[12;2R", 0, Charset::Utf8, ""},
      {"two columns: CP437", "\x1b[12;3R", 0, Charset::Cp437, ""},
      {"keys around the answer are kept", "x\x1b[1;2R\r", 0, Charset::Utf8, "x\r"},
      {"an answer cut between reads", "\x1b[24;2R", 3, Charset::Utf8, ""},
      {"an arrow key before the answer", "\x1b[A\x1b[3;2R", 2, Charset::Utf8, "\x1b[A"},
      {"malformed: ordinary input", "\x1b[5;xR", 0, Charset::Cp437, "\x1b[5;xR"},
      {"very long: ordinary input", "\x1b[123456789012345;2R", 0, Charset::Cp437,
       "\x1b[123456789012345;2R"},
      {"cut short: ordinary input after the wait", "\x1b[5;", 0, Charset::Cp437, "\x1b[5;"},
      {"keys, then an answer cut short: in the order typed", "x\x1b[5;", 0, Charset::Cp437, "x\x1b[5;"},
      {"one number: ordinary input", "\x1b[2R", 0, Charset::Cp437, "\x1b[2R"},
      {"no row: ordinary input", "\x1b[;2R", 0, Charset::Cp437, "\x1b[;2R"},
      {"no column: ordinary input", "\x1b[5;R", 0, Charset::Cp437, "\x1b[5;R"},
      {"not a CSI: ordinary input", "\x1bO5;2R", 0, Charset::Cp437, "\x1bO5;2R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Auto probe for each case, so no answer or charset carries over from the case before.
    Probe p;
    // The reply is queued before SettleCharset runs, so it is already waiting when the question
    // goes out.
    p.line.Inject(c.reply);
    p.line.SetReadChunk(c.chunk);
    EXPECT_EQ(p.line.SettleCharset(true), c.charset);
    p.line.Flush();
    // Whatever the reply, the wire carries the question and the erase once each, and nothing else.
    EXPECT_EQ(p.line.sent(), kQuestion + kErase);
    EXPECT_EQ(Input(p.line), c.keys);
  }
}

TEST(CharsetQuestion, NoAnswerIsCp437AfterTheWaitAndALateAnswerIsDropped) {
  Probe p;
  const std::int64_t start = host::NowMs();
  EXPECT_EQ(p.line.SettleCharset(true), Charset::Cp437);
  // With no answer, the wait lasts exactly kProbeMs on the host clock.
  EXPECT_EQ(host::NowMs() - start, host::Channel::kProbeMs);
  // An answer that comes after the wait is still taken out, and the key typed after it is kept.
  p.line.Inject("\x1b[3;2Ry");
  EXPECT_EQ(Input(p.line), "y");
  p.line.Flush();
  p.line.Inject("\x1b[3;2R");  // only one answer was asked for
  EXPECT_EQ(Input(p.line), "\x1b[3;2R");
}

// Asking needs both an Auto style and an ANSI caller. Otherwise the charset comes back with
// nothing sent and no time spent: Auto without ANSI falls to CP437, and a fixed style stays as it
// was set.
TEST(CharsetQuestion, OnlyAnAutoLineAsksAndOnlyAnAnsiCaller) {
  for (const auto& [style, ansi, expected] :
       {std::tuple{Charset::Auto, false, Charset::Cp437}, std::tuple{Charset::Utf8, true, Charset::Utf8},
        std::tuple{Charset::Cp437, true, Charset::Cp437}}) {
    Probe p(style);
    const std::int64_t start = host::NowMs();
    EXPECT_EQ(p.line.SettleCharset(ansi), expected);
    p.line.Flush();
    EXPECT_EQ(p.line.sent(), "");
    EXPECT_EQ(host::NowMs(), start);
  }
}

// On a closed line the wait ends at once and the charset is CP437.
TEST(CharsetQuestion, AHangUpEndsTheWait) {
  Probe p;
  p.line.Close();
  const std::int64_t start = host::NowMs();
  EXPECT_EQ(p.line.SettleCharset(true), Charset::Cp437);
  EXPECT_EQ(host::NowMs(), start);
}

// Unset, the pace is 9600 without a modem and 0 with one, and the charset is Auto without a modem
// and CP437 with one. OFF, Off and 0 all turn pacing off, and 100000000 is the highest pace taken.
// A refused value leaves the default in place and adds one problem.
TEST(LineStyleSettings, AModemLineIsPacedOnlyWhenSetAndWordsIgnoreCase) {
  struct Case {
    bool modem;
    const char* charset;  // nullptr: unset
    const char* pace;
    Charset want_charset;
    int want_bps;
    bool problem;
  } cases[] = {
      {false, nullptr, nullptr, Charset::Auto, 9600, false},
      {true, nullptr, nullptr, Charset::Cp437, 0, false},
      {false, nullptr, "2400", Charset::Auto, 2400, false},
      {true, nullptr, "2400", Charset::Cp437, 2400, false},  // a COM port with no real speed behind it
      {true, "UTF-8", "OFF", Charset::Utf8, 0, false},
      {false, "Auto", "Off", Charset::Auto, 0, false},
      {false, "CP437", "0", Charset::Cp437, 0, false},
      {false, nullptr, "100000000", Charset::Auto, 100000000, false},
      {false, nullptr, "100000001", Charset::Auto, 9600, true},
      {false, nullptr, "-1", Charset::Auto, 9600, true},
      {false, nullptr, " 1200", Charset::Auto, 9600, true},
      {false, nullptr, "1200bps", Charset::Auto, 9600, true},
      {true, "ebcdic", nullptr, Charset::Cp437, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.modem ? "modem, " : "no modem, ") + (c.charset ? c.charset : "-") + ", " +
                 (c.pace ? c.pace : "-"));
    // Each case sets or clears both variables, so neither carries over from the case before.
    Set("JACKPOTR_CHARSET", c.charset);
    Set("JACKPOTR_PACE", c.pace);
    std::vector<std::string> problems;
    // The settings are read from the environment afresh for each case.
    const host::LineStyle style = host::LineStyleFromSettings(host::SettingsFromEnvironment().line, c.modem, problems);
    EXPECT_EQ(style.charset, c.want_charset);
    EXPECT_EQ(style.paceBps, c.want_bps);
    EXPECT_EQ(problems.size(), c.problem ? 1u : 0u);
  }
  // Both are cleared so that later tests see them unset.
  Set("JACKPOTR_CHARSET", nullptr);
  Set("JACKPOTR_PACE", nullptr);
}
