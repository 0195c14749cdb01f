// watch/watch.h: jpwatch, the sysop's view of the visits in play: a list of
// the nodes (caller, minutes left, where the caller is, the caller's line and
// charset) refreshed live, and
// one node's local screen with its sysop keys.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/watch_client.h"

// Keys of the attached view that never go to the visit.
constexpr char kDetachKey = 0x1D;  // Ctrl-]

// The whole program on the terminal of standard input and output; returns
// the exit code.
int RunWatch(std::string_view command_tail);

// The node a command tail names: none for an empty tail, -1 when it is not a
// node number.
std::optional<int> NodeArgument(std::string_view command_tail);

// The list's header and its lines for these nodes (80 columns, without the
// frame's sides).
std::string ListHeader();
std::string WhereText(const host::watch::NodeStatus& status);
std::string NodeLine(const host::watch::ListedNode& node);

// The node's screen as jpwatch shows it: the status bar's Alt-D legend,
// which does not work here, names the detach key instead.
void ShowNodeScreen(const host::watch::ScreenCopy& screen);
