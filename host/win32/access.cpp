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

namespace {

// The account this program runs under, as icacls takes it (DOMAIN\name).
std::string RunningAccount() {
  HANDLE token = nullptr;
  std::string account = "%USERDOMAIN%\\%USERNAME%";
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return account;
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    wchar_t name[257], domain[257];
    DWORD name_size = 257, domain_size = 257;
    SID_NAME_USE use;
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
      account = (domain_size > 0 ? win32::Narrow(domain) + "\\" : std::string()) + win32::Narrow(name);
  }
  CloseHandle(token);
  return account;
}

// The folder a file lies in, in full.
std::string FolderOf(std::string_view path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameW(win32::Wide(path).c_str(), MAX_PATH * 4, full, nullptr);
  std::string folder = n > 0 && n < MAX_PATH * 4 ? win32::Narrow(std::wstring_view(full, n)) : std::string(path);
  const auto slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? "." : folder.substr(0, slash == 2 && folder[1] == ':' ? 3 : slash);
}

}  // namespace

// The install guide's recipe for the door's folder, word for word: the
// inherited entries kept as copies (under C:\ the folder's Users and
// Authenticated Users entries come from above and cannot be removed while
// inherited), the groups of others removed by their SIDs (the same in every
// language of Windows), and the account that runs us Modify on the folder
// and what it holds. Then the file itself takes the folder's list again,
// dropping any grant of its own.
std::string CommandClosingToOthers(std::string_view path) {
  std::string others;
  for (const WELL_KNOWN_SID_TYPE kind : kOthers) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    LPSTR text = nullptr;
    if (!CreateWellKnownSid(kind, nullptr, sid, &sid_size) || !ConvertSidToStringSidA(sid, &text)) continue;
    others += std::string(" *") + text;
    LocalFree(text);
  }
  const std::string folder = "icacls \"" + FolderOf(path) + "\"";
  return "close the folder it lies in to others, and give the file the folder's access list, in a Command Prompt:\n"
         "  " + folder + " /inheritance:d\n"
         "  " + folder + " /remove:g" + others + "\n"
         "  " + folder + " /grant \"" + RunningAccount() + ":(OI)(CI)M\"\n"
         "  icacls \"" + std::string(path) + "\" /reset";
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
