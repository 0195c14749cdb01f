// watch/watch.cpp: the list of nodes and the attached view.
#include "watch/watch.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "common/format.h"
#include "common/version.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/hardware/keyboard.h"
#include "host/wait.h"
#include "pc/pc.h"

namespace {

using host::watch::ListedNode;
using host::watch::NodeStatus;
using host::watch::Where;
using namespace frame;

constexpr std::uint8_t kFormAttribute = 0x1F;    // bright white on blue, as jpsetup's form
constexpr std::uint8_t kChosenAttribute = 0x70;  // black on light grey
constexpr std::uint8_t kBarAttribute = 0x70;
constexpr int kFirstListRow = 8;
constexpr int kListRows = 11;
constexpr int kMessageRow = 20;
constexpr int kHelpRow = 22;
constexpr std::int64_t kRefreshMs = 1000;
constexpr std::int64_t kAnswerWithinMs = 300;
constexpr std::int64_t kNoticeMs = 4000;

constexpr const char* kTitle = "Jackpotter! Watch";
constexpr const char* kSubtitle = "The visits in play on this system's nodes";
constexpr const char* kAltDLegend = "[Alt-D]=Drop to DOS";
constexpr const char* kDetachLegend = "[Ctrl-]]=Detach";
constexpr const char* kNoShellNotice = "Alt-D: the sysop's shell is only offered at the node's own keyboard";

// Ended by a hang-up of jpwatch's terminal.
struct TerminalGone {};

std::string Centred(std::string_view text) {
  return std::string((kInnerWidth - std::min(text.size(), kInnerWidth)) / 2, ' ') + std::string(text);
}

std::string IdleText(std::int32_t seconds) {
  if (seconds < 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

// The next key; "" when something else woke the wait (or the deadline passed).
std::string NextKey(std::int64_t deadline_ms) {
  std::string key = host::keyboard::ReadKey();
  if (!key.empty() || host::NowMs() >= deadline_ms) return key;
  if (host::WaitUntil(deadline_ms) == host::Woke::Hangup) throw TerminalGone{};
  return host::keyboard::ReadKey();
}

bool IsScan(const std::string& key, std::uint8_t scan) { return key == host::keyboard::Extended(scan); }

struct Session {
  std::string directory;
  host::watch::Watcher watcher;
  NodeMemory memory;
  std::vector<ShownNode> nodes;
  int chosenNode = -1;
  std::size_t firstShown = 0;  // the list scrolls when more nodes are in play than it has rows
  std::string message;
};

void DrawList(const Session& s) {
  const std::string header = ListHeader();
  std::vector<std::string> rows = {
      Rule(kTopLeft, kTopRight),
      Framed(Centred(kTitle)),
      Framed(Centred(s.watcher.seesEveryUser ? std::string(kSubtitle)
                                             : "The visits of user " + s.watcher.name + " on this system's nodes")),
      Rule(kTeeRight, kTeeLeft),
      Framed("  " + FolderText(s.directory, kInnerWidth - 4)),
      Framed(header),
      Framed("  " + std::string(kInnerWidth - 4, kHorizontal)),
  };
  pc::PlaceCursor(1, 1);
  for (const auto& row : rows) pc::WriteAtCursor(row, kFormAttribute, false);
  for (int i = 0; i < kListRows; ++i) {
    const int row = kFirstListRow + i;
    pc::WriteAt(Framed(""), row, 1, kFormAttribute);
    const std::size_t index = s.firstShown + static_cast<std::size_t>(i);
    if (index >= s.nodes.size()) continue;
    const auto& node = s.nodes[index];
    pc::WriteAt(NodeLine(node), row, 2, node.node == s.chosenNode ? kChosenAttribute : kFormAttribute);
  }
  if (s.nodes.empty() && s.watcher.seesEveryUser) pc::WriteAt("  No visit is running.", kFirstListRow, 2, kFormAttribute);
  // Other users' visits may be running unseen: an empty list must not read as an empty door.
  if (s.nodes.empty() && !s.watcher.seesEveryUser) {
    pc::WriteAt(("  No visit of user " + s.watcher.name + " is running.").substr(0, kInnerWidth), kFirstListRow, 2,
                kFormAttribute);
    pc::WriteAt("  Visits of other users are not listed; root's jpwatch lists every user's.", kFirstListRow + 1,
                2, kFormAttribute);
  }
  const std::size_t below = s.nodes.size() - std::min(s.nodes.size(), s.firstShown + kListRows);
  std::string more;
  if (s.firstShown > 0) more += std::to_string(s.firstShown) + " more above";
  if (s.firstShown > 0 && below > 0) more += ", ";
  if (below > 0) more += std::to_string(below) + " more below";
  pc::WriteAt(Framed(more.empty() ? "" : "  (" + more + ")"), kFirstListRow + kListRows, 1, kFormAttribute);
  pc::WriteAt(Framed("  " + s.message), kMessageRow, 1, kFormAttribute);
  pc::WriteAt(Rule(kTeeRight, kTeeLeft), kMessageRow + 1, 1, kFormAttribute);
  pc::WriteAt(Framed("  Up/Down choose a node   ENTER watch it   ESC leave"), kHelpRow, 1, kFormAttribute);
  pc::WriteAt(Rule(kBottomLeft, kBottomRight), kHelpRow + 1, 1, kFormAttribute);
  // Below the form: a node's status bar, after watching it, must not stay.
  for (int row = kHelpRow + 2; row <= 25; ++row) pc::WriteAt(std::string(80, ' '), row, 1, 7);
  pc::CursorOff();
}

void Choose(Session& s, int step) {
  if (s.nodes.empty()) return;
  auto at = std::find_if(s.nodes.begin(), s.nodes.end(), [&](const auto& n) { return n.node == s.chosenNode; });
  int index = at == s.nodes.end() ? 0 : static_cast<int>(at - s.nodes.begin()) + step;
  index = std::clamp(index, 0, static_cast<int>(s.nodes.size()) - 1);
  s.chosenNode = s.nodes[static_cast<std::size_t>(index)].node;
  const auto chosen = static_cast<std::size_t>(index);
  if (chosen < s.firstShown) s.firstShown = chosen;
  if (chosen >= s.firstShown + kListRows) s.firstShown = chosen + 1 - kListRows;
}

void Refresh(Session& s) {
  std::string problem;
  s.nodes = s.memory.Update(host::watch::ListNodes(s.directory, kAnswerWithinMs, &problem), host::NowMs());
  if (!problem.empty()) s.message = problem + " (run jpwatch as the door's user)";
  s.firstShown = std::min(s.firstShown, s.nodes.size() - std::min(s.nodes.size(), std::size_t{kListRows}));
  Choose(s, 0);
}

// Shows the node's screen and passes the sysop keys until the sysop detaches
// or the visit ends; the message says how it ended.
void Attach(Session& s, int node) {
  host::watch::Connection c;
  if (!c.Open(s.directory, node)) {
    s.message = c.problem();
    return;
  }
  pc::ClearLocalScreen();
  pc::WriteAt("Waiting for node " + std::to_string(node) + "...", 1, 1, 7);
  std::int64_t notice_until = 0;
  for (;;) {
    if (c.TakeChange()) {
      if (c.ended()) {
        s.message = c.problem();
        return;
      }
      if (c.hasScreen()) ShowNodeScreen(c.screen());
      if (notice_until != 0) pc::WriteAt(PadRight(kNoShellNotice, 80), 25, 1, kBarAttribute);
    }
    if (notice_until != 0 && host::NowMs() >= notice_until) {
      notice_until = 0;
      if (c.hasScreen()) ShowNodeScreen(c.screen());
    }
    const std::string key = NextKey(notice_until != 0 ? notice_until : host::kNoDeadline);
    if (key.empty()) continue;
    if (key == std::string(1, kDetachKey)) {
      s.message = "Left node " + std::to_string(node) + "; its visit goes on.";
      return;
    }
    if (IsScan(key, host::keyboard::kAltD)) {
      notice_until = host::NowMs() + kNoticeMs;
      pc::WriteAt(PadRight(kNoShellNotice, 80), 25, 1, kBarAttribute);
      continue;
    }
    c.SendKey(key);  // the visit takes only the sysop keys
  }
}

void RunList(Session& s) {
  for (;;) {
    Refresh(s);
    DrawList(s);
    const std::int64_t next_refresh = host::NowMs() + kRefreshMs;
    for (;;) {
      const std::string key = NextKey(next_refresh);
      if (key.empty() && host::NowMs() >= next_refresh) break;
      if (key == "\x1b" || key == "q" || key == "Q") return;
      if (IsScan(key, host::keyboard::kUp) || IsScan(key, host::keyboard::kDown)) {
        Choose(s, IsScan(key, host::keyboard::kUp) ? -1 : 1);
        DrawList(s);
      } else if (key == "\r" && s.chosenNode >= 0) {
        Attach(s, s.chosenNode);
        break;
      }
    }
  }
}

}  // namespace

std::optional<int> NodeArgument(std::string_view tail) {
  const auto start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const auto end = tail.find_last_not_of(' ');
  return host::watch::NodeOfEntry(tail.substr(start, end - start + 1));
}

std::string WhereText(const NodeStatus& status) {
  switch (status.where) {
    case Where::Starting: return "Opening screen";
    case Where::Menu: return "Main menu";
    case Where::Playing:
      return "Playing: " + MoneyText(static_cast<double>(status.bankroll)) + ", turn " +
             std::to_string(status.turn);
    case Where::Chat: return "Chat with the sysop";
    case Where::Shell: return "Sysop's shell";
    case Where::Leaving: return "Game over";
  }
  return "";
}

// The list's columns: node, caller, minutes left, where, line and charset, idle.
namespace columns {
constexpr std::size_t kNode = 5, kCaller = 17, kLeft = 4, kWhere = 28, kLine = 14, kIdle = 5;
}

std::string ListHeader() {
  using namespace columns;
  return PadLeft("Node", kNode) + " " + PadRight("Caller", kCaller) + " " + PadLeft("Left", kLeft) + " " +
         PadRight("Where", kWhere) + " " + PadRight("Line", kLine) + " " + PadLeft("Idle", kIdle);
}

std::string LineText(const NodeStatus& status) {
  std::string line = status.line;
  if (line.starts_with("/dev/")) line.erase(0, 5);  // the column is narrow; ttyS0 says enough
  if (!status.charset.empty()) line += (line.empty() ? "" : " ") + status.charset;
  return line;
}

std::vector<ShownNode> NodeMemory::Update(const std::vector<ListedNode>& asked, std::int64_t now_ms) {
  std::map<int, Heard> heard;
  std::vector<ShownNode> shown;
  for (const ListedNode& node : asked) {
    Heard h{node.status, now_ms};
    if (!node.status)
      if (auto earlier = heard_.find(node.node); earlier != heard_.end()) h = earlier->second;
    shown.push_back({node.node, h.status, now_ms - h.answeredMs >= kBusyAfterMs, node.refusal, node.user});
    heard.emplace(node.node, std::move(h));
  }
  heard_ = std::move(heard);  // a node whose socket has gone is forgotten
  return shown;
}

std::string FolderText(std::string_view directory, std::size_t width) {
  const std::string_view lead = "Sockets in ";
  if (width <= lead.size() + 3) return std::string(directory.substr(0, width));
  const std::size_t room = width - lead.size();
  if (directory.size() <= room) return std::string(lead) + std::string(directory);
  return std::string(lead) + "..." + std::string(directory.substr(directory.size() - (room - 3)));
}

std::string NodeLine(const ShownNode& node) {
  using namespace columns;
  std::string line = PadLeft(std::to_string(node.node), kNode) + " ";
  if (!node.refusal.empty()) {
    const std::string whose = node.user.empty() ? "" : " (user " + node.user + ")";
    return PadRight(line + "refused" + whose + ": " + node.refusal, kInnerWidth).substr(0, kInnerWidth);
  }
  if (node.busy) return PadRight(line + "(busy)", kInnerWidth);
  if (!node.status) return PadRight(line + "(waiting for its answer)", kInnerWidth);
  const NodeStatus& s = *node.status;
  line += PadRight(s.callerName.substr(0, kCaller), kCaller) + " ";
  line += PadLeft(std::to_string(s.minutesLeft), kLeft) + " ";
  line += PadRight(WhereText(s).substr(0, kWhere), kWhere) + " ";
  line += PadRight(LineText(s).substr(0, kLine), kLine) + " ";
  line += PadLeft(IdleText(s.idleSeconds), kIdle);
  return PadRight(line, kInnerWidth);
}

void ShowNodeScreen(const host::watch::ScreenCopy& screen) {
  auto memory = pc::VideoMemory();
  std::copy(screen.memory.begin(), screen.memory.end(), memory.begin());
  constexpr int kLegendOffset = (24 * 80 + 1) * 2;  // row 25, column 2
  const std::string_view legend = kAltDLegend;
  bool shows_legend = true;
  for (std::size_t i = 0; i < legend.size(); ++i)
    shows_legend = shows_legend && memory[kLegendOffset + i * 2] == static_cast<std::uint8_t>(legend[i]);
  if (shows_legend)
    pc::WriteAt(PadRight(kDetachLegend, legend.size()), 25, 2, memory[kLegendOffset + 1]);
  pc::PlaceCursor(screen.cursorRow + 1, screen.cursorColumn + 1);
  if (screen.cursorVisible) {
    pc::CursorOn();
  } else {
    pc::CursorOff();
  }
}

int RunWatch(std::string_view command_tail) {
  switch (OptionOf(command_tail)) {
    case Option::Version: PrintToStandardOutput({VersionLine("jpwatch")}); return 0;
    case Option::Help:
      PrintToStandardOutput({"jpwatch [NODE]: the visits in play, or node NODE's local screen and sysop keys",
                             "(sockets in JACKPOTR_WATCH_DIR, else in nodes/ of the current directory)"});
      return 0;
    case Option::None: break;
  }
  const auto node = NodeArgument(command_tail);
  if (node && *node < 0) {
    std::fputs("usage: jpwatch [NODE]\n", stderr);
    return 2;
  }
  // Its own terminal: when that goes away jpwatch ends, also when it is not
  // the controlling terminal (su -c) and so no hang-up signal comes.
  if (!host::display::AttachToStandardStreams()) {
    std::fputs("jpwatch: needs a terminal of 80 x 25 characters\n", stderr);
    return 1;
  }
  host::InstallHangupHandler();
  Session s;
  s.directory = host::watch::WatchDirectory();
  s.watcher = host::watch::ThisWatcher();
  std::string problem;
  int status = 0;
  try {
    if (node) {
      Attach(s, *node);
      problem = s.message;
    } else {
      RunList(s);
    }
  } catch (const TerminalGone&) {
  } catch (const std::exception& e) {
    // A failure, not an end the sysop asked for: a script that runs jpwatch must be able to tell.
    problem = e.what();
    status = 3;
  }
  pc::ClearLocalScreen();
  host::display::Detach();
  if (!problem.empty()) std::fprintf(stderr, "jpwatch: %s\n", problem.c_str());
  return status;
}
