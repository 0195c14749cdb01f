// setup/init.cpp: jpsetup --init, a new door directory in one step: the
// group-shared folder, the configuration, the score file, the start script
// and links to the programs (as far as the system has groups and links).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "host/files.h"
#include "host/process.h"
#include "setup/setup.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// rwxrws---: the nodes' group reads and writes, new files take its group.
constexpr fs::perms kDoorDirectoryMode = fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid;
constexpr fs::perms kSharedFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
constexpr fs::perms kBulletinFolderMode = kDoorDirectoryMode | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kScriptMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

// The usage, as this system makes a door folder.
std::string Usage(const host::DoorFolderForm& form) {
  if (!form.sharedByGroup)
    return "usage: jpsetup --init DIR [--bbs NAME [--ansi PATH] [--ascii PATH]]\n"
           "Makes DIR a door folder: the configuration (from NAME and the bulletin\n"
           "paths, or from the form when NAME is not given), the score file, " +
           form.scriptName +
           "\nand copies of the programs beside jpsetup, which it starts there: an upgrade\n"
           "replaces the programs in DIR. Who may use the folder is its access list.\n"
           "DIR must not exist, or be empty, and its path may hold no blank.\n";
  return "usage: jpsetup --init DIR [--group GROUP] [--bbs NAME [--ansi PATH] [--ascii PATH]]\n"
         "Makes DIR a door directory for several nodes: set-group-ID and shared with\n"
         "GROUP, the configuration (from NAME and the bulletin paths, or from the\n"
         "form when NAME is not given), the score file, " +
         form.scriptName +
         " and links to\n"
         "the programs. DIR must not exist, or be empty.\n";
}

struct InitRequest {
  std::string directory;
  std::string group;
  std::optional<std::string> bbsName;
  std::string ansiPath, asciiPath;
};

std::optional<InitRequest> ReadInitArguments(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[0] != "--init" || args[1].empty()) return std::nullopt;
  InitRequest request;
  request.directory = args[1];
  bool ansi = false, ascii = false;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string& value = args[i + 1];
    if (args[i] == "--group" && request.group.empty() && !value.empty()) {
      request.group = value;
    } else if (args[i] == "--bbs" && !request.bbsName && !value.empty()) {
      request.bbsName = value;
    } else if (args[i] == "--ansi" && !ansi) {
      request.ansiPath = value, ansi = true;
    } else if (args[i] == "--ascii" && !ascii) {
      request.asciiPath = value, ascii = true;
    } else {
      return std::nullopt;
    }
  }
  // Bulletin paths without a BBS name would leave the door a nameless board.
  if ((ansi || ascii) && !request.bbsName) return std::nullopt;
  return request;
}

// What a value from the command line cannot be, as the form's fields hold it.
std::string TooLong(const char* what, const std::string& value, bool is_path) {
  if (value.size() <= kConfigTextWidth) return "";
  return std::string(what) + " '" + value + "' is " + std::to_string(value.size()) + " characters long; it holds " +
         std::to_string(kConfigTextWidth) +
         (is_path ? " (give a path relative to the door's directory, or a short link to the folder)" : "");
}

int Refuse(const std::string& text) {
  std::fprintf(stderr, "jpsetup: %s\n", text.c_str());
  return kExitRefused;
}

// The folder: made (with any missing parents) or taken when empty, then set
// to the group and the mode the nodes share it by where the system has them.
// The door folder's path, without a trailing separator: "DIR/" names a
// link's target, not the link.
fs::path DoorDirectory(const InitRequest& request) {
  fs::path dir = fs::absolute(request.directory);
  while (!dir.has_filename() && dir.has_parent_path() && dir.parent_path() != dir) dir = dir.parent_path();
  return dir;
}

std::string PrepareDirectory(const InitRequest& request, const host::DoorFolderForm& form) {
  std::error_code error;
  const fs::path dir = DoorDirectory(request);
  bool made = false;
  // The BBS will run what lies in the folder: whoever controls it controls that.
  if (fs::is_symlink(dir, error))
    return dir.string() + " is a symbolic link; give the directory itself (" +
           "whoever may change the link or what it leads to could later swap what the BBS runs)";
  if (fs::exists(dir, error)) {
    if (!fs::is_directory(dir, error)) return dir.string() + " exists and is not a directory";
    if (!fs::is_empty(dir, error) || error)
      return dir.string() + " is not empty; give a new directory or an empty one";
  } else if (!fs::create_directories(dir, error)) {
    return "cannot make " + dir.string() + " (" + error.message() + ")";
  } else {
    made = true;
  }
  if (const std::string problem = host::ForeignOwnerProblem(dir.string()); !problem.empty()) return problem;
  if (!form.sharedByGroup) return "";
  try {
    if (!request.group.empty()) host::ChangeGroup(dir.string(), request.group);
  } catch (const host::DosError& e) {
    if (made) fs::remove(dir, error);  // a refusal leaves no folder of ours behind
    return e.what();
  }
  fs::permissions(dir, kDoorDirectoryMode, fs::perm_options::replace, error);
  if (error) return "cannot set the mode of " + dir.string() + " (" + error.message() + ")";
  return "";
}

// The folder a bulletin path names, relative to the door folder (where the
// door runs).
fs::path BulletinFolder(const std::string& bulletin, const fs::path& door) {
  std::string path = bulletin;
  for (char& c : path)
    if (c == '\\') c = '/';
  return (door / fs::path(path)).parent_path().lexically_normal();
}

// Why the folder of a bulletin path cannot be had: a missing folder is made
// when its own parent is there (or comes with the door folder), but a path
// missing more than that is refused, as a typing slip more likely than a wish.
std::string BulletinFolderProblem(const std::string& bulletin, const fs::path& door) {
  if (bulletin.empty()) return "";
  const fs::path folder = BulletinFolder(bulletin, door);
  std::error_code error;
  if (fs::is_directory(folder, error)) return "";
  if (fs::exists(folder, error))
    return "the bulletin path '" + bulletin + "' leads through " + folder.string() + ", which is not a directory";
  const fs::path parent = folder.parent_path();
  const auto [end, rest] = std::mismatch(parent.begin(), parent.end(), door.begin(), door.end());
  if (fs::is_directory(parent, error) || end == parent.end()) return "";  // there, or made with the door folder
  return "the bulletin path '" + bulletin + "' lies in " + folder.string() + ", and neither it nor " +
         parent.string() + " exists; make the BBS's bulletin folder first, or correct the path";
}

// Makes the bulletin's folder when missing, shared like the door folder (the
// nodes' users replace the bulletins, the BBS reads them), and adds it to
// made. The problem, "" when none.
std::string MakeBulletinFolder(const std::string& bulletin, const fs::path& door, const InitRequest& request,
                               const host::DoorFolderForm& form, std::vector<std::string>& made) {
  if (bulletin.empty()) return "";
  const fs::path folder = BulletinFolder(bulletin, door);
  std::error_code error;
  if (fs::is_directory(folder, error)) return "";
  if (!fs::create_directory(folder, error) && error)
    return "cannot make the bulletin folder " + folder.string() + " (" + error.message() + ")";
  if (form.sharedByGroup) {
    try {
      if (!request.group.empty()) host::ChangeGroup(folder.string(), request.group);
    } catch (const host::DosError& e) {
      return e.what();
    }
    fs::permissions(folder, kBulletinFolderMode, fs::perm_options::replace, error);
  }
  made.push_back(folder.string());
  return "";
}

// The programs found beside this jpsetup, linked into the door directory
// (the start script runs ./jackpotr).
std::vector<std::string> LinkPrograms(const std::string& home) {
  std::vector<std::string> linked;
  if (home.empty()) return linked;
  for (const char* name : {"jackpotr", "jpsetup", "jpwatch", "jpscores", "jpleague"}) {
    const fs::path program = fs::path(home) / name;
    std::error_code error;
    if (!fs::is_regular_file(program, error)) continue;
    fs::create_symlink(program, name, error);
    if (!error) linked.push_back(name);
  }
  return linked;
}

// The programs found beside this jpsetup, copied into the door folder, whose
// start script runs them there. Empty on success, otherwise why not.
std::string CopyPrograms(const std::string& home, const host::DoorFolderForm& form,
                         std::vector<std::string>& copied) {
  if (home.empty()) return "";
  for (const char* name : {"jackpotr", "jpsetup", "jpscores", "jpleague"}) {
    const std::string file = name + form.programExtension;
    const fs::path program = fs::path(home) / file;
    std::error_code error;
    if (!fs::is_regular_file(program, error)) continue;
    if (!fs::copy_file(program, file, fs::copy_options::none, error))
      return "cannot copy " + program.string() + " into the door's folder (" + error.message() + ")";
    copied.push_back(file);
  }
  return "";
}

}  // namespace

bool IsInitCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "--init"; }

int RunInit(const std::vector<std::string>& args) {
  const std::string home = host::OwnProgramDirectory();
  const host::DoorFolderForm form = host::DoorFolderFormFor(home);
  const std::optional<InitRequest> request = ReadInitArguments(args);
  if (!request) {
    std::fputs(Usage(form).c_str(), stderr);
    return kExitUsage;
  }
  if (!form.sharedByGroup && !request->group.empty())
    return Refuse("--group: Windows shares the door's folder through its access list, not through a group; "
                  "leave --group out, and close the folder to others with the icacls lines of "
                  "INSTALL-WINDOWS.txt (\"One folder for the game\", step 5)");
  if (request->bbsName) {
    for (const std::string& problem : {TooLong("The BBS name", *request->bbsName, false),
                                       TooLong("The ANSI bulletin path", request->ansiPath, true),
                                       TooLong("The plain text bulletin path", request->asciiPath, true)})
      if (!problem.empty()) return Refuse(problem);
  }
  const fs::path dir = DoorDirectory(*request);
  if (form.blanksRefused && dir.string().find(' ') != std::string::npos)
    return Refuse(dir.string() + ": the BBS packages split a door's command line at blanks, so its folder's path "
                  "must hold none; choose one such as C:\\BBS\\DOORS\\JACKPOTR");
  for (const std::string& bulletin : {request->ansiPath, request->asciiPath})
    if (const std::string problem = BulletinFolderProblem(bulletin, dir); !problem.empty()) return Refuse(problem);
  if (const std::string problem = PrepareDirectory(*request, form); !problem.empty()) return Refuse(problem);
  std::vector<std::string> bulletin_folders;
  for (const std::string& bulletin : {request->ansiPath, request->asciiPath})
    if (const std::string problem = MakeBulletinFolder(bulletin, dir, *request, form, bulletin_folders);
        !problem.empty())
      return Refuse(problem);
  std::error_code error;
  fs::current_path(dir, error);
  if (error) return Refuse("cannot enter " + dir.string() + " (" + error.message() + ")");

  if (!host::CreateExclusive(form.scriptName, form.scriptText))
    return Refuse(form.scriptName + " appeared in " + dir.string() + " meanwhile; left as it is");
  std::vector<std::string> linked;
  if (form.sharedByGroup) fs::permissions(form.scriptName, kScriptMode, fs::perm_options::replace, error);
  if (form.linksToPrograms) linked = LinkPrograms(home);
  std::vector<std::string> copied;
  if (form.copiesPrograms)
    if (const std::string problem = CopyPrograms(home, form, copied); !problem.empty()) return Refuse(problem);

  if (request->bbsName) {
    ConfigRecord record = LoadConfigForSetup(kDefaultConfigFileName);  // the defaults: there is no file
    StoreConfigText(record.bbsName, *request->bbsName);
    StoreConfigText(record.ansiBulletinPath, request->ansiPath);
    StoreConfigText(record.asciiBulletinPath, request->asciiPath);
    try {
      WriteConfigFile(kDefaultConfigFileName, record);
      CreateScoreFileIfMissing();
    } catch (const host::DosError& e) {
      return Refuse(std::string("cannot write the door's files in ") + dir.string() + ": " + e.what());
    }
  } else {
    RunSetup("");  // the form, in the new directory; it creates the score file
    if (!fs::exists(kDefaultConfigFileName, error))
      return Refuse("the configuration was not saved; run " +
                    (form.copiesPrograms ? "jpsetup" + form.programExtension : std::string("./jpsetup")) + " in " +
                    dir.string() + " to write it");
  }
  // The nodes share the files through the group, whatever the umask.
  if (form.sharedByGroup)
    for (const char* name : {kDefaultConfigFileName, kScoreFileName, kHallOfFameFileName})
      fs::permissions(name, kSharedFileMode, fs::perm_options::replace, error);

  std::string programs;
  for (const std::string& name : form.copiesPrograms ? copied : linked)
    programs += (programs.empty() ? "" : ", ") + name;
  if (!programs.empty()) programs = (form.copiesPrograms ? " and copies of " : " and links to ") + programs;
  // What is there to name: the lock file comes with the score file's first save.
  std::string files;
  for (const char* name : {kDefaultConfigFileName, kScoreFileName, kHallOfFameFileName, kScoreLockFileName})
    if (fs::exists(name, error)) files += std::string(name) + ", ";
  std::printf("jpsetup: made the door directory %s: %s%s%s\n", dir.string().c_str(), files.c_str(),
              form.scriptName.c_str(), programs.c_str());
  for (const std::string& folder : bulletin_folders)
    std::printf("jpsetup: made the bulletin folder %s\n", folder.c_str());
  return 0;
}
