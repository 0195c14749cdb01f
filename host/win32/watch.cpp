// host/win32/watch.cpp: on Windows a visit runs unwatched. The watch socket
// is a Unix-domain socket checked by its peer's user, which this system does
// not offer alike, so no socket is made: Start says so by returning false,
// and logs nothing, since this is how every visit runs here and the error
// log holds errors only. The visit keeps its facts all the same. There is
// no jpwatch.
#include "host/watch/watch.h"

namespace host::watch {

bool Start(int /*node*/, const VisitFacts& /*facts*/, Log /*log*/, const std::string& /*directory*/) { return false; }

void Stop() {}

bool Listening() { return false; }

int WatcherCount() { return 0; }

void NoteRefusal(const std::string&) {}

}  // namespace host::watch
