// host/win32/report.cpp
#include "host/report.h"

#include <windows.h>

#include <vector>

namespace host {
namespace {

struct Reports {
  std::vector<std::string> lines;
  bool stdio_is_caller = false;
};

Reports& reports() {
  static Reports r;
  return r;
}

// Whether two standard handles lead to the same place: the same handle, the
// same file on disk, or (where the system can say) the same object.
bool SameTarget(HANDLE a, HANDLE b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a == INVALID_HANDLE_VALUE || b == INVALID_HANDLE_VALUE) return false;
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  if (const HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll"))
    if (const auto compare = reinterpret_cast<Compare>(
            reinterpret_cast<void*>(GetProcAddress(kernelbase, "CompareObjectHandles"))))
      if (compare(a, b)) return true;
  BY_HANDLE_FILE_INFORMATION fa{}, fb{};
  return GetFileType(a) == FILE_TYPE_DISK && GetFileType(b) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(a, &fa) && GetFileInformationByHandle(b, &fb) &&
         fa.dwVolumeSerialNumber == fb.dwVolumeSerialNumber && fa.nFileIndexHigh == fb.nFileIndexHigh &&
         fa.nFileIndexLow == fb.nFileIndexLow;
}

}  // namespace

void ReportAtExit(const std::string& text) { reports().lines.push_back(text); }

void MarkStandardStreamsAsCaller() { reports().stdio_is_caller = true; }

void WriteReports() {
  auto& r = reports();
  if (r.lines.empty()) return;
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  if (r.stdio_is_caller &&
      (SameTarget(err, GetStdHandle(STD_OUTPUT_HANDLE)) || SameTarget(err, GetStdHandle(STD_INPUT_HANDLE))))
    return;
  for (const auto& line : r.lines) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  r.lines.clear();
}

}  // namespace host
