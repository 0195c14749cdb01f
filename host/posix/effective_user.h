// host/posix/effective_user.h: the effective user of this process, asked of
// the kernel once: the checks of one start-up ask it a handful of times.
#pragma once
#include <sys/types.h>

namespace host {

// geteuid(), remembered; a child made by fork() asks again (it may change
// its user before it runs anything else). Nothing in the programs changes the
// user of a running process.
uid_t EffectiveUser();

}  // namespace host
