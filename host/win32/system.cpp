// host/win32/system.cpp: command shell, speaker, display class.
//
// `%COMSPEC%` (else cmd.exe) started with `CreateProcessW` on the console's own handles, the only
// handles it inherits, and waited for; Ctrl-C and Ctrl-Break are the shell's meanwhile. The speaker
// is the console's bell (BEL written to it). A console always has colours.
#include "host/system.h"

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/display.h"
#include "host/wait.h"
#include "host/win32/handles.h"

namespace host {
namespace {

// Ctrl-C and Ctrl-Break typed in the shell reach every process on the
// console: meanwhile they are the shell's, not a hang-up or an end of ours.
// A handler, unlike ignoring Ctrl-C, is not handed down to the shell.
BOOL WINAPI ShellHasTheKeys(DWORD kind) { return kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT; }

std::wstring ShellPath() {
  std::vector<wchar_t> value(MAX_PATH);
  DWORD n = GetEnvironmentVariableW(L"COMSPEC", value.data(), static_cast<DWORD>(value.size()));
  if (n >= value.size()) {
    value.resize(n + 1);
    n = GetEnvironmentVariableW(L"COMSPEC", value.data(), static_cast<DWORD>(value.size()));
  }
  if (n == 0 || n >= value.size()) return L"cmd.exe";
  return std::wstring(value.data(), n);
}

HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// Starts the shell on the console's own handles, with those two as the only
// handles it inherits (nothing of the caller's line reaches it), and waits
// until it ends.
void RunOnConsole(const std::wstring& shell) {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  HANDLE handles[2] = {in != INVALID_HANDLE_VALUE ? Inheritable(in) : nullptr,
                       out != INVALID_HANDLE_VALUE ? Inheritable(out) : nullptr};
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (handles[0] != nullptr && handles[1] != nullptr) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                  nullptr)) {
      STARTUPINFOEXW start{};
      start.StartupInfo.cb = sizeof start;
      start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      start.StartupInfo.hStdInput = handles[0];
      start.StartupInfo.hStdOutput = handles[1];
      start.StartupInfo.hStdError = handles[1];
      start.lpAttributeList = attributes;
      std::wstring command = L"\"" + shell + L"\"";
      PROCESS_INFORMATION process{};
      if (CreateProcessW(shell.c_str(), command.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                         nullptr, nullptr, &start.StartupInfo, &process)) {
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
      }
      DeleteProcThreadAttributeList(attributes);
    }
  }
  for (HANDLE h : handles)
    if (h != nullptr) CloseHandle(h);
}

}  // namespace

void RunCommandShell() {
  // The shell belongs on the sysop's console, never on the caller's line,
  // which may be this program's standard input and output.
  if (!display::Attached()) return;
  FlushAll();  // the caller sees the notice before the shell starts
  display::Suspend();
  SetConsoleCtrlHandler(ShellHasTheKeys, TRUE);
  RunOnConsole(ShellPath());
  SetConsoleCtrlHandler(ShellHasTheKeys, FALSE);
  display::Resume();
}

// DOOR32.SYS names the caller's socket by its handle's value.
bool IsOpenSocket(int handle) { return handle >= 0 && win32::IsSocket(handle); }

}  // namespace host
