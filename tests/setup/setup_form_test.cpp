// The whole form on the video buffer: start-up picture, the field loop, the
// save question and the score file, with keys scripted in advance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/hardware/keyboard.h"
#include "host/hardware/video.h"
#include "setup/setup.h"
#include "support/test_support.h"

namespace {

namespace kb = host::keyboard;
using testing_support::ReadFile;
using testing_support::ScreenRow;
using testing_support::WriteFile;

const std::string kEsc = "\x1b", kEnter = "\r", kCtrlY = "\x19";
const std::string kUp = kb::Extended(kb::kUp), kDown = kb::Extended(kb::kDown);
const std::string kInitialScores = "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n";

class SetupFormTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetHost(); }

  SetupState Run(const std::vector<std::string>& keys, const std::string& command_tail = "") {
    for (const auto& key : keys) {
      if (key.size() == 2 && key[0] == '\0')
        kb::Push(key);  // an extended key
      else
        kb::Type(key);  // each character a key
    }
    return RunSetupForm(command_tail);
  }

  // The record as saved in the default file.
  ConfigRecord Saved(const std::string& name = "JACKPOTR.CFG") {
    const std::string bytes = ReadFile(name);
    EXPECT_EQ(bytes.size(), kConfigRecordBytes);
    return ParseConfigRecord(bytes);
  }

  testing_support::ScratchDirectory dir;
};

// Row 21 showing a help text (or the question).
std::string HelpRow(const std::string& text) {
  return "\xB3" + text + std::string(78 - text.size(), ' ') + "\xB3";
}

// Rows 1 to 22 of a first run, written from the documents; \xB3 and friends
// are the code page 437 box characters.
std::vector<std::string> FirstRunPicture(const std::string& help_row) {
  const std::string bar = "\xB3", line(78, '\xC4'), empty = bar + std::string(78, ' ') + bar;
  const std::string credits = "Five-reel slot machine door  -  sysop configuration";
  const std::string blanks40(40, ' ');
  return {
      "\xDA" + line + "\xBF",
      bar + std::string(27, ' ') + "JackpotteR! Setup Utility" + std::string(26, ' ') + bar,
      bar + std::string(13, ' ') + credits + std::string(14, ' ') + bar,
      "\xC3" + line + "\xB4",
      empty,
      empty,
      bar + "    BBS Name    : " + blanks40 + std::string(20, ' ') + bar,
      empty,
      bar + "    Full Pathname of ANSI Bulletin : " + blanks40 + " " + bar,
      bar + "    Full Pathname of ASCII Bulletin: " + blanks40 + " " + bar,
      bar + "    Paths hold 40 characters at most: relative to this directory, or a link." + "  " + bar,
      bar + "          Base Address  IRQ" + std::string(51, ' ') + bar,
      bar + "          ------------  ---" + std::string(51, ' ') + bar,
      bar + "    COM3:     03E8h      4" + std::string(52, ' ') + bar,
      bar + "    COM4:     02E8h      3" + std::string(52, ' ') + bar,
      empty,
      bar + "    F2: a new season (the score file archived, the hall of fame kept)." + std::string(8, ' ') + bar,
      empty,
      bar + std::string(30, ' ') + "Press 'ESC' to end." + std::string(29, ' ') + bar,
      "\xC3" + line + "\xB4",
      HelpRow(help_row),
      "\xC0" + line + "\xD9",
  };
}

TEST_F(SetupFormTest, FirstRunEscapeAndNoWritesOnlyTheScoreFile) {
  const SetupState s = Run({kEsc, "x", "N"});
  EXPECT_FALSE(s.inputEnded);

  const auto expected = FirstRunPicture("Save Configuration File (Y/N)? N");
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(ScreenRow(row), expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(testing_support::AttributeAt(row, column), kFormAttribute) << row << "," << column;
  }
  EXPECT_EQ(ScreenRow(23), std::string(80, ' '));

  EXPECT_FALSE(std::filesystem::exists("JACKPOTR.CFG"));
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kInitialScores);
  EXPECT_EQ(kInitialScores.size(), 40u);
  EXPECT_EQ(ReadFile("JACKPOTR.HOF"), "");  // with it, an empty hall of fame

  // The cursor ends at the start of the line after the question, in its start-up shape.
  const auto& cursor = host::video().cursor;
  EXPECT_EQ(cursor.row, 21);
  EXPECT_EQ(cursor.column, 0);
  EXPECT_FALSE(cursor.hidden());
  EXPECT_EQ(cursor.start, 6);
  EXPECT_EQ(cursor.end, 7);
}

// The line the program ends with: what was written, where.
TEST_F(SetupFormTest, TheLastLineSaysWhatWasWrittenWhere) {
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(SaveSummary(Run({kEsc, "Y"})),
            "jpsetup: configuration saved in " + here + "/JACKPOTR.CFG; score file created: " + here + "/JACKPOTR.SCO");
  EXPECT_EQ(SaveSummary(Run({kEsc, "N"}, "sub/OTHER.CFG")), "jpsetup: configuration not saved");
  std::filesystem::create_directory("sub");
  EXPECT_EQ(SaveSummary(Run({kEsc, "y"}, "sub/OTHER.CFG")), "jpsetup: configuration saved in " + here + "/sub/OTHER.CFG");
  std::filesystem::permissions("sub", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (geteuid() != 0) {  // root writes anyway
    const SetupState refused = Run({kEsc, "y"}, "sub/THIRD.CFG");
    EXPECT_EQ(SaveSummary(refused), "jpsetup: configuration not saved");
    EXPECT_EQ(refused.problems.size(), 1u);
  }
  std::filesystem::permissions("sub", std::filesystem::perms::owner_all);
}

TEST_F(SetupFormTest, EachFieldShowsItsHelpText) {
  Run({kDown, kDown, kDown, kDown, kDown, kDown});  // keys run out on field 7
  EXPECT_EQ(ScreenRow(21), HelpRow("If installed, enter Hardware Interrupt of COM4 (2 - 7)."));
  Run({kDown});
  EXPECT_EQ(ScreenRow(21),
            HelpRow("Full PathName of ANSI Bulletin (e.g. C:\\Wildcat\\Bull\\Bull4.SCR)."));
}

TEST_F(SetupFormTest, NewInstallationSavesTheDocumentedBytes) {
  Run({"Sysop's Haven", kEsc, "Y"});
  const std::string expected = std::string("\x19\x00", 2) + std::string(30, '\0') +
                               "Sysop's Haven" + std::string(107, ' ') + std::string(8, '\0') +
                               std::string("\xE8\x03\x04\x00\xE8\x02\x03\x00", 8);
  EXPECT_EQ(ReadFile("JACKPOTR.CFG"), expected);
}

TEST_F(SetupFormTest, ComAddressesAreTypedInHex) {
  // Field 4 (COM3 address): 2, F and 8 over 03E8. Field 6 (COM4): Ctrl-Y first.
  Run({kDown, kDown, kDown, "2F8", kEnter, kEnter, kCtrlY, "2f8", kEsc, "y"});
  EXPECT_EQ(ScreenRow(14).substr(15, 4), "2F88");
  EXPECT_EQ(ScreenRow(15).substr(15, 5), "2f8 h");
  const ConfigRecord saved = Saved();
  EXPECT_EQ(saved.com3Base, 0x2F88);
  EXPECT_EQ(saved.com4Base, 0x2F8);
}

TEST_F(SetupFormTest, BlankAddressIsSavedAsZeroAndLoadsAsTheDefault) {
  Run({kDown, kDown, kDown, kCtrlY, kEsc, "Y"});
  EXPECT_EQ(Saved().com3Base, 0);
  testing_support::ResetHost();
  Run({kEsc, "N"});
  EXPECT_EQ(ScreenRow(14).substr(15, 4), "03E8");
}

TEST_F(SetupFormTest, IrqOutsideTwoToSevenKeepsTheEditorOnTheField) {
  // 9 is refused: the same field comes back blank, and 5 then moves on to
  // COM4's address, where 1 overwrites its first digit.
  Run({kDown, kDown, kDown, kDown, "9", kEnter, "5", kEnter, "1", kEsc, "Y"});
  ConfigRecord saved = Saved();
  EXPECT_EQ(saved.com3Irq, 5);
  EXPECT_EQ(saved.com4Base, 0x12E8);

  // Blank is 0 and refused too; Up does not leave the field either.
  testing_support::ResetHost();
  Run({kDown, kDown, kDown, kDown, kCtrlY, kUp, "6", kUp, kEsc, "Y"});
  EXPECT_EQ(Saved().com3Irq, 6);
  EXPECT_EQ(ScreenRow(14).substr(15, 4), "03E8");
}

TEST_F(SetupFormTest, IrqBoundsAreTwoAndSeven) {
  // Accepted, Enter moves on and 5 lands in COM4's address; refused, the
  // field stays and 5 replaces the IRQ.
  for (const auto& [irq, accepted] : std::vector<std::pair<std::string, bool>>{
           {"1", false}, {"2", true}, {"7", true}, {"8", false}}) {
    testing_support::ResetHost();
    std::filesystem::remove("JACKPOTR.CFG");  // each case from a new installation
    Run({kDown, kDown, kDown, kDown, irq, kEnter, "5", kEsc, "Y"});
    const ConfigRecord saved = Saved();
    EXPECT_EQ(saved.com3Irq, accepted ? std::stoi(irq) : 5) << irq;
    EXPECT_EQ(saved.com4Base, accepted ? 0x52E8 : 0x2E8) << irq;
  }
}

TEST_F(SetupFormTest, EscapeRightAfterARefusedIrqSavesTheValueTyped) {
  Run({kDown, kDown, kDown, kDown, "9", kEsc, "Y"});
  EXPECT_EQ(Saved().com3Irq, 9);
  EXPECT_EQ(ScreenRow(14)[26], '9');
}

TEST_F(SetupFormTest, FieldsWrapFromFirstToLastAndBack) {
  // Up from the BBS name goes to COM4's IRQ; Enter there goes to the BBS name.
  Run({kUp, "6", kEnter, "Lakeside", kEsc, "Y"});
  const ConfigRecord saved = Saved();
  EXPECT_EQ(saved.com4Irq, 6);
  EXPECT_EQ(TrimConfigText(saved.bbsName), "Lakeside");
}

TEST_F(SetupFormTest, ZeroBytesShowAsBlanksAndAreSavedAsBlanks) {
  ConfigRecord stored;  // all zero: name, paths and COM fields never set
  for (std::size_t i = 0; i < stored.reserved1.size(); ++i)
    stored.reserved1[i] = static_cast<std::uint8_t>(i + 1);
  stored.reserved2.fill(0xEE);
  WriteFile("NODE2.CFG", SerializeConfigRecord(stored) + "extra");

  Run({kEsc, "Y"}, " \t NODE2.CFG");
  EXPECT_EQ(ScreenRow(7).substr(19, 40), std::string(40, ' '));
  EXPECT_EQ(ScreenRow(14).substr(15, 12), "03E8h      4");
  EXPECT_EQ(ScreenRow(15).substr(15, 12), "02E8h      3");

  const std::string bytes = ReadFile("NODE2.CFG");
  EXPECT_EQ(bytes.substr(168), "extra");
  const ConfigRecord saved = ParseConfigRecord(bytes);
  EXPECT_EQ(saved.version, 25);
  EXPECT_EQ(saved.reserved1, stored.reserved1);
  EXPECT_EQ(saved.reserved2, stored.reserved2);
  EXPECT_EQ(ConfigTextBytes(saved.bbsName), std::string(40, ' '));  // the edited field
  EXPECT_EQ(ConfigTextBytes(saved.asciiBulletinPath), std::string(40, ' '));
  EXPECT_EQ(saved.com3Base, 0x3E8);
  EXPECT_EQ(saved.com4Irq, 3);
}

TEST_F(SetupFormTest, EditsStartFromTheValueWithoutItsTrailingBlanksAndZeros) {
  ConfigRecord stored;
  StoreConfigText(stored.bbsName, std::string("Owl\0\0\0", 6));
  WriteFile("JACKPOTR.CFG", SerializeConfigRecord(stored));
  // End lands after "Owl": the zero bytes behind it were dropped.
  Run({kb::Extended(kb::kEnd), "s", kEsc, "Y"});
  EXPECT_EQ(TrimConfigText(Saved().bbsName), "Owls");
}

TEST_F(SetupFormTest, FileNameFromTheCommandLine) {
  EXPECT_EQ(ConfigFileName(""), "JACKPOTR.CFG");
  EXPECT_EQ(ConfigFileName(" \t "), "JACKPOTR.CFG");
  EXPECT_EQ(ConfigFileName(" \tnode1.cfg"), "node1.cfg");
  EXPECT_EQ(ConfigFileName("C:\\BBS\\Door Cfg"), "C:\\BBS\\Door Cfg");

  Run({kEsc, "Y"}, "  node1");  // no case change, no extension added
  EXPECT_TRUE(std::filesystem::exists("node1"));
  EXPECT_FALSE(std::filesystem::exists("JACKPOTR.CFG"));
}

TEST_F(SetupFormTest, AnExistingScoreFileIsNeverTouched) {
  const std::string scores = "728000 \r\n123456789 \r\n\"Ann\",\"03-01-1995\",9000000\r\n";
  WriteFile("jackpotr.sco", scores);
  Run({kEsc, "Y"});
  EXPECT_EQ(ReadFile("jackpotr.sco"), scores);
  EXPECT_FALSE(std::filesystem::exists("JACKPOTR.SCO"));
}

TEST_F(SetupFormTest, AFailedSaveIsReportedNotHidden) {
  const SetupState s = Run({kEsc, "Y"}, "NODIR/JACKPOTR.CFG");
  ASSERT_EQ(s.problems.size(), 1u);
  EXPECT_NE(s.problems[0].find("Not saved"), std::string::npos);
  EXPECT_NE(ScreenRow(21).find("Not saved"), std::string::npos);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kInitialScores);  // the score file is still made
}

TEST_F(SetupFormTest, KeyboardGoneBeforeTheQuestionWritesNothing) {
  const SetupState s = Run({"Lakeside", kEsc});
  EXPECT_TRUE(s.inputEnded);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
