// host/access.h: who besides the owner may use a file. The league's keys must
// be the owner's and the group's alone; the scoreboard is for everyone. On a
// POSIX system these are the mode bits. Windows has none: there "others" are
// the groups that take in any user (Everyone, Users, Authenticated Users,
// Guests, Anonymous), and the file's access list says what they may do.
#pragma once
#include <string>
#include <string_view>

#include "host/files.h"

namespace host {

// True when users other than the file's owner and its group may read, write
// or run the file at path. False when the file cannot be looked at.
bool OpenToOthers(std::string_view path);

// What a sysop does on this system to close the file at path to others (its
// owner keeps it): chmod's line on POSIX; on Windows, after a sentence that
// says what they do, the install guide's icacls lines for the folder the file
// lies in, then one that gives the file the folder's list, one a line.
std::string CommandClosingToOthers(std::string_view path);

// Lets everyone read the file at path; only its owner writes, and nobody runs
// it, whatever the umask or the file's earlier mode gave it (on Windows:
// Everyone may read; what the folder hands down stays as it is). Empty on
// success, otherwise why not.
std::string MakeReadableByAll(std::string_view path);
// The same for a file this program holds open: no name is looked up again, so
// a link put at the name meanwhile leads nowhere.
std::string MakeReadableByAll(const File& file);

}  // namespace host
