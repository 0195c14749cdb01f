// host/line/cp437.h: the PC character set and Unicode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The Unicode character that CP437 byte b shows on a PC screen.
char32_t Cp437ToUnicode(std::uint8_t b);
// The CP437 byte for a Unicode character; '?' when it has none.
std::uint8_t UnicodeToCp437(char32_t c);
// A CP437 text as UTF-8.
std::string Cp437ToUtf8(const std::string& text);

// The UTF-8 bytes of what CP437 byte b shows, for b from 128 to 255.
std::string_view Cp437HighByteAsUtf8(std::uint8_t b);

// A caller's UTF-8 turned into CP437 for the game. ASCII (controls too)
// stays as it is; a character that CP437 has above 127 becomes that byte;
// anything else (characters CP437 lacks, stray continuation bytes, overlong
// forms, surrogates, 5- and 6-byte forms) is dropped, byte by byte where it
// is malformed. A character cut between two calls is joined.
class Utf8ToCp437 {
 public:
  void Decode(std::string_view utf8, std::string& cp437);
  // Whether Decode would hand utf8 on as it is: plain ASCII, with no
  // character under way.
  bool PassesAsIs(std::string_view utf8) const {
    if (missing_ > 0) return false;
    for (const char c : utf8)
      if (static_cast<std::uint8_t>(c) >= 0x80) return false;
    return true;
  }

 private:
  char32_t code_ = 0;
  int missing_ = 0;   // continuation bytes still to come
  int length_ = 0;    // of the character under way
};
// The next character of UTF-8 text at pos (moved past it), or kNotUtf8 for a
// malformed, overlong or surrogate form.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
char32_t NextUtf8Character(std::string_view text, std::size_t& pos);
// Whether text is well-formed UTF-8 throughout (plain ASCII is).
bool IsUtf8(std::string_view text);

// A plain ASCII character that stands in for CP437 byte b on a terminal that
// cannot show it: + - | for lines and corners, # for shades and blocks, the
// bare letter for an accented one.
char Cp437ToAscii(std::uint8_t b);

}  // namespace host
