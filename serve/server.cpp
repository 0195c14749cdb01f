// serve/server.cpp: the server's loop and a connection's way to its visit.
#include "serve/server.h"

#include <chrono>
#include <set>

#include "host/access.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/server.h"
#include "serve/hello.h"

namespace serve {
namespace {

// This is the same bound --check reads with, so both see the same text.
constexpr std::size_t kMostSettingsBytes = 1 << 20;
constexpr int kLineWaitMs = 5000;  // a refusal's line, to a client that reads nothing

// Whole seconds are used for the failure window, the grace deadline and the full-server note.
std::int64_t NowSeconds() { return host::NowMs() / 1000; }

// The settings file as it is now; false, with the problem, when it cannot be served from.
bool ReadSettingsFile(const std::string& path, SettingsReading& reading, std::string& problem) {
  std::string text;
  try {
    text = host::ReadRegularFileOrOwnLink(path, kMostSettingsBytes);
  } catch (const host::DosError& e) {
    problem = path + ": cannot read the server's settings (" + e.what() + ")";
    return false;
  }
  // A file others can read is refused even when it parses. This holds both at the start and on
  // every reread.
  if (host::OpenToOthers(path)) {
    problem = path + ": holds the boards' secrets, so others must not read it: " + host::CommandClosingToOthers(path);
    return false;
  }
  reading = ParseSettings(text);
  return true;
}

// One refusal: a line to the client, one to the log.
int Refuse(host::WaitHandle socket, const std::string& peer, const ServerOptions& options, const std::string& told,
           const std::string& logged, int code) {
  // The send waits at most kLineWaitMs, and its result is ignored: the log line and the code stand
  // whether or not the client read the line.
  host::server::Send(socket, told + "\r\n", kLineWaitMs);
  options.log(peer + ": " + logged);
  return code;
}

// Takes exactly count bytes that a peek has shown are there.
void Consume(host::WaitHandle socket, std::size_t count) {
  // count never exceeds the peek it follows, which is at most kMostHelloBytes. A receive of zero
  // or less ends the loop early.
  char sink[kMostHelloBytes];
  while (count > 0) {
    const int got = host::server::Receive(socket, sink, count < sizeof sink ? count : sizeof sink, 0, false);
    if (got <= 0) return;
    count -= static_cast<std::size_t>(got);
  }
}

}  // namespace

// Returns true only on the failure that brings the count to exactly kMostFailures, so the caller
// logs once per address. Later failures inside the window return false, while HeldOff keeps
// holding.
bool FailureLimiter::Failed(const std::string& address, std::int64_t now_seconds) {
  Forget(now_seconds);
  auto& times = failures_[address];
  times.push_back(now_seconds);
  return static_cast<int>(times.size()) == kMostFailures;
}

bool FailureLimiter::HeldOff(const std::string& address, std::int64_t now_seconds) {
  Forget(now_seconds);
  const auto found = failures_.find(address);
  return found != failures_.end() && static_cast<int>(found->second.size()) >= kMostFailures;
}

// A failure at time t is forgotten once now reaches t + kFailureWindowSeconds. An address with no
// times left is erased, so the map holds only recent failures.
void FailureLimiter::Forget(std::int64_t now_seconds) {
  for (auto it = failures_.begin(); it != failures_.end();) {
    auto& times = it->second;
    while (!times.empty() && times.front() <= now_seconds - kFailureWindowSeconds) times.pop_front();
    it = times.empty() ? failures_.erase(it) : std::next(it);
  }
}

// The steps run in a fixed order: read the hello, answer it with a NUL, check the name, board and
// secret, take a slot, then start the visit. Only kRefusedBoard returns are counted against the
// caller's address by Serve's limiter.
int ServeConnection(host::WaitHandle socket, const std::string& peer, const Settings& settings, int node,
                    const ServerOptions& options) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole hello, so a client that trickles bytes still runs out after
  // helloSeconds.
  const auto deadline = Clock::now() + std::chrono::seconds(settings.helloSeconds);
  HelloReader reader;
  char bytes[kMostHelloBytes];
  while (reader.state() == HelloReader::State::Reading) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Peeked first: what follows the hello is the caller's and stays in the socket.
    const int got = left <= 0 ? -1 : host::server::Receive(socket, bytes, sizeof bytes, static_cast<int>(left), true);
    // A result of -1, which is also set when no time is left, is reported as a timeout. Any other
    // result of zero or less means the client went away, and is only logged.
    if (got == -1)
      return Refuse(socket, peer, options, "No rlogin hello came within " + std::to_string(settings.helloSeconds) +
                    " seconds.", "no hello within " + std::to_string(settings.helloSeconds) + " seconds", kNoHello);
    if (got <= 0) {
      options.log(peer + ": left before its hello");
      return kNoHello;
    }
    // Only the bytes Feed used are removed from the socket, so the next peek starts at the first
    // byte not yet read.
    Consume(socket, reader.Feed(std::string_view(bytes, static_cast<std::size_t>(got))));
  }
  if (reader.state() == HelloReader::State::Refused)
    return Refuse(socket, peer, options, reader.problem(), "refused: " + reader.problem(), kNoHello);
  const Hello& hello = reader.hello();
  // The hello is taken: its answer, one NUL, as an rlogin server gives it.
  if (!host::server::Send(socket, std::string(1, '\0'), kLineWaitMs)) return kNoHello;

  const ServedName name = SplitServerUser(hello.serverUser);
  if (!name.problem.empty())
    return Refuse(socket, peer, options, name.problem, "refused \"" + Printable(hello.serverUser) + "\": " + name.problem,
                  kRefusedBoard);
  const Board* board = settings.Find(name.tag);
  if (!board)
    return Refuse(socket, peer, options, "This server hosts no board of that tag.",
                  "refused: no board [" + name.tag + "] (caller " + Printable(name.alias) + ")", kRefusedBoard);
  // The secret is checked only after the board is found. An unknown tag and a wrong secret both
  // return kRefusedBoard and so both count as failures.
  if (!SecretMatches(hello.clientUser, board->secretHash))
    return Refuse(socket, peer, options, "Wrong secret for the board " + board->tag + ".",
                  "refused: wrong secret for board [" + board->tag + "] (caller " + Printable(name.alias) + ")",
                  kRefusedBoard);
  std::string problem;
  // A negative slot is an error and returns 1, which the limiter does not count. A slot of 0 means
  // the board's visits are all taken.
  const int slot = host::server::TakeSlot(options.slotFolder, board->tag, board->visits, problem);
  if (slot < 0)
    return Refuse(socket, peer, options, "The server cannot take a visit now; please call again later.",
                  "no visit for [" + board->tag + "]" + Printable(name.alias) + ": " + problem, 1);
  if (slot == 0)
    return Refuse(socket, peer, options,
                  "All " + std::to_string(board->visits) + " visits of " + board->name +
                      " are in play; please call again shortly.",
                  "board [" + board->tag + "] full: " + Printable(name.alias) + " turned away", kBoardFull);
  // The window size, which the client sends when asked and the visit reads.
  host::server::SendUrgent(socket, static_cast<char>(0x80));
  options.log(peer + ": [" + board->tag + "]" + Printable(name.alias) + " plays on node " + std::to_string(node));

  ServedCaller caller;
  caller.socket = socket;
  caller.boardTag = board->tag;
  caller.boardName = board->name;
  caller.alias = name.alias;
  const TerminalField terminal = SplitTerminal(hello.terminal);
  caller.terminal = terminal.terminal;
  caller.speed = terminal.speed;
  caller.charset = board->charset;
  caller.paceBps = board->paceBps;
  // Minutes become seconds: 30 gives 1800.
  caller.secondsGranted = board->minutes * 60;
  caller.reader = board->reader;
  caller.node = static_cast<std::int16_t>(node);  // the connections' bound keeps it in range
  // configFilePath is set only when the game's configuration exists when the call arrives.
  if (!host::server::FileStamp(settings.configuration).empty()) caller.configFilePath = settings.configuration;
  return options.visit(caller);
}

int Serve(const ServerOptions& options) {
  SettingsReading reading;
  std::string problem;
  if (!ReadSettingsFile(options.settingsPath, reading, problem)) {
    options.log(problem);
    return 1;
  }
  for (const std::string& line : reading.problems) options.log(line);
  // settings is the live copy: reread replaces it, and each new connection is handed it at the
  // time it starts.
  Settings settings = reading.settings;
  std::string stamp = host::server::FileStamp(options.settingsPath);

  host::server::CatchServerSignals();
  // A negative options.port leaves the choice to the settings file.
  const int port = options.port >= 0 ? options.port : settings.port;
  const host::WaitHandle listener = host::server::Listen(settings.address, port, problem);
  if (listener == host::kNoHandle) {
    options.log(problem);
    return 1;
  }
  // PortOf asks the listener itself, so the reported port is the one actually bound rather than
  // the one asked for.
  if (options.listening) options.listening(host::server::PortOf(listener));
  options.log("serving " + std::to_string(settings.boards.size()) + " board(s) on " + settings.address + " port " +
              std::to_string(host::server::PortOf(listener)));

  // A reread that is asked for always reads; otherwise the file is read only when its stamp has
  // changed. The stamp is stored before reading, so a file that fails is not read again until it
  // changes or a reread is asked. The listen address and port are kept from the running listener.
  auto reread = [&](bool asked) {
    const std::string now_stamp = host::server::FileStamp(options.settingsPath);
    if (!asked && now_stamp == stamp) return;
    stamp = now_stamp;
    SettingsReading fresh;
    if (!ReadSettingsFile(options.settingsPath, fresh, problem)) {
      options.log(problem + "; serving on as before");
      return;
    }
    for (const std::string& line : fresh.problems) options.log(line);
    if (fresh.settings.address != settings.address || fresh.settings.port != settings.port)
      options.log("the new listen address is taken at the next start");
    fresh.settings.address = settings.address;
    fresh.settings.port = settings.port;
    settings = std::move(fresh.settings);
    options.log("settings read again: " + std::to_string(settings.boards.size()) + " board(s)");
  };

  struct Child {
    int node;
    std::string address;
  };
  // children maps each process to its node and peer. nodes holds the node numbers now in use.
  std::map<long, Child> children;
  std::set<int> nodes;
  FailureLimiter limiter;
  bool stopping = false, hung_up = false;
  std::int64_t hang_up_at = 0;
  // This start value lets the first "full" note be logged at once, since NowSeconds() - (-W) >= W
  // for any time at or after zero.
  std::int64_t last_full_note = -kFailureWindowSeconds;
  auto hang_up_all = [&] {
    for (const auto& [process, child] : children) host::server::HangUp(process);
    hung_up = true;
    options.log("hanging up " + std::to_string(children.size()) + " visit(s); each is saved as at a hang-up");
  };

  while (true) {
    // While stopping, the listener is closed, so the wait times out every 1000 ms. This keeps the
    // grace deadline and ended children checked.
    const bool connection = host::server::WaitForConnection(stopping ? host::kNoHandle : listener,
                                                            stopping ? 1000 : -1);
    const host::server::Signals signals = host::server::TakeSignals();
    for (const host::server::Ended& ended : host::server::TakeEnded()) {
      const auto found = children.find(ended.process);
      if (found == children.end()) continue;
      // The failure is charged to the peer address recorded when the process started.
      if (ended.code == kRefusedBoard && limiter.Failed(found->second.address, NowSeconds()))
        options.log(found->second.address + ": " + std::to_string(kMostFailures) + " failures within " +
                    std::to_string(kFailureWindowSeconds) + " seconds; its calls are refused for a while");
      nodes.erase(found->second.node);
      children.erase(found);
    }
    // The first stop signal closes the listener and starts the grace period; a second one hangs up
    // every visit at once.
    if (signals.stop) {
      if (!stopping) {
        stopping = true;
        host::server::Close(listener);
        hang_up_at = NowSeconds() + std::int64_t{settings.graceMinutes} * 60;
        options.log("stopping: no new calls; " + std::to_string(children.size()) + " visit(s) play on");
      } else if (!hung_up) {
        hang_up_all();
      }
    }
    if (signals.reread) reread(true);
    if (stopping) {
      if (children.empty()) {
        options.log("stopped");
        return 0;
      }
      // Once the grace deadline passes, every visit still running is hung up, and the loop waits
      // for the processes to end.
      if (!hung_up && NowSeconds() >= hang_up_at) hang_up_all();
      continue;
    }
    if (!connection) continue;
    // At most 64 accepts are taken per wake-up, so signals and ended children are still handled
    // while calls keep arriving.
    for (int taken = 0; taken < 64; ++taken) {
      std::string peer;
      const host::WaitHandle socket = host::server::Accept(listener, peer);
      if (socket == host::kNoHandle) break;
      // An address that is held off gets the NUL and a line, sent with no wait, and is closed
      // without a process or a node.
      if (limiter.HeldOff(peer, NowSeconds())) {
        host::server::Send(socket, std::string(1, '\0') + "Too many failed calls from your address; try later.\r\n",
                           0);
        host::server::Close(socket);
        continue;
      }
      // mostConnections counts every child process, including those still reading their hello.
      if (static_cast<int>(children.size()) >= settings.mostConnections) {
        host::server::Send(socket, std::string(1, '\0') + "The server is full; please call again shortly.\r\n", 0);
        host::server::Close(socket);
        if (NowSeconds() - last_full_note >= kFailureWindowSeconds) {
          last_full_note = NowSeconds();
          options.log(peer + ": turned away: " + std::to_string(children.size()) + " connections at once");
        }
        continue;
      }
      // Rereading just before starting a process means a changed file applies to the very next
      // call.
      reread(false);
      // The lowest free node is taken: with nodes {1, 2, 4} in use, this call gets node 3.
      int node = 1;
      while (nodes.count(node)) ++node;
      const long process = host::server::StartProcess(
          socket, [&] { return ServeConnection(socket, peer, settings, node, options); }, problem);
      if (process < 0) {
        options.log(peer + ": " + problem);
        continue;
      }
      // The node and peer are recorded only when a process was started, so a failed start uses up
      // no node.
      children[process] = {node, peer};
      nodes.insert(node);
    }
  }
}

}  // namespace serve
