// host/line/cp437.cpp: the PC character set and Unicode.
#include "host/line/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace host {
namespace {

// Indexed by the CP437 byte value; Cp437ToUnicode, Cp437ToUtf8, the UTF-8 send table and the
// reverse lookup for input all read this one table, so changing an entry changes output and input
// together.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Stand-ins for 0x00 to 0x1F and 0x80 to 0xFF; the rest is ASCII already.
constexpr char kLowStandIns[] = " OO****oooo*****><|!PS_|^v><L-^v";
constexpr char kHighStandIns[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?" "?!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

// Writes one to three bytes only, which is enough because every kGlyphs entry is below 0x10000.
// For example, 0xE9 becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 = 0xA9.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The upper half of the table, ready to send.
const std::array<std::string, 128>& HighHalfAsUtf8() {
  // Built on first use; a function-local static is initialised once, even with threads.
  static const std::array<std::string, 128> table = [] {
    std::array<std::string, 128> t;
    for (int b = 128; b < 256; ++b) t[b - 128] = Utf8Of(kGlyphs[b]);
    return t;
  }();
  return table;
}

// The upper half by character, for the caller's input.
const std::array<std::pair<char32_t, std::uint8_t>, 128>& HighHalfByCharacter() {
  static const std::array<std::pair<char32_t, std::uint8_t>, 128> table = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 128> t;
    for (int b = 128; b < 256; ++b) t[b - 128] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
    // Pairs sort by character first, which lets HighByteOf binary-search by character.
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// The CP437 byte above 127 for c; 0 when there is none.
std::uint8_t HighByteOf(char32_t c) {
  const auto& table = HighHalfByCharacter();
  // Every byte stored here is 128 or more, so searching with byte 0 lands on the first pair for c,
  // if any. A result of 0 can therefore only mean "none".
  const auto at = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, std::uint8_t>{c, 0});
  return at != table.end() && at->first == c ? at->second : 0;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t b) { return kGlyphs[b]; }

std::uint8_t UnicodeToCp437(char32_t c) {
  // Printable ASCII maps to itself. Anything else takes the lowest byte whose glyph matches, or
  // '?' when none does.
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  for (int b = 0; b < 256; ++b)
    if (kGlyphs[b] == c) return static_cast<std::uint8_t>(b);
  return '?';
}

char Cp437ToAscii(std::uint8_t b) {
  // kLowStandIns holds exactly 32 characters before its terminator, one for each byte below 0x20.
  if (b < 0x20) return kLowStandIns[b];
  if (b >= 0x80) return kHighStandIns[b - 0x80];
  return b == 0x7F ? '^' : static_cast<char>(b);
}

std::string Cp437ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char b : text) out += Utf8Of(kGlyphs[b]);
  return out;
}

// b & 0x7F maps 128..255 onto 0..127; a byte below 128 would get the entry for b + 128.
std::string_view Cp437HighByteAsUtf8(std::uint8_t b) { return HighHalfAsUtf8()[b & 0x7F]; }

void Utf8ToCp437::Decode(std::string_view utf8, std::string& cp437) {
  for (const char ch : utf8) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (missing_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_ = (code_ << 6) | (b & 0x3F);
        if (--missing_ > 0) continue;
        // This gives the smallest code point that needs length_ bytes; anything below it is
        // overlong. For example, E0 80 80 decodes to 0, which is under 0x800, so it is dropped.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool valid = code_ >= kLeast[length_] && code_ <= 0x10FFFF &&
                           !(code_ >= 0xD800 && code_ <= 0xDFFF);
        if (valid)
          if (const std::uint8_t mapped = HighByteOf(code_); mapped != 0) cp437 += static_cast<char>(mapped);
        continue;
      }
      // Falls through, so the interrupting byte is handled below as ASCII or as a new lead.
      missing_ = 0;  // cut short: the lead is dropped, this byte starts afresh
    }
    if (b < 0x80) {
      cp437 += ch;
    } else if (b >= 0xC2 && b <= 0xF4) {
      length_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      missing_ = length_ - 1;
      // 0x7F >> length_ keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
      // for four. For example, C3 leaves 3, and a following A9 gives (3<<6)|0x29 = 0xE9.
      code_ = b & (0x7F >> length_);
    }
    // Stray continuation bytes, C0 and C1 (always overlong) and F5 to FF
    // (beyond Unicode, and the old 5- and 6-byte forms) are dropped.
  }
}

// Requires pos < text.size(). On a bad continuation byte, pos stops at that byte, so the next call
// starts there rather than skipping it.
char32_t NextUtf8Character(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int trail = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return kNotUtf8;
  }
  for (; trail > 0; --trail) {
    if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return kNotUtf8;
    code = code << 6 | (byte(pos++) & 0x3F);
  }
  // Rejects overlong forms, values past Unicode's last code point, and surrogate halves.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kNotUtf8;
  return code;
}

bool IsUtf8(std::string_view text) {
  // Empty text passes, since the loop never runs.
  for (std::size_t pos = 0; pos < text.size();)
    if (NextUtf8Character(text, pos) == kNotUtf8) return false;
  return true;
}

}  // namespace host
