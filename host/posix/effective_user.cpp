// host/posix/effective_user.cpp
#include "host/posix/effective_user.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

namespace host {
namespace {

// The all-ones value marks that no user is remembered yet.
constexpr uid_t kUnknown = static_cast<uid_t>(-1);

uid_t& remembered() {
  static uid_t user = kUnknown;
  return user;
}

}  // namespace

uid_t EffectiveUser() {
  // The fork handler runs once, in each child, and clears the memory so the child asks geteuid()
  // again; if it cannot be registered, every call asks the kernel.
  static const bool forgotten_at_fork = pthread_atfork(nullptr, nullptr, [] { remembered() = kUnknown; }) == 0;
  if (!forgotten_at_fork) return geteuid();
  if (remembered() == kUnknown) remembered() = geteuid();
  return remembered();
}

std::string UserName(uid_t uid) {
  std::FILE* file = std::fopen("/etc/passwd", "re");
  if (file != nullptr) {
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      const std::string entry(line);
      // Fields run name:password:uid, so for "bbs:x:1001:..." the text between the second and
      // third colon is "1001" and the name is "bbs".
      const auto first = entry.find(':'), second = entry.find(':', first + 1),
                 third = entry.find(':', second + 1);
      if (third == std::string::npos || entry.substr(second + 1, third - second - 1) != std::to_string(uid))
        continue;
      std::fclose(file);
      return entry.substr(0, first);
    }
    std::fclose(file);
  }
  // With no readable file or no matching line, the decimal number stands for the name.
  return std::to_string(uid);
}

}  // namespace host
