// host/win32/access.cpp: who may use a file, as its access list says.
// Windows has no mode bits: "others" are the groups that take in users who
// are neither the owner nor chosen for the file, Everyone, the Users of the
// machine, every signed-in user, guests and anonymous callers.
//
// The access list: any right given to Everyone, Users, Authenticated Users, Guests or Anonymous
// opens a file to others; `MakeReadableByAll` gives Everyone read; `CommandClosingToOthers` is the
// `icacls` line that closes a file (nothing inherited, full control for the running account, no
// grant to those groups), where POSIX names `chmod o-rwx`.
#include "host/access.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "host/win32/native.h"

namespace host {
namespace {

constexpr WELL_KNOWN_SID_TYPE kOthers[] = {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid,
                                           WinBuiltinGuestsSid, WinAnonymousSid};

bool IsOthers(PSID sid) {
  for (const WELL_KNOWN_SID_TYPE kind : kOthers)
    if (IsWellKnownSid(sid, kind)) return true;
  return false;
}

constexpr DWORD kAnyUse = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_EXECUTE | GENERIC_READ |
                          GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER | DELETE;

std::string ErrorText(DWORD error) {
  return std::to_string(error) + " (" + win32::Why(win32::FailureOf(error)) + ")";
}

// Everyone may read the file, as the access list says from now on; what the
// folder hands down stays, so writing is as the folder lets it be.
std::string GrantReadToEveryone(HANDLE handle, const std::wstring& path) {
  PACL old_dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = handle != nullptr
                        ? GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                          &old_dacl, nullptr, &descriptor)
                        : GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                nullptr, &old_dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return "cannot read the access list: " + ErrorText(got);
  BYTE sid_buffer[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof sid_buffer;
  CreateWellKnownSid(WinWorldSid, nullptr, sid_buffer, &sid_size);
  EXPLICIT_ACCESSW grant{};
  grant.grfAccessPermissions = FILE_GENERIC_READ;
  grant.grfAccessMode = SET_ACCESS;
  grant.grfInheritance = NO_INHERITANCE;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid_buffer);
  PACL new_dacl = nullptr;
  DWORD result = SetEntriesInAclW(1, &grant, old_dacl, &new_dacl);
  if (result == ERROR_SUCCESS) {
    result = handle != nullptr ? SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                                 new_dacl, nullptr)
                               : SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                                       DACL_SECURITY_INFORMATION, nullptr, nullptr, new_dacl, nullptr);
    LocalFree(new_dacl);
  }
  LocalFree(descriptor);
  return result == ERROR_SUCCESS ? "" : "cannot set the access list: " + ErrorText(result);
}

}  // namespace

bool OpenToOthers(std::string_view path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(win32::Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool open = dacl == nullptr;  // no list at all lets everyone in
  for (DWORD i = 0; !open && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kAnyUse) != 0 && IsOthers(const_cast<DWORD*>(&allowed->SidStart))) open = true;
  }
  LocalFree(descriptor);
  return open;
}

// Nothing handed down from the folder (a folder under C:\ hands Users
// read), no grant to the groups of others, and the account that runs us
// (which must go on reading the file) full control.
std::string CommandClosingToOthers(std::string_view path) {
  wchar_t name[257];
  DWORD size = sizeof name / sizeof name[0];
  const std::string account =
      GetUserNameW(name, &size) ? win32::Narrow(std::wstring_view(name, size - 1)) : "%USERNAME%";
  std::string others;
  for (const WELL_KNOWN_SID_TYPE kind : kOthers) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    LPSTR text = nullptr;
    if (!CreateWellKnownSid(kind, nullptr, sid, &sid_size) || !ConvertSidToStringSidA(sid, &text)) continue;
    others += std::string(" *") + text;
    LocalFree(text);
  }
  return "icacls \"" + std::string(path) + "\" /inheritance:r /grant:r \"" + account + ":F\" /remove:g" + others;
}

std::string MakeReadableByAll(std::string_view path) {
  if (GetFileAttributesW(win32::Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES)
    return win32::Why(win32::FailureOf(GetLastError()));
  return GrantReadToEveryone(nullptr, win32::Wide(path));
}

std::string MakeReadableByAll(const File& file) {
  return GrantReadToEveryone(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file.fd())), {});
}

}  // namespace host
