// --version and --help of both programs, and that only those exact words
// are options: every other command line keeps its old meaning.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "common/version.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the program in the scratch directory without a terminal.
Outcome RunProgram(const std::string& program, const std::string& arguments, const ScratchDirectory& dir) {
  const std::string err = dir.path() + "/stderr.txt";
  const std::string command =
      "cd " + dir.path() + " && " + program + " " + arguments + " </dev/null 2>" + err;
  Outcome run{-1, "", ""};
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.err = ReadFile(err);
  std::filesystem::remove(err);
  return run;
}

const char* kGameHelp =
    "DOOR batch file command line\n"
    "JACKPOTR JACKPOTR.CFG 'Full pathname to BBS info file'\n"
    "JACKPOTR JACKPOTR.CFG   (BBSDEV_DRP='Full pathname to BBSDEV.DRP' in the environment)\n"
    "\n"
    "Local testing mode command line\n"
    "JACKPOTR LOCAL\n"
    "\n"
    "Dry run: what a visit would read and use, and every problem it would stop at\n"
    "JACKPOTR --check JACKPOTR.CFG ['Full pathname to BBS info file']\n"
    "\n"
    "JACKPOTR --version | --help | -h\n";

}  // namespace

TEST(Options, VersionNamesThePackageOnlyWhenItDiffers) {
  EXPECT_EQ(VersionLine("jackpotr", ""), "jackpotr 2.5a");
  EXPECT_EQ(VersionLine("jackpotr", "2.5a"), "jackpotr 2.5a");
  EXPECT_EQ(VersionLine("jpsetup", "2.5a-3"), "jpsetup 2.5a (package 2.5a-3)");
}

TEST(Options, VersionAndHelpOnStandardOutput) {
  struct Case {
    const char* program;
    const char* arguments;
    std::string out;  // a regular expression
  };
  for (const Case& c : {
           Case{JACKPOTR_BIN, "--version", R"(jackpotr 2\.5a( \(package 2\.5a-\S+\))?\n)"},
           Case{JPSETUP_BIN, "--version", R"(jpsetup 2\.5a( \(package 2\.5a-\S+\))?\n)"},
           Case{JACKPOTR_BIN, "--help", std::regex_replace(kGameHelp, std::regex(R"([.()'|\[\]])"), R"(\$&)")},
           Case{JACKPOTR_BIN, "-h", std::regex_replace(kGameHelp, std::regex(R"([.()'|\[\]])"), R"(\$&)")},
           Case{JPSETUP_BIN, "-h", R"(Setup utility command line\nJPSETUP .*\n(.*\n)*)"},
           Case{JPSETUP_BIN, "--help", R"(Setup utility command line\nJPSETUP .*\n(.*\n)*)"},
           Case{JPWATCH_BIN, "--version", R"(jpwatch 2\.5a( \(package 2\.5a-\S+\))?\n)"},
           Case{JPWATCH_BIN, "--help", R"(jpwatch \[NODE\]: .*\n(.*\n)*)"},
           Case{JPSERVE_BIN, "--version", R"(jpserve 2\.5a( \(package 2\.5a-\S+\))?\n)"},
           Case{JPSERVE_BIN, "--help", R"(usage: jpserve .*\n(.*\n)*)"},
       }) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    ScratchDirectory dir;
    const Outcome run = RunProgram(c.program, c.arguments, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // nothing logged, nothing written
  }
}

// With no terminal to show the usage screen on (a script, a service), the
// usage goes to standard error at once; still exit 0, nothing logged.
TEST(Options, NoWordsWithoutATerminalPrintTheUsageOnStandardError) {
  ScratchDirectory dir;
  const Outcome run = RunProgram(JACKPOTR_BIN, "", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Improper command line!\n\n"
                     "DOOR batch file command line\n"
                     "JACKPOTR JACKPOTR.CFG 'Full pathname to BBS info file'\n"
                     "\n"
                     "Local testing mode command line\n"
                     "JACKPOTR LOCAL\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Options, AnyOtherSpellingIsTheProgramsOwnCommandLine) {
  const std::string missing = "' not found on ";
  struct Case {
    const char* program;
    const char* arguments;
    std::string log_starts;  // the game's error log; "" for the setup utility
  };
  for (const Case& c : {
           Case{JACKPOTR_BIN, "--VERSION", "Error: Configuration file '--VERSION" + missing},
           Case{JACKPOTR_BIN, "--help x", "Error: Configuration file '--help" + missing},
           Case{JACKPOTR_BIN, "-H", "Error: Configuration file '-H" + missing},
           Case{JACKPOTR_BIN, "\" --version\"", "Error: Configuration file '--version" + missing},
           Case{JPSETUP_BIN, "--Version", ""},
           Case{JPSETUP_BIN, "--help x", ""},
       }) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    ScratchDirectory dir;
    const Outcome run = RunProgram(c.program, c.arguments, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    if (c.program == std::string(JACKPOTR_BIN)) {
      EXPECT_EQ(ReadFile(dir.path() + "/JackPotr.ERR").rfind(c.log_starts, 0), 0u)
          << ReadFile(dir.path() + "/JackPotr.ERR");
    } else {  // the form, which wants a terminal
      EXPECT_EQ(run.err, "jpsetup: needs a terminal of 80 x 25 characters\n");
    }
  }
}
