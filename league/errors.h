// league/errors.h: the league's errors. Each one's text is what jpleague
// prints after "jpleague COMMAND: " when nothing catches it first.
#pragma once
#include <stdexcept>

// The settings file: what is missing or wrong, naming the key and the line.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A league file's text is garbled: it names the line.
class LeagueFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Anything else a command could not do: the mailer busy, a file that could
// not be read or written, the sequence numbers run out.
class LeagueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
