// setup/setup.h: the sysop's configuration form: the framed form on the
// local screen, its field editor, the save question and the first score file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/records.h"

// Exit codes of EditField.
constexpr int kEditUp = 1;
constexpr int kEditNext = -1;  // Down or Enter
constexpr int kEditEscape = 2;
constexpr int kEditNewSeason = 3;           // F2: the form's way to a new season
constexpr std::uint8_t kNewSeasonKey = 60;  // F2's scan code

constexpr std::uint8_t kFormAttribute = 0x1F;  // bright white on blue
constexpr std::uint8_t kEditAttribute = 0x70;  // black on light grey

struct SetupState {
  std::string fileName;
  ConfigRecord record;
  // What the COM fields show and their editor starts from; the record holds the numbers.
  std::string com3BaseText, com3IrqText, com4BaseText, com4IrqText;
  std::uint16_t startShape = 0;       // cursor shape at start-up: start line high, end line low
  bool inputEnded = false;            // the keyboard went away (hang-up) before the end
  bool answered = false;              // the save question was answered
  bool configSaved = false;
  bool scoreFileCreated = false;
  bool newSeasonAsked = false;        // F2 was answered Y: a new season on the way out
  std::string newSeasonDone;          // what the new season did, once done
  std::vector<std::string> problems;  // files that could not be read or written
};

// Thrown by the key waits when no key can ever come (the terminal hung up).
struct InputEnded {};

// Leading blanks and tabs skipped, the rest unchanged; "JACKPOTR.CFG" when empty.
std::string ConfigFileName(std::string_view command_tail);

// The whole program on the terminal of standard input and output; returns
// the exit code, always 0.
int RunSetup(std::string_view command_tail);
// Start-up, field loop, save question and score file on the host's screen
// and keyboard, whatever shows them.
SetupState RunSetupForm(std::string_view command_tail);

// The line the program ends with once the save question is answered: what
// was written, with full paths.
std::string SaveSummary(const SetupState& s);

// Edits text in place at the cursor's position; its length is the field's
// width and never changes. Returns kEditUp, kEditNext or kEditEscape.
int EditField(std::string& text, bool digits_only, std::uint16_t start_shape);
// Waits for Y, y, N or n, echoes it at the cursor in the form colours and
// returns it; every other key is ignored.
std::string AskYesNo();

// jpsetup --init DIR ...: a new door directory for several nodes. True for
// a command line (the program's words) that asks for it; RunInit returns the
// exit code: 0 done, 1 refused (a directory that is not empty, ...), 2 usage.
bool IsInitCommand(const std::vector<std::string>& args);
int RunInit(const std::vector<std::string>& args);

// jpsetup --new-season, in the door's directory: the score file is archived
// beside it and a fresh one begins; the hall of fame is kept. RunNewSeason
// returns the exit code: 0 done, 1 failed (nothing changed), 2 usage.
bool IsNewSeasonCommand(const std::vector<std::string>& args);
int RunNewSeason(const std::vector<std::string>& args);
struct NewSeason {
  std::string archive;             // the old score file's new name; "" when there was none
  bool freshFile = false;          // a fresh score file is in place
  bool hallOfFameCreated = false;  // there was none, so an empty one was made
};
// Throws host::DosError (70 when a node holds the score file for longer than
// two seconds) with the score file as it was.
NewSeason StartNewSeason();
std::string NewSeasonSummary(const NewSeason& season);

// The five lines a new score file holds (40 bytes).
std::string InitialScoreFile();
// Creates JACKPOTR.SCO with those lines unless a score file exists under any
// letter case; an existing one is never opened. True when it was created.
// Throws host::DosError when it cannot be created.
// A new score file comes with an empty hall of fame, so that the door's
// first reset finds one.
bool CreateScoreFileIfMissing();
// Creates an empty JACKPOTR.HOF unless one exists; true when it did.
bool CreateHallOfFameIfMissing();
