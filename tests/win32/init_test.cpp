// jpsetup --init on Windows: the real jpsetup.exe makes a door folder with no
// group, mode bits or links, holding copies of the programs and the batch
// file that starts them there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>
#include <string>

#include "common/config_record.h"
#include "common/records.h"
#include "support/test_support.h"

// After the program's headers: windows.h's macros would rename what those declare.
#include <windows.h>

using namespace testing_support;

namespace {

constexpr DWORD kGiveUpMs = 60000;  // a guard for a loaded machine under wine, never a measure

// A path of the build machine as Windows names it: wine shows its root as drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the command line in the current folder, its output and errors to files.
Outcome RunProgram(const std::string& program, const std::string& words) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const char* name, DWORD access, DWORD disposition) {
    return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition, 0, nullptr);
  };
  HANDLE in = open("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = open("out.txt", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = open("err.txt", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  std::string command = "\"" + program + "\" " + words;
  PROCESS_INFORMATION info{};
  Outcome run;
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &info)) {
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(info.hProcess, kGiveUpMs) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  for (HANDLE h : {in, out, err}) CloseHandle(h);
  run.out = ReadFile("out.txt");
  run.err = ReadFile("err.txt");
  return run;
}

std::string Capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const std::string kJpsetup = WindowsPath(JPSETUP_EXE);
const std::string kProgramFolder = kJpsetup.substr(0, kJpsetup.find_last_of('\\'));

}  // namespace

// The programs the door folder gets: copies of those beside jpsetup.exe,
// which the build puts side by side as the archive does.
const std::vector<std::string> kPrograms = {"jackpotr.exe", "jpsetup.exe", "jpscores.exe", "jpleague.exe"};

TEST(Win32Init, MakesADoorFolderThatHoldsItsOwnProgramsAndTheExampleBatchFile) {
  ScratchDirectory scratch;
  const std::string door = scratch.path() + "\\doors\\jackpotr";  // the parents are made too
  const Outcome run = RunProgram(kJpsetup, "--init \"" + door + "\" --bbs \"Sysop's Haven\" --ansi ..\\BULL.ANS");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "jpsetup: made the door directory " + door +
                         ": JACKPOTR.CFG, JACKPOTR.SCO, JACKPOTR.HOF, JACKPOTR.LCK, jackpotr.bat and copies of "
                         "jackpotr.exe, jpsetup.exe, jpscores.exe, jpleague.exe\r\n");
  EXPECT_EQ(run.err, "");
  std::vector<std::string> files = {"JACKPOTR.CFG", "JACKPOTR.HOF", "JACKPOTR.LCK", "JACKPOTR.SCO", "jackpotr.bat"};
  files.insert(files.end(), kPrograms.begin(), kPrograms.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(FileNames(door), files);

  const ConfigRecord record = ParseConfigRecord(ReadFile(door + "/JACKPOTR.CFG"));
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.CFG").size(), kConfigRecordBytes);
  EXPECT_EQ(TrimConfigText(record.bbsName), "Sysop's Haven");
  EXPECT_EQ(TrimConfigText(record.ansiBulletinPath), "..\\BULL.ANS");
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.SCO"), "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
  // The example door folder's batch file as it is: it names no folder, so
  // an upgrade that replaces the programs in the door folder is all it takes.
  EXPECT_EQ(ReadFile(door + "/jackpotr.bat"),
            ReadFile(WindowsPath(FIXTURES_DIR "/../../docs/examples/door-windows/jackpotr.bat")));
  for (const std::string& program : kPrograms)
    EXPECT_EQ(ReadFile(door + "\\" + program), ReadFile(kProgramFolder + "\\" + program)) << program;
}

// The batch file under cmd.exe as a BBS runs it, from another folder: it
// changes to its own and starts the game there (whose error log then names
// the missing drop file), and a start that cannot go on says why in that log.
TEST(Win32Init, TheBatchFileStartsTheGameInItsFolderOrSaysWhyNot) {
  ScratchDirectory scratch;
  const std::string door = scratch.path() + "\\door";
  ASSERT_EQ(RunProgram(kJpsetup, "--init \"" + door + "\" --bbs Haven").status, 0);
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::string cmd;
  for (const wchar_t* c = system; *c != 0; ++c) cmd += static_cast<char>(*c);
  cmd += "\\cmd.exe";
  const std::string drop_file = scratch.path() + "\\NODE1\\DOOR32.SYS";

  const Outcome started = RunProgram(cmd, "/c \"" + door + "\\jackpotr.bat\" " + drop_file);
  EXPECT_EQ(started.status, 0) << started.out << started.err;
  const std::string log = ReadFile(door + "\\JackPotr.ERR");
  // The game's line (the command line in capitals), in the door folder.
  EXPECT_NE(Capitals(log).find("'" + Capitals(drop_file) + "' NOT FOUND"), std::string::npos) << log;
  EXPECT_EQ(log.find("jackpotr.bat"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists("JackPotr.ERR"));  // not where the BBS started it

  std::filesystem::remove(door + "\\JackPotr.ERR");
  std::filesystem::remove(door + "\\jackpotr.exe");
  const Outcome stopped = RunProgram(cmd, "/c \"" + door + "\\jackpotr.bat\" " + drop_file);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(ReadFile(door + "\\JackPotr.ERR").find("Error: jackpotr.bat found no jackpotr.exe in " + door + "\\ on "),
            std::string::npos)
      << ReadFile(door + "\\JackPotr.ERR");
}

// The packages split a door's command line at blanks: a folder whose path
// holds one is refused before anything is made.
TEST(Win32Init, RefusesAFolderWithABlankInItsPath) {
  ScratchDirectory scratch;
  const Outcome run = RunProgram(kJpsetup, "--init \"my doors\\jackpotr\" --bbs Haven");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("my doors\\jackpotr: the BBS packages split a door's command line at blanks"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists("my doors"));
}

TEST(Win32Init, RefusesAGroupAndSaysWhereWindowsSharesTheFolder) {
  ScratchDirectory scratch;
  const Outcome run = RunProgram(kJpsetup, "--init door --group users --bbs Haven");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--group: Windows shares the door's folder through its access list"), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists("door"));  // refused before anything is made

  const Outcome usage = RunProgram(kJpsetup, "--init");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("usage: jpsetup --init DIR [--bbs NAME"), std::string::npos) << usage.err;
  EXPECT_NE(usage.err.find("jackpotr.bat"), std::string::npos) << usage.err;
  EXPECT_EQ(usage.err.find("run-jackpotr.sh"), std::string::npos) << usage.err;
}
