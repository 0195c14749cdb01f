// What only the Windows half of host/'s files does: a file replaced whole
// where the system cannot rename over an open file steps aside first, and
// who may use a file is its access list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/access.h"
#include "host/files.h"
#include "league/settings.h"
#include "scores/shared_file.h"
#include "support/test_support.h"

// After the program's headers: windows.h's macros (CopyMemory and the like)
// would rename what those declare.
#include <windows.h>
#include <aclapi.h>

using namespace testing_support;

namespace {

// Wine says who it is in the registry.
bool RunningUnderWine() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

constexpr char kAside[] = ".JACKPOTR.SCO.abcdefgh.old";

std::string OpenAndRead() {
  return host::File::Open("JACKPOTR.SCO", host::Access::Read, host::Sharing::DenyWrite, 1000).ReadAll();
}

// Gives the file an access list of its owner alone, nothing handed down.
void OwnerOnly(const std::string& path) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE buffer[256];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
  CloseHandle(token);
  EXPLICIT_ACCESSW owner{};
  owner.grfAccessPermissions = GENERIC_ALL;
  owner.grfAccessMode = SET_ACCESS;
  owner.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  owner.Trustee.TrusteeType = TRUSTEE_IS_USER;
  owner.Trustee.ptstrName = reinterpret_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  PACL dacl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &owner, nullptr, &dacl), ERROR_SUCCESS);
  std::wstring wide(path.begin(), path.end());
  ASSERT_EQ(SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  dacl, nullptr),
            ERROR_SUCCESS);
  LocalFree(dacl);
}

}  // namespace

// The saver died between the two steps: the next opening puts the old file
// back rather than call the score file missing.
TEST(ReplaceAside, AnOldFileLeftAsideGetsItsNameBack) {
  ScratchDirectory dir;
  WriteFile(kAside, "old");
  EXPECT_EQ(OpenAndRead(), "old");
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"JACKPOTR.SCO"}));
}

// A reader between the two steps waits for the new file.
TEST(ReplaceAside, AReaderBetweenTheStepsGetsTheNewFile) {
  ScratchDirectory dir;
  WriteFile(kAside, "old");
  WriteFile(".JACKPOTR.SCO.abcdefgh.new", "new");
  std::thread saver([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::filesystem::rename(".JACKPOTR.SCO.abcdefgh.new", "JACKPOTR.SCO");
    std::filesystem::remove(kAside);
  });
  EXPECT_EQ(OpenAndRead(), "new");
  saver.join();
}

// Nodes that save at once, each in a process of its own, as the score file
// is saved: the exclusive lock, the look whether the name still means the
// locked file, the whole replacement. No save is lost, whichever way the
// system renames (under wine the old file steps aside each time).
constexpr int kSaves = 25;
constexpr char kCounterDir[] = "JP_TEST_COUNTER_DIR";

// A node's saves; run only as a child of the test below.
TEST(ReplaceAside, DISABLED_ANodeSavesItsCounts) {
  const char* dir = std::getenv(kCounterDir);
  if (dir == nullptr) GTEST_SKIP() << "started by ReplaceAside.NodesSavingAtOnceLoseNoSave";
  ASSERT_TRUE(SetCurrentDirectoryA(dir));
  for (int i = 0; i < kSaves; ++i) {
    const LockedScoreFile held = ReadLockedScoreFile(host::Sharing::DenyReadWrite, 60000);
    const int count = std::stoi(held.bytes);
    host::ReplaceWhole("JACKPOTR.SCO", std::to_string(count + 1), host::Flush::No).Close();
  }
}

TEST(ReplaceAside, NodesSavingAtOnceLoseNoSave) {
  ScratchDirectory dir;
  WriteFile("JACKPOTR.SCO", "0");
  ASSERT_TRUE(SetEnvironmentVariableA(kCounterDir, dir.path().c_str()));
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=ReplaceAside.DISABLED_ANodeSavesItsCounts --gtest_also_run_disabled_tests";
  std::vector<PROCESS_INFORMATION> nodes(4);
  for (PROCESS_INFORMATION& node : nodes) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &node));
  }
  for (PROCESS_INFORMATION& node : nodes) {
    EXPECT_EQ(WaitForSingleObject(node.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(node.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(node.hThread);
    CloseHandle(node.hProcess);
  }
  SetEnvironmentVariableA(kCounterDir, nullptr);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), std::to_string(kSaves * static_cast<int>(nodes.size())));
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO"}));
}

TEST(Access, ReadableByAllLetsEveryoneIn) {
  ScratchDirectory dir;
  WriteFile("PAGE", "<html>");
  EXPECT_EQ(host::MakeReadableByAll("PAGE"), "");
  EXPECT_TRUE(host::OpenToOthers("PAGE"));
  EXPECT_FALSE(host::OpenToOthers("MISSING"));
  EXPECT_NE(host::MakeReadableByAll("MISSING"), "");
}

TEST(Access, AFileForItsOwnerAloneIsClosedToOthers) {
  if (RunningUnderWine())
    GTEST_SKIP() << "wine keeps a file's rights as its Unix mode bits: an access list of the owner alone "
                    "does not stay as set";
  ScratchDirectory dir;
  WriteFile("KEYS", "secret");
  OwnerOnly("KEYS");
  EXPECT_FALSE(host::OpenToOthers("KEYS"));
  EXPECT_EQ(host::MakeReadableByAll("KEYS"), "");
  EXPECT_TRUE(host::OpenToOthers("KEYS"));
}

// The install guide's lines that start with prefix, as it shows them.
std::vector<std::string> GuideLines(const std::string& prefix) {
  std::string path = JP_SOURCE_DIR "/docs/INSTALL.md";
  if (path[0] == '/') path = "Z:" + path;  // the build machine's path, as wine shows it
  std::vector<std::string> found;
  std::istringstream guide(ReadFile(path));
  for (std::string line; std::getline(guide, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// The league's keys in a file others may read: the refusal prints the
// install guide's lines, word for word, for the folder the file lies in and
// the account that runs jpleague, and a line for cmd.exe that gives the
// file the folder's list.
TEST(Access, LeagueSettingsOthersMayReadAreRefusedWithTheGuidesIcaclsLines) {
  ScratchDirectory dir;
  WriteFile("JPLEAGUE.CFG",
            "league = fidolg\naddress = 2:250/12\nhub = 2:250/1\noutbound = C:\\FTN\\OUTB\n"
            "inbound = C:\\FTN\\INB\nkey = sixteen-bytes-k3y\nansi_bulletin = C:\\BBS\\LEAGUE.ANS\n");
  ASSERT_EQ(host::MakeReadableByAll("JPLEAGUE.CFG"), "");
  const std::vector<std::string> folder_lines = GuideLines("icacls \"<GAME_DIR>\"");
  const std::vector<std::string> file_lines = GuideLines("icacls \"JPLEAGUE.CFG\"");
  ASSERT_EQ(folder_lines.size(), 3u);
  ASSERT_EQ(file_lines.size(), 1u);
  try {
    ReadSettings("JPLEAGUE.CFG", LeagueCommand::Export);
    ADD_FAILURE() << "read";
  } catch (const SettingsError& e) {
    const std::string why = e.what();
    EXPECT_EQ(why.rfind("JPLEAGUE.CFG: holds the league's keys, so others must not read it: ", 0), 0u) << why;
    const std::smatch account = [&] {
      std::smatch m;
      std::regex_search(why, m, std::regex("/grant \"([^\"%]+):\\(OI\\)\\(CI\\)M\""));
      return m;
    }();
    ASSERT_FALSE(account.empty()) << why;
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string expected;
    for (std::string line : folder_lines) {
      line.replace(line.find("<GAME_DIR>"), 10, folder);
      if (const auto at = line.find("<BBS_ACCOUNT>"); at != std::string::npos) line.replace(at, 13, account[1].str());
      expected += "\n  " + line;
    }
    expected += "\n  " + file_lines[0];
    EXPECT_TRUE(why.ends_with(expected)) << why << "\nnot ending in" << expected;
    EXPECT_EQ(why.find("chmod"), std::string::npos) << why;
  }
}

// A device answers an opening as a file does, and its name is no help: NUL is
// there in every folder, with the attributes of a file. Only the kind of
// handle tells it from a disk file: it is refused as a device, not a regular
// file, and so is a pipe.
TEST(OpenRegularFile, ADeviceIsNoRegularFile) {
  ScratchDirectory dir;
  WriteFile("DOOR32.SYS", "COM1\r\n");
  EXPECT_EQ(host::OpenRegularFile("DOOR32.SYS").ReadAll(), "COM1\r\n");
  for (const char* device : {"NUL", "nul", "\\\\.\\NUL"}) {
    SCOPED_TRACE(device);
    int number = 0;
    std::string what;
    try {
      host::OpenRegularFile(device);
    } catch (const host::DosError& e) {
      number = e.number();
      what = e.what();
    }
    EXPECT_EQ(number, host::kPathFileAccessError);
    EXPECT_EQ(what, std::string(device) + " is a device, not a regular file");
  }
  const char* pipe_name = "\\\\.\\pipe\\jackpotr-test-drop-file";
  const HANDLE pipe = CreateNamedPipeA(pipe_name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::string what;
  try {
    host::OpenRegularFile(pipe_name);
  } catch (const host::DosError& e) {
    what = e.what();
  }
  CloseHandle(pipe);
  EXPECT_EQ(what, std::string(pipe_name) + " is a pipe, not a regular file");
}

namespace {

// Stamps the file as last written seconds_ago before now.
void MakeOlder(const std::string& path, int seconds_ago) {
  const std::wstring wide(path.begin(), path.end());
  const HANDLE file = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then{};
  then.LowPart = now.dwLowDateTime;
  then.HighPart = now.dwHighDateTime;
  then.QuadPart -= static_cast<ULONGLONG>(seconds_ago) * 10000000;
  const FILETIME stamp{then.LowPart, then.HighPart};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
  CloseHandle(file);
}

}  // namespace

// A save killed between making its new file and renaming it leaves the file
// behind; the next replacement of that file removes those no running save
// can still be writing, and nothing else.
TEST(ReplaceWhole, RemovesTheNewFilesKilledSavesOfThatFileLeft) {
  ScratchDirectory dir;
  WriteFile("JACKPOTR.SCO", "old");
  const int old_enough = host::kStaleNewFileSeconds + 60;
  struct Entry {
    const char* name;
    int age;
    bool removed;
  };
  const Entry entries[] = {
      {".JACKPOTR.SCO.k3j9x0aa.new", old_enough, true},
      {".JACKPOTR.SCO.abcdefgh.new", host::kStaleNewFileSeconds - 60, false},
      {".JP.ANS.k3j9x0aa.new", old_enough, false},
      {".JACKPOTR.SCO.k3j9x0a.new", old_enough, false},
  };
  for (const Entry& e : entries) {
    WriteFile(e.name, "left");
    MakeOlder(e.name, e.age);
  }
  host::ReplaceWhole("JACKPOTR.SCO", "new", host::Flush::No).Close();
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), "new");
  for (const Entry& e : entries) EXPECT_EQ(std::filesystem::exists(e.name), !e.removed) << e.name;
}
