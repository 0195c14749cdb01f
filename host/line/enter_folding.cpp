// host/line/enter_folding.cpp: EnterFolding, each kind of Enter made one CR.
#include "host/line/enter_folding.h"

#include <algorithm>
#include <utility>

namespace host {

void EnterFolding::Fold(std::string_view in, std::string& out) {
  After after = after_;  // held here: a byte written to out could be this, for all the compiler knows
  for (std::size_t i = 0; i < in.size();) {
    // Past an Enter and its tail, the bytes up to the next CR or LF pass in one piece.
    if (after == After::Other) {
      const std::size_t end = std::min(in.find_first_of("\r\n", i), in.size());
      out.append(in.substr(i, end - i));
      if (end == in.size()) break;
      i = end;
    }
    const char c = in[i++];
    const After before = std::exchange(after, After::Other);
    // The second half of a two-byte Enter, or the tail of the one that started the door.
    if ((before == After::Cr || before == After::Start) && (c == '\n' || c == '\0')) continue;
    if (before == After::Lf && c == '\r') continue;
    if (c == '\r' || c == '\n') {
      after = c == '\r' ? After::Cr : After::Lf;
      out += c == '\n' && before == After::Reached ? '\n' : '\r';
    } else {
      out += c;
    }
  }
  after_ = after;
}

}  // namespace host
