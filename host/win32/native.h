// host/win32/native.h: what the Windows half of host/ shares: the programs'
// UTF-8 and the wide text of Windows' calls, and Win32 errors as the POSIX
// side reports them.
#pragma once
#include <string>
#include <string_view>

namespace host::win32 {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// What a Win32 error means in the POSIX side's terms: its errno (for the same
// text in the log) and its DOS number.
struct Failure {
  int err;
  int number;
};
Failure FailureOf(unsigned long error);
// The text the POSIX side gives for it.
std::string Why(const Failure& failure);

}  // namespace host::win32
