// host/posix/effective_user.h: the effective user of this process, asked of
// the kernel once: the checks of one start-up ask it a handful of times.
#pragma once
#include <sys/types.h>

#include <string>

namespace host {

// geteuid(), remembered; a child made by fork() asks again (it may change
// its user before it runs anything else). Nothing in the programs changes the
// user of a running process.
uid_t EffectiveUser();

// The name of the user with number uid from /etc/passwd, else the number:
// read here rather than through the C library, whose name service a static
// program lacks.
std::string UserName(uid_t uid);

}  // namespace host
