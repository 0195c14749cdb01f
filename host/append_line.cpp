// host/append_line.cpp: a line added to a text file through host::File, the
// same on every system.
#include <string>
#include <string_view>

#include "host/files.h"

namespace host {

void AppendLine(std::string_view path, std::string_view text) {
  File f = File::Open(path, Access::Append, Sharing::Compatibility);
  // A log the nodes of a group share: each node's user must append to it,
  // whichever of them made it.
  ShareWithGroup(f, false);
  std::string line(text);
  line += "\r\n";
  f.Write(line);
  f.Close();
}

}  // namespace host
