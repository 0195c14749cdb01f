// serve/check.h: the sysop's two commands beside serving: what the server
// would serve (--check), and setting a board's secret (--secret).
#pragma once
#include <iosfwd>
#include <string>

namespace serve {

// Says where the server would listen and each board it would serve, then
// every problem of the settings; 0 when there is none, else 1.
int Check(const std::string& settings_path, std::ostream& out);

// Reads a secret (one line) from in and stores its hash as board tag's
// secret in the settings file, adding the board when it is not there; the
// file is made or kept readable by its owner alone. 0 when done; else 1,
// after a line on err.
int SetSecret(const std::string& settings_path, const std::string& tag, std::istream& in, std::ostream& err);

}  // namespace serve
