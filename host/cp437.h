// host/cp437.h: the PC character set and Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The Unicode character that CP437 byte b shows on a PC screen.
char32_t Cp437ToUnicode(std::uint8_t b);
// The CP437 byte for a Unicode character; '?' when it has none.
std::uint8_t UnicodeToCp437(char32_t c);
// A CP437 text as UTF-8.
std::string Cp437ToUtf8(const std::string& text);
// A plain ASCII character that stands in for CP437 byte b on a terminal that
// cannot show it: + - | for lines and corners, # for shades and blocks, the
// bare letter for an accented one.
char Cp437ToAscii(std::uint8_t b);

}  // namespace host
