// host/posix/watch_client.cpp: listing the nodes and attaching to one.
#include "host/watch/client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/clock.h"
#include "host/posix/effective_user.h"

namespace host::watch {
namespace {

constexpr int kStartingVisitMs = 50;
constexpr int kConnectRetryMs = 20;
constexpr int kAttachWithinMs = 1000;  // the sysop waits for this long at most

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket (non-blocking), or -1 with errno set. A visit that has
// not accepted for a while (a spin, the shell, a stopped process) has a full
// backlog: connect() would block until it accepts again, so it is tried
// without blocking and again every few milliseconds until within_ms has
// passed; then errno is EAGAIN.
int ConnectTo(const std::string& path, int within_ms) {
  sockaddr_un address;
  if (!AddressOf(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const std::int64_t give_up = NowMs() + within_ms;
  for (;;) {
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return s;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || NowMs() >= give_up) break;
    poll(nullptr, 0, kConnectRetryMs);
  }
  const int saved = errno;
  close(s);
  errno = saved;
  return -1;
}

bool SendAll(int s, const std::string& bytes) {
  return send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(bytes.size());
}

// A socket folder of the watch folder and the user it is named after.
struct UserFolder {
  std::string path;
  uid_t user;
};

// The socket folders a watcher looks in: its own user's in the watch
// folder, and for root every user's. A folder named after one user but
// another's (made ahead by a group member) is passed over.
std::vector<UserFolder> SocketFolders(const std::string& directory, std::string* problem) {
  const uid_t me = EffectiveUser();
  std::vector<UserFolder> folders{{UserSocketFolder(directory, static_cast<long>(me)), me}};
  if (me != 0) return folders;
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) {
    if (errno != ENOENT && problem != nullptr) *problem = directory + ": " + std::strerror(errno);
    return folders;
  }
  while (const dirent* entry = readdir(d)) {
    const long user = UserOfEntry(entry->d_name);
    if (user <= 0) continue;
    const std::string path = UserSocketFolder(directory, user);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == static_cast<uid_t>(user))
      folders.push_back({path, static_cast<uid_t>(user)});
  }
  closedir(d);
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return folders;
}

// A refusal note's text: one line, cut to what a list line can show; none
// when the note is not a file of the folder's user.
std::optional<std::string> RefusalText(const std::string& path, uid_t user) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user) {
    close(fd);
    return std::nullopt;
  }
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text.empty() ? "refused" : text;
}

struct Asking {
  int node;
  int socket;
  Decoder in;
  std::optional<NodeStatus> status;
  bool done;
};

// What a listing found: the visits asked, the sockets that refused (their
// visits were killed), and the notes of refused visits.
struct Listing {
  std::vector<Asking> asked;
  std::vector<std::string> refused;
  std::vector<ListedNode> refusals;
};

// Asks every visit with a socket in the folder for its facts, and takes the
// notes of refused visits there.
void AskFolder(const UserFolder& folder, Listing& listing, std::string* problem) {
  const std::string& directory = folder.path;
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) {
    if (errno != ENOENT && problem != nullptr) *problem = directory + ": " + std::strerror(errno);
    return;
  }
  while (const dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(".refused")) {
      const int node = NodeOfEntry(name.substr(0, name.size() - 8));
      if (node < 0) continue;
      const auto text = RefusalText(directory + "/" + entry->d_name, folder.user);
      // Root's list holds several users' nodes of one number: say whose.
      const std::string user = folder.user == EffectiveUser() ? "" : UserName(folder.user);
      if (text) listing.refusals.push_back({node, std::nullopt, *text, user});
      continue;
    }
    const int node = NodeOfEntry(name);
    if (node < 0) continue;
    const std::string path = SocketPath(directory, node);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    const int s = ConnectTo(path, 0);
    if (s < 0) {
      if (errno == ECONNREFUSED) listing.refused.push_back(path);
      // Its visit has not taken the connections before: busy.
      if (errno == EAGAIN) listing.asked.push_back(Asking{node, -1, Decoder(kMaxPayload), std::nullopt, true});
      continue;
    }
    if (!SendAll(s, Encode(Type::Hello, std::string(1, static_cast<char>(kList))))) {
      close(s);
      continue;
    }
    listing.asked.push_back(Asking{node, s, Decoder(kMaxPayload), std::nullopt, false});
  }
  closedir(d);
}

}  // namespace

std::vector<ListedNode> ListNodes(const std::string& watch_directory, int answer_within_ms, std::string* problem) {
  Listing listing;
  for (const UserFolder& folder : SocketFolders(watch_directory, problem)) AskFolder(folder, listing, problem);
  std::vector<Asking>& asked = listing.asked;
  const std::vector<std::string>& refused = listing.refused;
  // Refused: its visit is gone, unless it is a visit starting up between
  // bind and listen, which a moment later answers.
  if (!refused.empty()) poll(nullptr, 0, kStartingVisitMs);
  for (const std::string& path : refused) {
    const int s = ConnectTo(path, 0);
    if (s >= 0) close(s);
    if (s < 0 && errno == ECONNREFUSED) unlink(path.c_str());
  }
  // All nodes answer at once; one that is busy (an animation, the shell) is listed without its facts.
  const std::int64_t give_up = NowMs() + answer_within_ms;
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Asking*> waiting;
    for (auto& a : asked)
      if (!a.done) {
        fds.push_back({a.socket, POLLIN, 0});
        waiting.push_back(&a);
      }
    const std::int64_t left = give_up - NowMs();
    if (fds.empty() || left <= 0) break;
    if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Asking& a = *waiting[i];
      char buffer[512];
      const ssize_t n = recv(a.socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) {
        a.done = n == 0 || (errno != EAGAIN && errno != EINTR);
        continue;
      }
      a.in.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (auto m = a.in.Next(); m && m->type == Type::Status) {
        a.status = DecodeStatus(m->payload);
        a.done = true;
      }
      if (!a.in.error().empty()) a.done = true;
    }
  }
  std::vector<ListedNode> nodes = std::move(listing.refusals);
  for (auto& a : asked) {
    if (a.socket >= 0) close(a.socket);
    nodes.push_back({a.node, a.status, {}, {}});
  }
  std::sort(nodes.begin(), nodes.end(), [](const auto& x, const auto& y) { return x.node < y.node; });
  return nodes;
}

Watcher ThisWatcher() { return {EffectiveUser() == 0, UserName(EffectiveUser())}; }

Connection::~Connection() { Close(); }

bool Connection::Open(const std::string& directory, int node) {
  Close();
  ended_ = false;
  heard_ = false;
  hasScreen_ = false;
  node_ = node;
  problem_.clear();
  in_ = Decoder(kMaxPayload);
  // Root may watch every user's nodes: the first of that number that is there.
  std::string path;
  for (const UserFolder& folder : SocketFolders(directory, nullptr)) {
    path = SocketPath(folder.path, node);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) break;
  }
  socket_ = ConnectTo(path, kAttachWithinMs);
  if (socket_ < 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) {
      problem_ = "no visit on node " + std::to_string(node);
    } else if (errno == EAGAIN) {
      problem_ = "node " + std::to_string(node) + " is busy: its visit takes no watcher now";
    } else {
      problem_ = path + ": " + std::strerror(errno);
    }
    return false;
  }
  if (!SendAll(socket_, Encode(Type::Hello, std::string(1, static_cast<char>(kAttach))))) {
    problem_ = path + ": " + std::strerror(errno);
    Close();
    return false;
  }
  AddWakeSource(this);
  return true;
}

void Connection::Close() {
  if (socket_ < 0) return;
  RemoveWakeSource(this);
  close(socket_);
  socket_ = -1;
}

void Connection::SendKey(const std::string& key) {
  if (socket_ >= 0 && !ended_ && !SendAll(socket_, Encode(Type::Key, key))) Fail("the visit stopped listening");
}

bool Connection::TakeChange() { return std::exchange(changed_, false); }

void Connection::Fail(const std::string& problem) {
  ended_ = true;
  changed_ = true;
  if (problem_.empty()) problem_ = problem;
}

void Connection::OnReady() {
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // Closed before a word: the visit serves only its own user and root.
    if (!heard_ && (n == 0 || (n < 0 && errno == ECONNRESET)))
      return Fail("node " + std::to_string(node_) +
                  " turned this watcher away (not the door's user or root, or too many watchers)");
    if (n == 0) return Fail("the visit on node " + std::to_string(node_) + " ended");
    if (n < 0) return Fail(std::string("lost the visit: ") + std::strerror(errno));
    heard_ = true;
    in_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    while (auto m = in_.Next()) {
      if (m->type == Type::Screen) {
        if (!ApplyScreenUpdate(m->payload, screen_)) return Fail("the visit sent a malformed screen");
        hasScreen_ = true;
      } else if (m->type == Type::Status) {
        if (auto s = DecodeStatus(m->payload)) status_ = *s;
      }
      changed_ = true;
    }
    if (!in_.error().empty()) return Fail("the visit sent " + in_.error());
  }
}

}  // namespace host::watch
