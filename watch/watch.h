// watch/watch.h: jpwatch, the sysop's view of the visits in play: a list of
// the nodes (caller, minutes left, where the caller is, the caller's line and
// charset) refreshed live, and
// one node's local screen with its sysop keys.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/watch/client.h"

// Keys of the attached view that never go to the visit.
constexpr char kDetachKey = 0x1D;  // Ctrl-]

// The whole program on the terminal of standard input and output; returns
// the exit code.
int RunWatch(std::string_view command_tail);

// The node a command tail names: none for an empty tail, -1 when it is not a
// node number.
std::optional<int> NodeArgument(std::string_view command_tail);

// A node as the list shows it: its latest answer, which may be from an
// earlier refresh, and whether it has been silent too long to stand for it.
struct ShownNode {
  int node = 0;
  std::optional<host::watch::NodeStatus> status;
  bool busy = false;
  std::string refusal;  // no visit: why the last one on the node was refused
  std::string user;     // whose refusal, when not the watcher's own
};

// How long a node may leave a listing unanswered before the list calls it
// busy. A visit answers in the middle of a spin; only the sysop's shell at the
// node's keyboard, a stopped or hung process, or a machine too loaded to run
// it keeps it silent this long.
constexpr std::int64_t kBusyAfterMs = 10000;

// The nodes' answers from one refresh to the next: a node that did not answer
// this time keeps its last answer until it has been silent for kBusyAfterMs.
class NodeMemory {
 public:
  std::vector<ShownNode> Update(const std::vector<host::watch::ListedNode>& asked, std::int64_t now_ms);

 private:
  struct Heard {
    std::optional<host::watch::NodeStatus> status;
    std::int64_t answeredMs;  // or when it was first seen silent
  };
  std::map<int, Heard> heard_;
};

// The list's header and its lines for these nodes (80 columns, without the
// frame's sides).
std::string ListHeader();
std::string WhereText(const host::watch::NodeStatus& status);
std::string NodeLine(const ShownNode& node);

// The folder of the sockets as the list shows it, in at most width
// characters: a longer path keeps its end, which tells door folders apart.
std::string FolderText(std::string_view directory, std::size_t width);

// The node's screen as jpwatch shows it: the status bar's Alt-D legend,
// which does not work here, names the detach key instead.
void ShowNodeScreen(const host::watch::ScreenCopy& screen);
