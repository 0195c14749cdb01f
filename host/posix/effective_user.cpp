// host/posix/effective_user.cpp
#include "host/posix/effective_user.h"

#include <pthread.h>
#include <unistd.h>

namespace host {
namespace {

constexpr uid_t kUnknown = static_cast<uid_t>(-1);

uid_t& remembered() {
  static uid_t user = kUnknown;
  return user;
}

}  // namespace

uid_t EffectiveUser() {
  static const bool forgotten_at_fork = pthread_atfork(nullptr, nullptr, [] { remembered() = kUnknown; }) == 0;
  if (!forgotten_at_fork) return geteuid();
  if (remembered() == kUnknown) remembered() = geteuid();
  return remembered();
}

}  // namespace host
