// common/format.cpp: text and money helpers.
#include "common/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string NumberText(double number) {
  std::string text = SignedNumberText(number);
  if (!text.empty() && text[0] != '-') text.erase(0, 1);
  return text;
}

std::string SignedNumberText(double number) {
  char buf[64];
  if (std::isfinite(number) && std::fabs(number) < 1e16 && number == std::trunc(number)) {
    std::snprintf(buf, sizeof buf, "%.0f", number);
  } else {
    auto result = std::to_chars(buf, buf + sizeof buf - 1, number);
    *result.ptr = '\0';
  }
  std::string text = buf;
  if (text == "-0") text = "0";
  if (text[0] != '-') text.insert(text.begin(), ' ');
  return text;
}

int CenterBlanks(std::size_t length) {
  if (length >= 79) return 0;
  const int twice = 80 - static_cast<int>(length);  // twice the exact number of blanks
  int blanks = twice / 2;
  if (twice % 2 != 0 && blanks % 2 != 0) ++blanks;  // a half goes to the even neighbour
  return blanks;
}

std::string CenterText(std::string_view text) {
  return std::string(static_cast<std::size_t>(CenterBlanks(text.size())), ' ') + std::string(text);
}

std::string PadLeft(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string StripCommas(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ',') out += c;
  return out;
}

std::string InsertCommas(std::string_view digits) {
  std::string out(digits);
  if (out.size() <= 3) return out;
  for (int pos = static_cast<int>(out.size()) - 3; pos > 0; pos -= 3) out.insert(static_cast<std::size_t>(pos), ",");
  return out;
}

std::string MoneyText(double amount) { return "$" + InsertCommas(NumberText(amount)); }

double NumericPrefix(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string number;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) number += text[pos++];
  bool point = false;
  bool digits = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
  }
  if (!digits) return 0;
  // A whole number of up to 15 digits is exact as a double: no need for
  // strtod, which the console would otherwise run for every line it prints.
  double value = 0;
  const bool sign = number[0] == '-' || number[0] == '+';
  if (!point && number.size() - (sign ? 1 : 0) <= 15) {
    std::int64_t whole = 0;
    for (std::size_t i = sign ? 1 : 0; i < number.size(); ++i) whole = whole * 10 + (number[i] - '0');
    value = number[0] == '-' ? -static_cast<double>(whole) : static_cast<double>(whole);
  } else {
    value = std::strtod(number.c_str(), nullptr);
  }
  // Held to the 32-bit range so every use can take it as a whole number.
  return std::fmax(-2147483647.0, std::fmin(2147483647.0, value));
}

std::string WithoutControlCharacters(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
  return name;
}

namespace frame {

std::string Rule(char left, char right) { return left + std::string(kInnerWidth, kHorizontal) + right; }

std::string Framed(std::string_view inner) {
  return kVertical + PadRight(inner.substr(0, std::min(inner.size(), kInnerWidth)), kInnerWidth) + kVertical;
}

}  // namespace frame
