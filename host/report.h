// host/report.h: problems the sysop must hear of that have no other place
// to go (the error log itself failing). They are written to standard error
// when the program ends, unless standard error is the caller's line.
//
// On Linux:
//
// Problems written to standard error at exit, unless that is the caller's line.
#pragma once
#include <string>

namespace host {

void ReportAtExit(const std::string& text);
// The caller is on standard input and output: keep such reports off them.
void MarkStandardStreamsAsCaller();
// Writes the collected reports (main calls it after the terminal is restored).
void WriteReports();

}  // namespace host
