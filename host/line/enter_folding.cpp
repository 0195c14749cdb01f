// host/line/enter_folding.cpp: EnterFolding, each kind of Enter made one CR.
#include "host/line/enter_folding.h"

#include <utility>

namespace host {

void EnterFolding::Fold(std::string_view in, std::string& out) {
  for (char c : in) {
    const After before = std::exchange(after_, After::Other);
    // The second half of a two-byte Enter, or the tail of the one that started the door.
    if ((before == After::Cr || before == After::Start) && (c == '\n' || c == '\0')) continue;
    if (before == After::Lf && c == '\r') continue;
    if (c == '\r' || c == '\n') {
      after_ = c == '\r' ? After::Cr : After::Lf;
      out += c == '\n' && before == After::Reached ? '\n' : '\r';
    } else {
      out += c;
    }
  }
}

}  // namespace host
