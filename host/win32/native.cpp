// host/win32/native.cpp
#include "host/win32/native.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "host/files.h"

namespace host::win32 {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr unsigned long kDiskQuotaExceeded = 1295;

Failure FailureOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return {ENOENT, kFileNotFound};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return {ENOENT, kPathNotFound};
    case ERROR_DIRECTORY: return {ENOTDIR, kPathNotFound};
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD: return {EACCES, kPathFileAccessError};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return {EWOULDBLOCK, kPermissionDenied};
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded: return {ENOSPC, kDiskFull};
    case ERROR_FILE_TOO_LARGE: return {EFBIG, kDiskFull};
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NO_SYSTEM_RESOURCES: return {EMFILE, kTooManyFiles};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return {EEXIST, kPathFileAccessError};
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return {ENOMEM, kDeviceIoError};
    default: return {EIO, kDeviceIoError};
  }
}

std::string Why(const Failure& failure) {
  if (failure.number == kPermissionDenied) return "the file is in use by another process";
  return std::strerror(failure.err);
}

}  // namespace host::win32
