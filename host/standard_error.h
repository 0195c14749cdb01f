// host/standard_error.h: standard error as each system has it, for the
// reports written at exit (host/report.cpp); each system's half in
// host/posix/report.cpp or host/win32/report.cpp.
#pragma once
#include <string_view>

namespace host::standard_error {

// Whether the program has one to write to.
bool Available();
// Whether it leads where standard input or output does.
bool SharesStandardStreams();
void Write(std::string_view text);

}  // namespace host::standard_error
