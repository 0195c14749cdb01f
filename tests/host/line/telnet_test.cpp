// The telnet codec: what a client's bytes decode to, what is answered, and
// that neither depends on where the reads split the stream.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "host/line/telnet.h"

namespace {

// Telnet's bytes by name, so each case reads as the protocol does.
const std::string kIac = "\xFF", kDont = "\xFE", kDo = "\xFD", kWont = "\xFC", kWill = "\xFB",
                  kSb = "\xFA", kSe = "\xF0", kNop = "\xF1", kDataMark = "\xF2", kBreak = "\xF3",
                  kInterrupt = "\xF4", kGoAhead = "\xF9", kEraseChar = "\xF7",
                  kAreYouThere = "\xF6";
const std::string kBinary(1, '\0'), kEcho = "\x01", kSga = "\x03", kTtype = "\x18", kNaws = "\x1F",
                                    kLinemode = "\x22", kCompress2 = "\x56";
const std::string kHere = "\r\n[Yes]\r\n";

struct Case {
  const char* what;
  std::vector<std::string> reads;  // what the client sends, one read each
  std::string data, reply;
  int errors = 0;
};

struct Decoded {
  std::string data, reply;
  int errors;
};

Decoded Decode(const std::vector<std::string>& reads) {
  host::TelnetCodec codec;
  Decoded out;
  for (const std::string& read : reads) codec.Receive(read, out.data, out.reply);
  out.errors = codec.protocolErrors();
  return out;
}

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  const Decoded as_read = Decode(c.reads);
  EXPECT_EQ(as_read.data, c.data);
  EXPECT_EQ(as_read.reply, c.reply);
  EXPECT_EQ(as_read.errors, c.errors);
  // The same bytes one at a time: no sequence may depend on arriving whole.
  std::string all;
  for (const std::string& read : c.reads) all += read;
  std::vector<std::string> bytes;
  for (char b : all) bytes.emplace_back(1, b);
  const Decoded by_byte = Decode(bytes);
  EXPECT_EQ(by_byte.data, c.data);
  EXPECT_EQ(by_byte.reply, c.reply);
  EXPECT_EQ(by_byte.errors, c.errors);
}

}  // namespace

// Only what changes an option's state is answered: a client that repeats
// itself, or confirms what we said, gets nothing back, so no answer can
// start a loop. Refusals are repeated, as each asks for a change.
TEST(TelnetCodec, AnswersOnlyRequestsThatChangeAnOption) {
  for (const Case& c : {
           Case{"DO ECHO twice",
                {kIac + kDo + kEcho + kIac + kDo + kEcho},
                "",
                kIac + kWill + kEcho},
           Case{
               "DONT ECHO once it is on, then again, then DO",
               {kIac + kDo + kEcho, kIac + kDont + kEcho, kIac + kDont + kEcho, kIac + kDo + kEcho},
               "",
               kIac + kWill + kEcho + kIac + kWont + kEcho + kIac + kWill + kEcho},
           Case{"DONT and WONT of what is off",
                {kIac + kDont + kEcho + kIac + kWont + kSga + kIac + kDont + kTtype},
                "",
                ""},
           Case{"WILL SGA, again, WONT SGA, again",
                {kIac + kWill + kSga + kIac + kWill + kSga + kIac + kWont + kSga + kIac + kWont +
                 kSga},
                "",
                kIac + kDo + kSga + kIac + kDont + kSga},
           Case{"binary both ways",
                {kIac + kDo + kBinary + kIac + kWill + kBinary},
                "",
                kIac + kWill + kBinary + kIac + kDo + kBinary},
           Case{"the client may not echo", {kIac + kWill + kEcho}, "", kIac + kDont + kEcho},
           Case{"refused each time it is asked",
                {kIac + kWill + kNaws + kIac + kWill + kNaws + kIac + kDo + kTtype + kIac + kDo +
                 kLinemode + kIac + kDo + kTtype},
                "",
                kIac + kDont + kNaws + kIac + kDont + kNaws + kIac + kWont + kTtype + kIac + kWont +
                    kLinemode + kIac + kWont + kTtype},
           Case{"compression is refused like the rest",
                {kIac + kDo + kCompress2},
                "",
                kIac + kWont + kCompress2},
       }) {
    Check(c);
  }
}

TEST(TelnetCodec, DecodesCommandsAndSkipsSubnegotiations) {
  const std::string cr_nul("\r\0", 2);
  for (const Case& c : {
           Case{"plain data, Enter in every form left as it came",
                {"bet 25" + cr_nul + "x\r\ny\n"},
                "bet 25" + cr_nul + "x\r\ny\n",
                ""},
           Case{"IAC IAC is one 0xFF",
                {"a" + kIac + kIac + "b" + kIac + kIac + kIac + kIac},
                "a\xFF"
                "b\xFF\xFF",
                ""},
           Case{"IAC IAC split between reads",
                {"a" + kIac, kIac + "b"},
                "a\xFF"
                "b",
                ""},
           Case{"commands without meaning are dropped",
                {"1" + kIac + kNop + "2" + kIac + kDataMark + kIac + kBreak + kIac + kInterrupt +
                 kIac + kGoAhead + "3" + kIac + kSe + "4"},
                "1234",
                ""},
           Case{"IAC before an ordinary byte drops both", {"a" + kIac + "xb"}, "ab", ""},
           Case{"Erase Character is a backspace", {"ab" + kIac + kEraseChar}, "ab\b", ""},
           Case{"Are You There is answered each time",
                {kIac + kAreYouThere + "k" + kIac, kAreYouThere},
                "k",
                kHere + kHere},
           Case{"a negotiation split three ways",
                {kIac, kDo, kEcho + "go"},
                "go",
                kIac + kWill + kEcho},
           Case{"a window size skipped, split inside",
                {"<" + kIac + kSb + kNaws + std::string("\0", 1), "\x50\0" + kIac, kSe + ">"},
                "<>",
                ""},
           Case{"IAC IAC and bytes like SE inside a subnegotiation",
                {kIac + kSb + kTtype + "\0VT" + kIac + kIac + kSe + "100" + kIac + kSe + "z"},
                "z",
                ""},
           Case{"COMPRESS2 announced: what follows is not compressed",
                {kIac + kSb + kCompress2 + kIac + kSe + "plain"},
                "plain",
                ""},
           Case{"a subnegotiation cut short by a command: the command counts",
                {kIac + kSb + kTtype + "VT1" + kIac + kWill + kSga + "q"},
                "q",
                kIac + kDo + kSga,
                1},
           Case{"a subnegotiation cut short by Are You There",
                {kIac + kSb + kNaws + "\x01" + kIac + kAreYouThere + "r"},
                "r",
                kHere,
                1},
       }) {
    Check(c);
  }
}

// A subnegotiation that never ends holds nothing, however long it runs;
// past the bound the client has lost its kIac kSe and the caller's typing is
// data again.
TEST(TelnetCodec, ARunawaySubnegotiationIsBounded) {
  static_assert(std::is_trivially_copyable_v<host::TelnetCodec>,
                "the codec keeps no buffer of its own");
  const std::string longest(host::TelnetCodec::kMaxSubnegotiation, 'a');
  for (const Case& c : {
           Case{"the longest allowed is still skipped",
                {kIac + kSb + kNaws + longest + kIac + kSe + "z"},
                "z",
                ""},
           Case{"an escaped 0xFF counts once",
                {kIac + kSb + kNaws + longest.substr(1) + kIac + kIac + kIac + kSe + "z"},
                "z",
                ""},
           Case{"one byte more: it is lost, the rest is data",
                {kIac + kSb + kNaws + longest, "xyz" + kIac + kDo + kEcho},
                "yz",
                kIac + kWill + kEcho,
                1},
       }) {
    Check(c);
  }
  // Megabytes of it, in reads of the socket's size: the runaway ends at the
  // bound, once, and then everything is the caller's.
  host::TelnetCodec codec;
  std::string data, reply;
  codec.Receive(kIac + kSb + kTtype, data, reply);
  const std::string read(65536, 'v');
  for (int i = 0; i < 64; ++i) codec.Receive(read, data, reply);
  EXPECT_EQ(data.size(), 64 * read.size() - host::TelnetCodec::kMaxSubnegotiation - 1);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(codec.protocolErrors(), 1);
}

TEST(TelnetCodec, TheGamesBytesGoOutWithOnly0xFFDoubled) {
  struct SendCase {
    std::string data, wire;
  };
  for (const SendCase& c :
       {SendCase{"", ""}, SendCase{kIac, kIac + kIac},
        SendCase{"a" + kIac + kIac + "b", "a" + kIac + kIac + kIac + kIac + "b"},
        SendCase{"\r\n\r" + std::string("\0", 1), "\r\n\r" + std::string("\0", 1)},
        SendCase{kIac + kDo + kEcho, kIac + kIac + kDo + kEcho}}) {
    host::TelnetCodec codec;
    std::string wire = "kept";
    codec.Send(c.data, wire);
    EXPECT_EQ(wire, "kept" + c.wire);
    // and a client's decoder gets the game's bytes back
    std::string back, reply;
    host::TelnetCodec client;
    client.Receive(c.wire, back, reply);
    EXPECT_EQ(back, c.data);
    EXPECT_EQ(reply, "");
  }
}
