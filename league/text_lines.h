// league/text_lines.h: the league files' lines, in the score file's own
// style: fields separated by commas, texts between double quotes, whole
// numbers in plain digits, CR LF after every line. The league writes these
// files itself, so the reader is strict: anything else is garbled.
// Internal to the league folder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/address.h"
#include "league/errors.h"

constexpr std::size_t kLongestText = 80;

// Writing: a text between quotes, at most kLongestText characters; a quote
// inside becomes an apostrophe (as the score file keeps names) and a control
// character a "?", so no board can put terminal commands into another
// board's bulletins. A number as the score file writes it.
std::string Quoted(std::string_view text);
std::string NumberField(double value);

// One line's fields, with typed access that names the line in its errors.
class LineFields {
 public:
  LineFields(int line_number, std::vector<std::string> fields, std::vector<bool> quoted)
      : line_(line_number), fields_(std::move(fields)), quoted_(std::move(quoted)) {}
  std::size_t size() const { return fields_.size(); }
  std::string Text(std::size_t i, std::size_t longest = kLongestText) const;
  double Amount(std::size_t i) const;              // a whole amount of at most 15 digits
  std::int64_t Count(std::size_t i, std::int64_t highest) const;  // 0..highest
  std::string Date(std::size_t i) const;           // a real date MM-DD-YYYY
  std::string DateOrEmpty(std::size_t i) const;    // the same, or "" (a record never set)
  std::string Time(std::size_t i) const;           // HH:MM:SS
  FtnAddress Address(std::size_t i) const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  int line_;
  std::vector<std::string> fields_;
  std::vector<bool> quoted_;
};

// Reads a body line by line; every line must end in CR LF.
class LineReader {
 public:
  explicit LineReader(std::string_view body) : rest_(body) {}
  // The next line, which must have exactly `count` fields.
  LineFields Next(std::size_t count);
  bool AtEnd() const { return rest_.empty(); }
  // Throws when lines are left over.
  void ExpectEnd() const;

 private:
  std::string_view rest_;
  int line_ = 0;
};
