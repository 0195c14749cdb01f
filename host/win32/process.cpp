// host/win32/process.cpp: process id, exclusive creation, the program's
// folder, and the door folder's start script.
//
// `GetCurrentProcessId`, `CREATE_NEW`, `GetModuleFileNameW`; files have no group (`ChangeGroup`
// refuses). A new door folder (`DoorFolderFormFor`) gets no group, mode or links but copies of the
// programs beside `jpsetup.exe` and the example door folder's `jackpotr.bat`, which starts
// `jackpotr.exe` in its own folder: one folder that an upgrade replaces the programs in. A path
// with a blank is refused (the packages split command lines at blanks).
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

// The folder's access list says who may change it: the install guide's business.
std::string ForeignOwnerProblem(std::string_view) { return {}; }

// A batch file that starts the game in the folder it lies in, and copies of
// the programs there: one folder that an upgrade replaces the programs in
// (a batch file naming the folder jpsetup ran from would keep every door on
// the old programs, and break it when that folder goes). The packages split
// command lines at blanks, so the folder's path must hold none.
DoorFolderForm DoorFolderFormFor(std::string_view) {
  DoorFolderForm form{"jackpotr.bat",
                      "@echo off\r\n"
                      "rem Starts Jackpotter! for one caller in the door folder this file lies in,\r\n"
                      "rem where jackpotr.exe lies too.\r\n"
                      "rem %1: the full path of the drop file the BBS wrote for the caller, best\r\n"
                      "rem its DOOR32.SYS, whose line 2 hands the game the caller's line.\r\n"
                      "setlocal\r\n"
                      "cd /d \"%~dp0\" 2>nul\r\n"
                      "rem Whether the cd worked is told by what is found here, not by \"||\" or\r\n"
                      "rem ERRORLEVEL, which not every cmd.exe sets alike after cd. A start that\r\n"
                      "rem cannot go on says why in the folder's error log, JackPotr.ERR.\r\n"
                      "if not exist \"%~dp0jackpotr.exe\" goto nogame\r\n"
                      "if not exist jackpotr.exe goto nofolder\r\n"
                      "rem The caller's line comes from the DOOR32.SYS. Set it only to overrule\r\n"
                      "rem the drop file:\r\n"
                      "rem set JACKPOTR_CHANNEL=stdio\r\n"
                      "rem set JACKPOTR_CHARSET=cp437\r\n"
                      "rem set JACKPOTR_PACE=9600\r\n"
                      "rem The visit on the console window the door runs in, with the sysop keys:\r\n"
                      "rem set JACKPOTR_CONSOLE=CON\r\n"
                      "jackpotr.exe JACKPOTR.CFG \"%~1\"\r\n"
                      "exit /b %ERRORLEVEL%\r\n"
                      ":nogame\r\n"
                      ">>\"%~dp0JackPotr.ERR\" echo "
                      "Error: jackpotr.bat found no jackpotr.exe in %~dp0 on %DATE% at %TIME%\r\n"
                      "exit /b 1\r\n"
                      ":nofolder\r\n"
                      ">>\"%~dp0JackPotr.ERR\" echo "
                      "Error: jackpotr.bat could not change to %~dp0 (it stayed in %CD%) on %DATE% at %TIME%\r\n"
                      "exit /b 1\r\n",
                      false, false};
  form.copiesPrograms = true;
  form.programExtension = ".exe";
  form.blanksRefused = true;
  return form;
}

}  // namespace host
