// setup/setup.cpp: the form, its field loop, the save question and the end.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "common/format.h"
#include "common/version.h"
#include "host/display.h"
#include "host/files.h"
#include "host/process.h"
#include "host/wait.h"
#include "pc/pc.h"
#include "setup/setup.h"

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
// The form's 21st row, the blank framed line between the two lower rules, serves as the help line,
// the questions' line and the line where problems show.
constexpr int kHelpRow = 21;

using namespace frame;

constexpr const char* kTitle = "JackpotteR! Setup Utility";
constexpr const char* kCredits = "Five-reel slot machine door  -  sysop configuration";
// Under the two path fields: a longer path typed there wraps over its start.
// A link shortens a long path where the door folder itself is made of links;
// on Windows making one takes a privilege, so it is no advice there.
std::string PathHint() {
  // The link advice appears only where the door folder form links the programs, as decided by
  // DoorFolderFormFor for an empty home.
  return std::string("    Paths hold 40 characters at most: relative to this directory") +
         (host::DoorFolderFormFor("").linksToPrograms ? ", or a link." : ".");
}

constexpr const char* kNewSeasonHint =
    "    F2: a new season (the score file archived, the hall of fame kept).";
constexpr const char* kNewSeasonQuestion = "Start a new season when leaving (Y/N)?";

// Row and column are 1-based screen positions where the editor writes the field. Width is the
// length of the text EditField is given. digitsOnly is passed on to EditField to refuse any other
// key.
struct Field {
  int row;
  int column;
  int width;
  bool digitsOnly;
  const char* help;
};

// The order here is the order kFields, FieldValue and StoreField agree on, and the order
// RunFieldLoop steps through the fields.
enum FieldIndex { kBbsName, kAnsiPath, kAsciiPath, kCom3Base, kCom3Irq, kCom4Base, kCom4Irq };

// Positions must match the labels in FormRows. With the border in column 1, "    BBS Name    : "
// is 18 characters, so the name starts at column 20. "    COM3:     " puts the base at 16; its 4
// digits, the "h" and 6 blanks put the IRQ at 27.
constexpr std::array<Field, 7> kFields = {{
    {7, 20, 40, false, "Name of BBS as it will appear on the opening screen."},
    {9, 39, 40, false, "Full PathName of ANSI Bulletin (e.g. C:\\Wildcat\\Bull\\Bull4.SCR)."},
    {10, 39, 40, false, "Full PathName of ASCII Bulletin (e.g. C:\\Wildcat\\Bull\\Bull4.BBS)."},
    {14, 16, 4, false, "If installed, enter Base Address of COM3, in Hex."},
    {14, 27, 1, true, "If installed, enter Hardware Interrupt of COM3 (2 - 7)."},
    {15, 16, 4, false, "If installed, enter Base Address of COM4, in Hex."},
    {15, 27, 1, true, "If installed, enter Hardware Interrupt of COM4 (2 - 7)."},
}};

// Upper-case hexadecimal with leading zeros, kept to the field's width.
std::string HexText(unsigned value, int width) {
  char buffer[16];
  // The zero-padded text is cut to the width, keeping the leading digits. 0x3E8 at width 4 gives
  // "03E8"; 0x12345 would give "1234"; IRQ 12 at width 1 gives "C".
  std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  return std::string(buffer).substr(0, static_cast<std::size_t>(width));
}

// The number a typed address spells: blanks in front skipped, then hex
// digits up to the first character that is not one; nothing gives 0.
std::uint16_t HexValue(std::string_view text) {
  // For an all-blank text this is npos, so the loop never runs and the value is 0.
  std::size_t i = text.find_first_not_of(' ');
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      break;
    // The value is kept to 16 bits, so only the last four hex digits count. "3E8 " gives 0x3E8,
    // stopping at the blank.
    value = (value << 4 | static_cast<unsigned>(digit)) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(value);
}

std::string ComLine(const char* label, const std::string& base, const std::string& irq) {
  // The padding widths place the base and IRQ texts at the columns kFields edits. The texts must
  // be 4 and 1 characters long or the right border shifts.
  return kVertical + std::string("    ") + label + "     " + base + "h" + std::string(6, ' ') +
         irq + std::string(52, ' ') + kVertical;
}

// Element n is screen row n, drawn from the top left. The field rows 7, 9, 10, 14 and 15 must stay
// where kFields expects them.
std::array<std::string, 22> FormRows(const SetupState& s) {
  const ConfigRecord& r = s.record;
  // The credits are centred in the frame's inner width.
  const std::string credits =
      std::string((kInnerWidth - std::string_view(kCredits).size()) / 2, ' ') + kCredits;
  return {
      Rule(kTopLeft, kTopRight),
      Framed(std::string(27, ' ') + kTitle),
      Framed(credits),
      Rule(kTeeRight, kTeeLeft),
      Framed(""),
      Framed(""),
      kVertical + std::string("    BBS Name    : ") + ConfigTextBytes(r.bbsName) +
          std::string(20, ' ') + kVertical,
      Framed(""),
      kVertical + std::string("    Full Pathname of ANSI Bulletin : ") +
          ConfigTextBytes(r.ansiBulletinPath) + " " + kVertical,
      kVertical + std::string("    Full Pathname of ASCII Bulletin: ") +
          ConfigTextBytes(r.asciiBulletinPath) + " " + kVertical,
      Framed(PathHint()),
      Framed("          Base Address  IRQ"),
      Framed("          ------------  ---"),
      ComLine("COM3:", s.com3BaseText, s.com3IrqText),
      ComLine("COM4:", s.com4BaseText, s.com4IrqText),
      Framed(""),
      Framed(kNewSeasonHint),
      Framed(""),
      Framed(std::string(30, ' ') + "Press 'ESC' to end."),
      Rule(kTeeRight, kTeeLeft),
      Framed(""),
      Rule(kBottomLeft, kBottomRight),
  };
}

void DrawForm(const SetupState& s) {
  pc::PlaceCursor(1, 1);
  for (const std::string& row : FormRows(s)) pc::WriteAtCursor(row, kFormAttribute, false);
}

void ShowHelp(const char* help) {
  // The row is blanked first, so a shorter help leaves no tail of the previous one. The text then
  // starts at column 2, inside the border.
  pc::WriteAt(Framed(""), kHelpRow, 1, kFormAttribute);
  pc::WriteAt(help, kHelpRow, 2, kFormAttribute);
}

// A failure the sysop must see: on the help row now, and after the end on
// the terminal's error output in full.
void ReportProblem(SetupState& s, const std::string& text) {
  s.problems.push_back(text);
  pc::WriteAt(Framed(text), kHelpRow, 1, kFormAttribute);
}

std::string FieldValue(const SetupState& s, int index) {
  switch (index) {
    case kBbsName:
      return ConfigTextBytes(s.record.bbsName);
    case kAnsiPath:
      return ConfigTextBytes(s.record.ansiBulletinPath);
    case kAsciiPath:
      return ConfigTextBytes(s.record.asciiBulletinPath);
    case kCom3Base:
      return s.com3BaseText;
    case kCom3Irq:
      return s.com3IrqText;
    case kCom4Base:
      return s.com4BaseText;
    default:
      return s.com4IrqText;
  }
}

// The value without blanks and zero bytes at its end, blank-filled to the width.
std::string StartingText(std::string value, int width) {
  // The two-character set includes the NUL byte that a record's text may end with. When all
  // characters are blanks or NULs, npos + 1 wraps to 0 and everything is erased. "ABC\0\0" becomes
  // "ABC" and is then padded with blanks to 40.
  value.erase(value.find_last_not_of(std::string_view(" \0", 2)) + 1);
  value.resize(static_cast<std::size_t>(width), ' ');
  return value;
}

// An IRQ the text gives 2 to 7 is taken; any other keeps its number in the
// record but shows blank, and the editor stays on the field.
bool StoreIrq(const std::string& text, std::string& display, std::uint16_t& value) {
  display = text;
  // Only the first character counts, the field being one wide. A blank gives 0, which is refused.
  // A '9' is stored as 9 but shows blank, and the field is offered again.
  value = (text[0] >= '0' && text[0] <= '9') ? static_cast<std::uint16_t>(text[0] - '0') : 0;
  if (value >= 2 && value <= 7) return true;
  display = " ";
  return false;
}

// Stores an edited text; false when the field must be edited again.
bool StoreField(SetupState& s, int index, const std::string& text) {
  switch (index) {
    case kBbsName:
      StoreConfigText(s.record.bbsName, text);
      return true;
    case kAnsiPath:
      StoreConfigText(s.record.ansiBulletinPath, text);
      return true;
    case kAsciiPath:
      StoreConfigText(s.record.asciiBulletinPath, text);
      return true;
    case kCom3Base:
      // A base is accepted whatever was typed. Text that is not hex stores 0.
      s.com3BaseText = text;
      s.record.com3Base = HexValue(text);
      return true;
    case kCom4Base:
      s.com4BaseText = text;
      s.record.com4Base = HexValue(text);
      return true;
    case kCom3Irq:
      return StoreIrq(text, s.com3IrqText, s.record.com3Irq);
    default:
      return StoreIrq(text, s.com4IrqText, s.record.com4Irq);
  }
}

// Each pass reloads the field's text from the state, so a refused IRQ comes back blank. The edited
// text is stored before the exit code is looked at. Escape therefore keeps the last field's edit,
// even a refused one.
void RunFieldLoop(SetupState& s) {
  const int count = static_cast<int>(kFields.size());
  int index = 0;
  for (;;) {
    const Field& field = kFields[static_cast<std::size_t>(index)];
    ShowHelp(field.help);
    std::string text = StartingText(FieldValue(s, index), field.width);
    pc::PlaceCursor(field.row, field.column);
    const int exit_code = EditField(text, field.digitsOnly, s.startShape);
    // Redrawing in the form's attribute replaces the editor's highlight once the field is left.
    pc::WriteAt(text, field.row, field.column, kFormAttribute);
    const bool accepted = StoreField(s, index, text);
    if (exit_code == kEditEscape) return;
    if (exit_code == kEditNewSeason) {  // asked now, done only on the way out
      pc::WriteAt(Framed(""), kHelpRow, 1, kFormAttribute);
      pc::WriteAt(kNewSeasonQuestion, kHelpRow, 2, kFormAttribute);
      pc::PlaceCursor(kHelpRow, 2 + static_cast<int>(std::string_view(kNewSeasonQuestion).size()) + 1);
      const std::string answer = AskYesNo();
      // A later F2 replaces the earlier answer; nothing is done until SaveAndEnd.
      s.newSeasonAsked = answer == "Y" || answer == "y";
      continue;
    }
    if (!accepted) continue;
    // A refused field or F2 keeps the index. Up from the first field gives (0 - 1 + 7) % 7 = 6,
    // the last field. Enter or Down on the last field wraps to 0.
    index = (exit_code == kEditUp ? index - 1 + count : index + 1) % count;
  }
}

void ShowStartupCursor(const SetupState& s) {
  // The start shape read from the cursor packs the start line in the high byte and the stop line
  // in the low byte.
  pc::SetCursorShape(static_cast<std::uint8_t>(s.startShape >> 8),
                     static_cast<std::uint8_t>(s.startShape & 0xFF));
  pc::CursorOn();
}

void SaveAndEnd(SetupState& s) {
  // The 47 blanks cover what is left of the previous help text. The cursor goes at 2 + 30 + 1 =
  // 33, just after the question.
  pc::WriteAt("Save Configuration File (Y/N)?" + std::string(47, ' '), kHelpRow, 2, kFormAttribute);
  pc::PlaceCursor(kHelpRow, 33);
  ShowStartupCursor(s);
  const std::string answer = AskYesNo();
  // This makes RunSetup print the summary whatever the answer was.
  s.answered = true;
  if (answer == "Y" || answer == "y") {
    try {
      WriteConfigFile(s.fileName, s.record);
      s.configSaved = true;
    } catch (const host::DosError& e) {
      ReportProblem(s, "Not saved (DOS error " + std::to_string(e.number()) + "): " + e.what());
    }
  }
  try {
    // The score file is made even when the configuration is not saved or saving failed.
    s.scoreFileCreated = CreateScoreFileIfMissing();
  } catch (const host::DosError& e) {
    ReportProblem(s, std::string(kScoreFileName) + " not created (DOS error " +
                         std::to_string(e.number()) + "): " + e.what());
  }
  if (s.newSeasonAsked && !s.scoreFileCreated) {  // a file just made has no season to archive
    try {
      s.newSeasonDone = NewSeasonSummary(StartNewSeason());
    } catch (const host::DosError& e) {
      ReportProblem(s, "No new season (DOS error " + std::to_string(e.number()) + "): " + e.what());
    }
  }
  // The cursor is left on row 22, the bottom rule, so the summary RunSetup prints after detaching
  // starts below the form.
  pc::PlaceCursor(kHelpRow + 1, 1);
  ShowStartupCursor(s);
}

}  // namespace

std::string ConfigFileName(std::string_view command_tail) {
  // Leading blanks and tabs are skipped and the rest is taken as it stands. "  MY.CFG" names
  // MY.CFG, and an empty tail names the default.
  const std::size_t start = command_tail.find_first_not_of(" \t");
  if (start == std::string_view::npos) return kDefaultConfigFileName;
  return std::string(command_tail.substr(start));
}

SetupState RunSetupForm(std::string_view command_tail) {
  SetupState s;
  // Under a multitasker the form goes to the window's own screen buffer.
  if (const std::uint16_t shadow = pc::ShadowBufferSegment(); shadow != 0)
    pc::SetVideoSegment(shadow);
  pc::ClearLocalScreen();
  // The shape is saved before EditField changes it, so ShowStartupCursor can restore it.
  s.startShape = pc::ReadCursor().shape;
  s.fileName = ConfigFileName(command_tail);
  try {
    s.record = LoadConfigForSetup(s.fileName);
  } catch (const host::DosError& e) {
    // Starting from the defaults would overwrite the sysop's settings on a save.
    s.problems.push_back("Cannot read " + s.fileName + " (DOS error " + std::to_string(e.number()) +
                         "): " + e.what());
    // On a read failure the problem is shown on the otherwise empty screen, and no form is drawn.
    pc::WriteAtCursor(s.problems.back(), 7, false);
    return s;
  }
  // The record's numbers become the texts the fields edit: bases as 4 hex digits, IRQs as 1.
  s.com3BaseText = HexText(s.record.com3Base, 4);
  s.com3IrqText = HexText(s.record.com3Irq, 1);
  s.com4BaseText = HexText(s.record.com4Base, 4);
  s.com4IrqText = HexText(s.record.com4Irq, 1);
  DrawForm(s);
  try {
    RunFieldLoop(s);
    SaveAndEnd(s);
  } catch (const InputEnded&) {
    s.inputEnded = true;  // nothing is written before the save question
  }
  return s;
}

int RunSetup(std::string_view command_tail) {
  // The version and help options print and return before any terminal is attached.
  switch (OptionOf(command_tail)) {
    case Option::Version: PrintToStandardOutput({VersionLine("jpsetup")}); return 0;
    case Option::Help:
      PrintToStandardOutput({"Setup utility command line", "JPSETUP ['Configuration file name']",
                             "(JACKPOTR.CFG in the current directory when none is given)", "",
                             "A new door directory for several nodes",
                             "JPSETUP --init DIR [--group GROUP] [--bbs NAME [--ansi PATH] [--ascii PATH]]", "",
                             "A new season in the door's directory: the score file archived beside it,",
                             "a fresh one begun, the hall of fame kept", "JPSETUP --new-season"});
      return 0;
    case Option::None: break;
  }
  if (!host::display::Attach(kStandardInput, kStandardOutput)) {
    std::fputs("jpsetup: needs a terminal of 80 x 25 characters\n", stderr);
    return 0;
  }
  host::InstallHangupHandler();
  SetupState s;
  try {
    // Any other failure is kept as a problem, so the display is still detached and the message
    // printed on the restored terminal.
    s = RunSetupForm(command_tail);
  } catch (const std::exception& e) {
    s.problems.push_back(e.what());
  }
  // Detaching comes before printing, so the problems and the summary are not drawn into the form's
  // screen.
  host::display::Detach();
  for (const std::string& problem : s.problems)
    std::fprintf(stderr, "jpsetup: %s\n", problem.c_str());
  // Below the form's last row, where the cursor was left.
  if (s.answered) std::printf("\n%s\n", SaveSummary(s).c_str());
  return 0;
}

std::string SaveSummary(const SetupState& s) {
  std::error_code error;
  // Errors in making a path absolute are ignored; the path is printed as absolute() returns it.
  auto where = [&](const std::string& name) { return std::filesystem::absolute(name, error).string(); };
  std::string text = s.configSaved ? "jpsetup: configuration saved in " + where(s.fileName)
                                   : std::string("jpsetup: configuration not saved");
  if (s.scoreFileCreated) text += "; score file created: " + where(kScoreFileName);
  // The season's text is non-empty only when StartNewSeason succeeded in SaveAndEnd.
  if (!s.newSeasonDone.empty()) text += "\njpsetup: new season: " + s.newSeasonDone;
  return text;
}
