// host/posix/static_user_lookup.cpp: the user look-ups of jpleague's static
// link. glibc finds users through NSS modules, which a static program would
// have to load from the very glibc it was built with, and its linker warns so
// at every static link of a program that refers to them. The only referrer is
// libgpg-error's expansion of "~user" in file names, which the HMAC never
// takes: the link sends its calls here (-Wl,--wrap), and no user is found.
#include <pwd.h>
#include <sys/types.h>

extern "C" {
passwd* __wrap_getpwnam(const char*) { return nullptr; }
passwd* __wrap_getpwuid(uid_t) { return nullptr; }
}
