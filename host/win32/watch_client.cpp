// host/win32/watch_client.cpp: jpwatch's side on Windows, where visits offer
// no watch socket (host/win32/watch.cpp): there is never a node to list or
// attach to, and the reason says why.
#include "host/watch_client.h"

#include <utility>

namespace host::watch {
namespace {
const char* const kNoSockets = "visits on Windows offer no watch socket";
}

std::vector<ListedNode> ListNodes(const std::string& /*directory*/, int /*answer_within_ms*/, std::string* problem) {
  if (problem != nullptr) *problem = kNoSockets;
  return {};
}

Connection::~Connection() { Close(); }

bool Connection::Open(const std::string& /*directory*/, int node) {
  node_ = node;
  Fail(kNoSockets);
  return false;
}

void Connection::Close() { socket_ = -1; }

void Connection::SendKey(const std::string& /*key*/) {}

bool Connection::TakeChange() { return std::exchange(changed_, false); }

void Connection::Fail(const std::string& problem) {
  problem_ = problem;
  ended_ = true;
  changed_ = true;
}

void Connection::OnReady() {}

}  // namespace host::watch
