// host/win32/report.cpp: standard error for the reports at exit.
#include <windows.h>

#include "host/standard_error.h"

namespace host::standard_error {
namespace {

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

bool Available() {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return err != nullptr && err != INVALID_HANDLE_VALUE;
}

bool SharesStandardStreams() {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  return SameTarget(err, GetStdHandle(STD_OUTPUT_HANDLE)) || SameTarget(err, GetStdHandle(STD_INPUT_HANDLE));
}

void Write(std::string_view text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace host::standard_error
