// jpsetup --init on Windows: the real jpsetup.exe makes a door folder with no
// group, mode bits or links, whose batch file starts the programs in the
// folder jpsetup.exe lies in.
#include <gtest/gtest.h>

#include <filesystem>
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

const std::string kJpsetup = WindowsPath(JPSETUP_EXE);
const std::string kProgramFolder = kJpsetup.substr(0, kJpsetup.find_last_of('\\'));

}  // namespace

TEST(Win32Init, MakesADoorFolderWhoseBatchFileNamesTheInstalledGame) {
  ScratchDirectory scratch;
  const std::string door = scratch.path() + "\\doors\\jackpotr";  // the parents are made too
  const Outcome run = RunProgram(kJpsetup, "--init \"" + door + "\" --bbs \"Sysop's Haven\" --ansi ..\\BULL.ANS");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "jpsetup: made the door directory " + door + ": JACKPOTR.CFG, JACKPOTR.SCO, jackpotr.bat " +
                         "for the programs in " + kProgramFolder + "\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(FileNames(door),
            (std::vector<std::string>{"JACKPOTR.CFG", "JACKPOTR.LCK", "JACKPOTR.SCO", "jackpotr.bat"}));

  const ConfigRecord record = ParseConfigRecord(ReadFile(door + "/JACKPOTR.CFG"));
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.CFG").size(), kConfigRecordBytes);
  EXPECT_EQ(TrimConfigText(record.bbsName), "Sysop's Haven");
  EXPECT_EQ(TrimConfigText(record.ansiBulletinPath), "..\\BULL.ANS");
  EXPECT_EQ(ReadFile(door + "/JACKPOTR.SCO"), "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");

  // The example door folder's batch file, CR LF throughout, naming the
  // programs' folder where the example finds them beside it.
  std::string expected = ReadFile(WindowsPath(FIXTURES_DIR "/../../docs/examples/door-windows/jackpotr.bat"));
  const std::string start = "\r\njackpotr.exe JACKPOTR.CFG";
  ASSERT_NE(expected.find(start), std::string::npos);
  expected.replace(expected.find(start), start.size(), "\r\n\"" + kProgramFolder + "\\jackpotr.exe\" JACKPOTR.CFG");
  EXPECT_EQ(ReadFile(door + "/jackpotr.bat"), expected);

  // The program the batch file names is the game beside this jpsetup.exe.
  // (It is not run through cmd here: wine's cmd fails "cd ... || exit" after
  // a good cd, which Windows' does not.)
  EXPECT_TRUE(std::filesystem::is_regular_file(kProgramFolder + "\\jackpotr.exe"));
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
