// host/win32/process.cpp: process id, exclusive creation, the program's
// folder, and the door folder's start script.
#include "host/process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <string>
#include <vector>

#include "host/files.h"
#include "host/win32/native.h"

namespace host {

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

void WriteStandardOutputAsBytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool CreateExclusive(std::string_view path, std::string_view bytes) {
  const std::string name(path);
  const HANDLE handle = CreateFileW(win32::Wide(name).c_str(), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    throw DosError(win32::FailureOf(error).number, "cannot create " + name);
  }
  DWORD written = 0;
  const bool ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  const DWORD error = GetLastError();
  if (!ok) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(handle);
  if (!ok)
    throw DosError(win32::FailureOf(error).number, "cannot write " + name);
  return true;
}

std::string OwnProgramDirectory() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      const std::string path = win32::Narrow(std::wstring_view(name.data(), n));
      const auto slash = path.find_last_of("\\/");
      return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    name.resize(name.size() * 2);
  }
}

// Windows has no group of a file to give: who may use the door's folder is
// its access list, set in the folder's properties.
void ChangeGroup(std::string_view path, std::string_view group) {
  throw DosError(kFileNotFound, "cannot give " + std::string(path) + " to the group '" + std::string(group) +
                                    "': Windows gives a folder to users through its security settings, not to a group");
}

// A batch file run from the door folder that starts the game where it was
// installed: Windows has no links a sysop could keep up without rights.
// The folder's access list says who may change it: the install guide's business.
std::string ForeignOwnerProblem(std::string_view) { return {}; }

DoorFolderForm DoorFolderFormFor(std::string_view program_directory) {
  std::string program = "jackpotr.exe";
  if (!program_directory.empty()) {
    std::string folder;
    for (const char c : program_directory) folder += c == '%' ? "%%" : std::string(1, c);  // cmd expands %
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    program = "\"" + folder + program + "\"";
  }
  return {"jackpotr.bat",
          "@echo off\r\n"
          "rem Starts Jackpotter! for one caller in the door folder this file lies in.\r\n"
          "rem %1: the full path of the drop file the BBS wrote for the caller, best\r\n"
          "rem its DOOR32.SYS, whose line 2 hands the game the caller's line.\r\n"
          "setlocal\r\n"
          "cd /d \"%~dp0\" || exit /b 1\r\n"
          "rem The caller's line comes from the DOOR32.SYS. Set it only to overrule\r\n"
          "rem the drop file:\r\n"
          "rem set JACKPOTR_CHANNEL=stdio\r\n"
          "rem set JACKPOTR_CHARSET=cp437\r\n"
          "rem set JACKPOTR_PACE=9600\r\n"
          "rem The visit on the console window the door runs in, with the sysop keys:\r\n"
          "rem set JACKPOTR_CONSOLE=CON\r\n" +
              program + " JACKPOTR.CFG \"%~1\"\r\n"
              "exit /b %ERRORLEVEL%\r\n",
          false, false};
}

}  // namespace host
