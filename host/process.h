// host/process.h: what the programs beside the door ask of the process and of
// other processes' marker files: our process id, and a file created only if
// no file of that name exists yet (the mailers' busy flags are made so); the
// folder our program lies in, a file's group and what a new door folder holds
// on this system, for setting a door up.
#pragma once
#include <string>
#include <string_view>

namespace host {

int ProcessId();

// Standard output carries the bytes as they are written: a page or JSON
// piped to a file is the same on every system (Windows' C library would
// otherwise write each line feed as CR LF).
void WriteStandardOutputAsBytes();

// Creates the file at path holding bytes, failing when it already exists, in
// one step (no "does it exist?" then "create" that two processes could both
// pass). False when it exists; throws DosError on any other failure.
bool CreateExclusive(std::string_view path, std::string_view bytes);

// The directory of the running program's file ("" when it cannot be told).
std::string OwnProgramDirectory();

// Gives the file or directory at path to the group of that name. Throws
// DosError naming the group when there is no such group or it may not be given
// (always on Windows, where files have no group).
void ChangeGroup(std::string_view path, std::string_view group);

// Why this user may not make the existing folder at path a door folder: it
// is another user's, who could later swap the start script or the programs
// the BBS runs. Empty when it is this user's (on Windows, where the folder's
// access list decides who may change it, always empty).
std::string ForeignOwnerProblem(std::string_view path);

// What jpsetup --init puts in a new door folder on this system.
struct DoorFolderForm {
  std::string scriptName;  // the start script: run-jackpotr.sh, jackpotr.bat
  std::string scriptText;  // its bytes
  bool sharedByGroup;      // the folder is given to a group and made set-group-ID
  bool linksToPrograms;    // the programs are linked into it
  bool copiesPrograms = false;   // the programs are copied into it, the script runs them there
  std::string programExtension;  // of the programs' files: "" or ".exe"
  bool blanksRefused = false;    // its path may hold no blank (command lines are split at blanks)
};
// The form, for the programs lying in program_directory (OwnProgramDirectory;
// "" leaves the programs to be found in the door folder or on the PATH).
DoorFolderForm DoorFolderFormFor(std::string_view program_directory);

}  // namespace host
