// The reports kept for the end reach standard error, unless the caller is on
// the standard streams and standard error leads to them too. Each case runs
// in a child: the list of reports belongs to the process.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/report.h"

namespace {

enum class StdErr { OwnPipe, SameAsStdout };

struct Case {
  const char* name;
  bool callerOnStdio;
  StdErr stderrTo;
  const char* expected;
};

// What standard error received, the child's standard output being a pipe of its own.
std::string RunReports(const Case& c) {
  int err_pipe[2], out_pipe[2];
  if (pipe(err_pipe) != 0 || pipe(out_pipe) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(c.stderrTo == StdErr::SameAsStdout ? out_pipe[1] : err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(out_pipe[0]);
    host::ReportAtExit("first problem");
    host::ReportAtExit("second problem");
    if (c.callerOnStdio) host::MarkStandardStreamsAsCaller();
    host::WriteReports();
    host::WriteReports();  // written once
    _exit(0);
  }
  close(err_pipe[1]);
  close(out_pipe[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  std::string on_stdout;
  for (ssize_t n; (n = read(out_pipe[0], buf, sizeof buf)) > 0;) on_stdout.append(buf, static_cast<std::size_t>(n));
  close(err_pipe[0]);
  close(out_pipe[0]);
  waitpid(child, nullptr, 0);
  return got + on_stdout;
}

TEST(ReportsAtExit, ReachStandardErrorUnlessItIsTheCallersLine) {
  const Case cases[] = {
      {"a local visit, standard error apart", false, StdErr::OwnPipe, "first problem\nsecond problem\n"},
      {"a local visit, standard error on standard output", false, StdErr::SameAsStdout,
       "first problem\nsecond problem\n"},
      {"the caller on the standard streams, standard error apart", true, StdErr::OwnPipe,
       "first problem\nsecond problem\n"},
      {"the caller on the standard streams, standard error with them", true, StdErr::SameAsStdout, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RunReports(c), c.expected) << c.name;
}

}  // namespace
