// host/watch/client.h: the watcher's side of the node sockets (jpwatch): the
// list of nodes in play, and one node's screen and sysop keys.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/wait.h"
#include "host/watch/protocol.h"

namespace host::watch {

struct ListedNode {
  int node = 0;
  std::optional<NodeStatus> status;  // none: the visit did not answer in time (busy)
  std::string refusal;               // no visit: why the last one on the node was refused
  std::string user;                  // whose refusal, when not the watcher's own (root's list)
};

// Whose visits a listing holds: root's holds every user's; anyone else's only
// their own, so a list without a visit does not mean no caller is in the door.
struct Watcher {
  bool seesEveryUser = false;
  std::string name;
};
Watcher ThisWatcher();

// The visits with a socket in this user's folder of the watch folder
// directory (root: in every user's), and the nodes whose last visit was
// refused, by node number. Only a folder that belongs to the user it is
// named after counts, and in it only a note of that user's: no one can put
// a note among another user's nodes. A socket nobody listens on any more
// (its visit was killed) is removed. A folder that exists but cannot be read
// (another user's) leaves its reason in problem.
std::vector<ListedNode> ListNodes(const std::string& directory, int answer_within_ms,
                                  std::string* problem = nullptr);

// An attached watcher. Screen updates and status arrive while the program
// waits (host/wait.h); keys go to the visit at once.
class Connection final : public WakeSource {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() override;

  // False, with the reason in problem(), when the node cannot be reached.
  bool Open(const std::string& directory, int node);
  void Close();
  void SendKey(const std::string& key);

  bool open() const { return socket_ >= 0; }
  // The visit ended or the connection failed; problem() says which.
  bool ended() const { return ended_; }
  const std::string& problem() const { return problem_; }
  const ScreenCopy& screen() const { return screen_; }
  const NodeStatus& status() const { return status_; }
  bool hasScreen() const { return hasScreen_; }
  // True once after something new arrived.
  bool TakeChange();

  WaitHandle Handle() const override { return ended_ ? kNoHandle : socket_; }
  void OnReady() override;

 private:
  void Fail(const std::string& problem);
  int socket_ = -1;
  int node_ = -1;
  bool heard_ = false;  // the visit has sent something
  bool ended_ = false;
  bool changed_ = false;
  bool hasScreen_ = false;
  std::string problem_;
  Decoder in_{kMaxPayload};
  ScreenCopy screen_;
  NodeStatus status_;
};

}  // namespace host::watch
