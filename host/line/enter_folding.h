// host/line/enter_folding.h: Enter as the game takes it, whatever the BBS
// package and the caller's program send for it.
#pragma once
#include <string>
#include <string_view>

namespace host {

// Enter arrives as CR, CR LF, LF CR, CR NUL or a lone LF, depending on the
// BBS package and the caller's program: each becomes one CR for the game.
// An LF or NUL that comes first, before the caller was sent anything, is the
// rest of the Enter that started the door (the BBS took its CR): dropped.
// An LF that comes first later may still be that rest, come late, or the
// Enter of a program that sends a lone LF: it stays an LF, for the console
// to judge by what it waits for.
class EnterFolding {
 public:
  void Fold(std::string_view in, std::string& out);
  // Fold with nothing to do: when in holds no CR, LF or NUL, Fold would hand
  // it on as it is; then this takes it as Fold would and answers true, and
  // the caller hands it on. Otherwise it answers false and takes nothing.
  bool PassUnchanged(std::string_view in) {
    for (const char c : in)
      if (c == '\r' || c == '\n' || c == '\0') return false;
    if (!in.empty()) after_ = After::Other;  // past any other byte the next starts afresh
    return true;
  }
  // The caller has been sent something: an LF from now on is no longer
  // dropped unseen.
  void CallerReached() {
    if (after_ == After::Start) after_ = After::Reached;
  }

 private:
  enum class After { Start, Reached, Other, Cr, Lf };
  After after_ = After::Start;
};

}  // namespace host
