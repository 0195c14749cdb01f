// host/posix/watch.cpp: the listening socket and its watchers.
#include "host/watch/watch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "host/clock.h"
#include "host/files.h"
#include "host/hardware/keyboard.h"
#include "host/hardware/video.h"
#include "host/posix/effective_user.h"
#include "host/wait.h"

namespace host::watch {
namespace {

constexpr std::int64_t kHelloWithinMs = 3000;
constexpr int kMostWatchers = 16;
constexpr std::size_t kReadLimit = 4096;  // per wake-up, so a flood cannot hold the visit
constexpr std::size_t kMostWaitingKeys = 256;  // typed ahead of the visit; more are lost

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

class Server;

class Watcher final : public WakeSource {
 public:
  Watcher(Server& server, int socket) : server_(server), socket_(socket), greetBy_(NowMs() + kHelloWithinMs) {}
  ~Watcher() override { close(socket_); }

  WaitHandle Handle() const override { return socket_; }
  bool WantsWrite() const override { return !out_.empty(); }
  std::int64_t NextEventMs() const override { return attached_ ? kNoDeadline : greetBy_; }
  bool ServedWhileHeld() const override { return true; }
  void OnReady() override;
  void Flush() override;

 private:
  // Each returns false once the watcher has been dropped (and deleted).
  bool Handle(const Message& m);
  void PassKeys();
  bool Send();
  bool Drop(const std::string& reason);

  Server& server_;
  int socket_;
  std::int64_t greetBy_;
  bool attached_ = false;
  Decoder in_{kMaxWatcherPayload};
  std::string out_;
  std::deque<std::string> keys_;  // not yet judged
  ScreenCopy shown_;
  bool screenSent_ = false;
  std::string statusSent_;
};

class Server final : public WakeSource {
 public:
  int listener = -1;
  int node = 0;
  const VisitFacts* facts = nullptr;  // the visit's, from Start to Stop
  std::string path;
  ino_t inode = 0;
  dev_t device = 0;
  Log log;
  std::vector<std::unique_ptr<Watcher>> watchers;
  std::vector<uid_t> refusedUsers;

  // At exit without Stop (the wait list may be gone already): only the file.
  ~Server() override {
    if (listener >= 0) RemoveSocketFile();
  }
  void RemoveSocketFile() const {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_ino == inode && st.st_dev == device) unlink(path.c_str());
  }

  WaitHandle Handle() const override { return listener; }
  // A listing is answered also in the middle of a spin: jpwatch would list a
  // playing node as busy otherwise.
  bool ServedWhileHeld() const override { return true; }
  void OnReady() override { AcceptAll(); }

  void Say(const std::string& line) {
    if (log) log("Watch: node " + std::to_string(node) + ": " + line);
  }
  void Remove(Watcher* w) {
    RemoveWakeSource(w);
    std::erase_if(watchers, [w](const auto& p) { return p.get() == w; });
  }

 private:
  void AcceptAll() {
    for (;;) {
      const int s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (s < 0) return;
      ucred peer{};
      socklen_t length = sizeof peer;
      if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
          (peer.uid != EffectiveUser() && peer.uid != 0)) {
        // Once per user: someone who keeps trying must not fill the error log.
        if (std::find(refusedUsers.begin(), refusedUsers.end(), peer.uid) == refusedUsers.end()) {
          refusedUsers.push_back(peer.uid);
          Say("refused a watcher of user " + std::to_string(peer.uid));
        }
        close(s);
        continue;
      }
      if (static_cast<int>(watchers.size()) >= kMostWatchers) {
        Say("refused a watcher: already " + std::to_string(kMostWatchers));
        close(s);
        continue;
      }
      watchers.push_back(std::make_unique<Watcher>(*this, s));
      AddWakeSource(watchers.back().get());
      watchers.back()->OnReady();  // its hello has usually come with it
    }
  }
};

Server& server() {
  static Server s;
  return s;
}

const VisitFacts& facts() { return *server().facts; }

std::int32_t IdleSeconds() {
  const auto since = facts().waitingSinceMs;
  return since < 0 ? -1 : static_cast<std::int32_t>(std::max<std::int64_t>(0, NowMs() - since) / 1000);
}

NodeStatus StatusNow(bool with_idle) {
  const auto& f = facts();
  return {f.callerName, f.node, f.minutesLeft, f.where, f.bankroll, f.turn, with_idle ? IdleSeconds() : -1,
          f.line, f.charset ? CharsetName(*f.charset) : ""};
}

void Watcher::OnReady() {
  char buffer[512];
  std::size_t taken = 0;
  while (taken < kReadLimit) {
    const ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) {
      if (in_.midMessage()) Drop("left in the middle of a message");
      else Drop("");
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
      Drop("");
      return;
    }
    taken += static_cast<std::size_t>(n);
    in_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    while (auto m = in_.Next())
      if (!Handle(*m)) return;
    if (!in_.error().empty()) {
      Drop("sent " + in_.error());
      return;
    }
  }
  PassKeys();
  if (!out_.empty()) Send();
}

bool Watcher::Handle(const Message& m) {
  if (!attached_) {
    if (m.type != Type::Hello || m.payload.size() != 1) return Drop("spoke before saying hello");
    if (m.payload[0] == static_cast<char>(kList)) {
      out_ = Encode(Type::Status, EncodeStatus(StatusNow(true)));
      if (!Send()) return false;
      return Drop("");  // a listing is one answer
    }
    if (m.payload[0] != static_cast<char>(kAttach)) return Drop("asked for something unknown");
    attached_ = true;
    return true;
  }
  if (m.type != Type::Key) return Drop("sent a message only a visit sends");
  if (keys_.size() < kMostWaitingKeys) keys_.push_back(m.payload);
  return true;
}

// A key is judged only once the visit has taken every key before it: the
// ESC that ends a chat must have ended it before the next letter is
// judged, or that letter would reach the game as the sysop's typing.
void Watcher::PassKeys() {
  while (!keys_.empty() && !keyboard::KeyWaiting()) {
    const std::string key = std::move(keys_.front());
    keys_.pop_front();
    if (KeyAllowedFromWatcher(key, facts().where)) keyboard::Push(key);
  }
}

void Watcher::Flush() {
  if (!attached_) {
    if (NowMs() >= greetBy_) Drop("never said hello");
    return;
  }
  PassKeys();
  if (!out_.empty() && (!Send() || !out_.empty())) return;  // behind: diff again once it catches up
  const ScreenCopy now = CopyOf(video());
  std::string message;
  if (std::string status = EncodeStatus(StatusNow(false)); status != statusSent_) {
    message = Encode(Type::Status, status);
    statusSent_ = std::move(status);
  }
  if (const std::string update = EncodeScreenUpdate(shown_, now, !screenSent_); !update.empty())
    message += Encode(Type::Screen, update);
  shown_ = now;
  screenSent_ = true;
  if (message.empty()) return;
  out_ = std::move(message);
  Send();
}

bool Watcher::Send() {
  while (!out_.empty()) {
    const ssize_t n = send(socket_, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      out_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return Drop("");
  }
  return true;
}

bool Watcher::Drop(const std::string& reason) {
  if (!reason.empty()) server_.Say("dropped a watcher that " + reason);
  server_.Remove(this);  // deletes this
  return false;
}

// Looks at what is at dir, making it (0700) first when nothing is.
bool MadeAndSeen(const std::string& dir, struct stat& st, std::string& problem) {
  if (lstat(dir.c_str(), &st) == 0) return true;
  if (errno == ENOENT && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = SystemError("cannot create " + dir);
    return false;
  }
  if (lstat(dir.c_str(), &st) != 0) {
    problem = SystemError("cannot examine " + dir);
    return false;
  }
  return true;
}

// Whether the folder that holds dir (a path as it is, not looked up
// case-blind) is set-group-ID: its group shares what is made in it.
bool InGroupSharedParent(const std::string& dir) {
  const auto slash = dir.find_last_of('/', dir.find_last_not_of('/'));
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  struct stat st {};
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) != 0;
}

// The watch folder, shared by the users of a door folder's group: others
// may not write it, and a group that may must have the sticky bit, so that
// no member can move another's folder away. Made by the first visit; in a
// set-group-ID door folder as the group's (the bit, the sticky bit, the
// group's rwx), whatever the umask, and one this user made before that (an
// older install's 0700) is opened to the group the same way.
bool WatchFolder(const std::string& dir, std::string& problem) {
  struct stat st {};
  if (!MadeAndSeen(dir, st, problem)) return false;
  if (S_ISDIR(st.st_mode) && (st.st_mode & 03770) != 03770 && st.st_uid == EffectiveUser() && InGroupSharedParent(dir)) {
    chmod(dir.c_str(), (st.st_mode & 07777 & ~mode_t{007}) | 03770);
    lstat(dir.c_str(), &st);
  }
  // Anyone else who could write there could put a socket of their own in our place.
  if (!S_ISDIR(st.st_mode) || (st.st_mode & 002) != 0 || ((st.st_mode & 020) != 0 && (st.st_mode & S_ISVTX) == 0)) {
    problem = dir + " is not a directory closed to others (a group may write it only with the sticky bit)";
    return false;
  }
  return true;
}

// This user's folder in the watch folder: its own, closed to everyone else.
bool PrivateDirectory(const std::string& dir, std::string& problem) {
  struct stat st {};
  if (!MadeAndSeen(dir, st, problem)) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != EffectiveUser() || (st.st_mode & 077) != 0) {
    problem = dir + " is not a directory of this user closed to others";
    return false;
  }
  return true;
}

// The socket folder this visit made sure of, for a refusal note.
std::string& noteFolder() {
  static std::string folder;
  return folder;
}

// True when something answers on the socket file: another live visit. The
// unbound socket s asks (a refused connect leaves it as it was, to be bound);
// it does not wait, and a listener whose backlog is full is there all the same.
bool Answers(int s, const sockaddr_un& address) {
  return connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN || errno == EINPROGRESS;
}

enum class Bound { Yes, HeldByAnother, Failed };

// Binds s to address, its file 0600 whatever the umask; a socket file that
// nothing answers on (a killed visit's) is replaced. Failed leaves errno set.
Bound BindPrivately(int s, const sockaddr_un& address) {
  // Linux makes the file with the socket's own mode less the umask: set, it
  // is no wider than 0600 from the start. Elsewhere the umask says so.
#if defined(__linux__)
  const bool moded = fchmod(s, 0600) == 0;
#else
  const bool moded = false;
#endif
  const mode_t old = moded ? 0 : umask(0177);  // once for both tries: the probe between makes no file
  auto bind_once = [&] { return bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  Bound bound = bind_once() ? Bound::Yes : Bound::Failed;
  if (bound == Bound::Failed && errno == EADDRINUSE) {
    if (Answers(s, address)) {
      bound = Bound::HeldByAnother;
    } else {
      unlink(address.sun_path);  // left by a visit that was killed
      bound = bind_once() ? Bound::Yes : Bound::Failed;
    }
  }
  if (moded) return bound;
  const int saved = errno;
  umask(old);
  errno = saved;
  return bound;
}

}  // namespace

bool Start(int node, const VisitFacts& facts, Log log, const std::string& directory) {
  auto& s = server();
  if (s.listener >= 0) return true;
  s.log = std::move(log);
  s.node = node;
  s.facts = &facts;
  const std::string& base = directory;
  const std::string dir = UserSocketFolder(base, static_cast<long>(EffectiveUser()));
  std::string problem;
  if (!WatchFolder(base, problem) || !PrivateDirectory(dir, problem)) {
    s.Say(problem + "; this visit runs unwatched");
    return false;
  }
  noteFolder() = dir;
  unlink(RefusalPath(dir, node).c_str());  // a visit on the node has started
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = SocketPath(dir, node);
  if (path.size() >= sizeof address.sun_path) {
    s.Say("the socket path " + path + " is too long; this visit runs unwatched");
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    s.Say(SystemError("no socket") + "; this visit runs unwatched");
    return false;
  }
  const Bound bound = BindPrivately(sock, address);
  if (bound == Bound::HeldByAnother) {
    close(sock);
    s.Say("another visit holds " + path + "; this visit runs unwatched");
    return false;
  }
  struct stat st {};
  if (bound != Bound::Yes || listen(sock, 8) != 0 || stat(path.c_str(), &st) != 0) {
    s.Say(SystemError("cannot listen on " + path) + "; this visit runs unwatched");
    close(sock);
    return false;
  }
  s.listener = sock;
  s.path = path;
  s.inode = st.st_ino;
  s.device = st.st_dev;
  AddWakeSource(&s);
  return true;
}

void Stop() {
  noteFolder().clear();
  auto& s = server();
  while (!s.watchers.empty()) s.Remove(s.watchers.back().get());
  s.facts = nullptr;
  if (s.listener < 0) return;
  RemoveWakeSource(&s);
  s.RemoveSocketFile();
  close(s.listener);
  s.listener = -1;
}

bool Listening() { return server().listener >= 0; }

void NoteRefusal(const std::string& text) {
  if (noteFolder().empty()) return;
  const std::string path = RefusalPath(noteFolder(), server().node);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
  close(fd);
}
int WatcherCount() { return static_cast<int>(server().watchers.size()); }

}  // namespace host::watch
