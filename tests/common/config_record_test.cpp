// The configuration record: its bytes, the setup's loading and writing, and
// the game's reading, against files in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "support/test_support.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// A new installation's record as the documents give it byte for byte: a
// 13-character BBS name, no bulletins, COM3 and COM4 left at their defaults.
const std::string kNewInstallation = std::string("\x19\x00", 2) + Zeros(30) + "Sysop's Haven" +
                                     Blanks(27) + Blanks(40) + Blanks(40) + Zeros(8) +
                                     std::string("\xE8\x03\x04\x00\xE8\x02\x03\x00", 8);

class ConfigRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetHost("1995-03-20 14:05:09"); }
  testing_support::ScratchDirectory dir;
};

TEST_F(ConfigRecordTest, NewInstallationIsWrittenByteForByte) {
  ConfigRecord record = LoadConfigForSetup("JACKPOTR.CFG");  // no file yet
  StoreConfigText(record.bbsName, "Sysop's Haven");
  ASSERT_EQ(kNewInstallation.size(), kConfigRecordBytes);
  EXPECT_EQ(SerializeConfigRecord(record), kNewInstallation);

  WriteConfigFile("JACKPOTR.CFG", record);
  EXPECT_EQ(ReadFile("JACKPOTR.CFG"), kNewInstallation);
}

TEST_F(ConfigRecordTest, GameReadsTheNewInstallation) {
  WriteFile("JACKPOTR.CFG", kNewInstallation);
  const GameConfig config = ReadGameConfig("JACKPOTR.CFG");
  ASSERT_TRUE(config.found);
  EXPECT_EQ(config.bbsName, "Sysop's Haven");
  EXPECT_EQ(config.ansiBulletinPath, "");
  EXPECT_EQ(config.asciiBulletinPath, "");
  EXPECT_EQ(config.com3Base, 0x3E8);
  EXPECT_EQ(config.com3Irq, 4);
  EXPECT_EQ(config.com4Base, 0x2E8);
  EXPECT_EQ(config.com4Irq, 3);
}

TEST_F(ConfigRecordTest, GameEndsTextsAtAZeroByteAndAppliesNoDefaults) {
  ConfigRecord record;
  record.version = kConfigVersion;
  StoreConfigText(record.bbsName, std::string("Night Owl  \0\0", 13));  // zero bytes after blanks
  StoreConfigText(record.ansiBulletinPath, std::string(40, 'A'));       // fills the field
  record.asciiBulletinPath.fill('\0');                                  // never entered
  WriteFile("NODE1.CFG", SerializeConfigRecord(record));

  const GameConfig config = ReadGameConfig("NODE1.CFG");
  ASSERT_TRUE(config.found);
  EXPECT_EQ(config.bbsName, "Night Owl");
  EXPECT_EQ(config.ansiBulletinPath, std::string(40, 'A'));
  EXPECT_EQ(config.asciiBulletinPath, "");
  EXPECT_EQ(config.com3Base, 0);  // the driver refuses these, not the reader
  EXPECT_EQ(config.com3Irq, 0);
}

TEST_F(ConfigRecordTest, GameFindsTheFileWithoutRegardToCase) {
  WriteFile("jackpotr.cfg", kNewInstallation);
  EXPECT_TRUE(ReadGameConfig("JACKPOTR.CFG").found);
}

TEST_F(ConfigRecordTest, MissingFileGivesTheErrorTextWithDateAndTime) {
  const GameConfig config = ReadGameConfig("C:\\BBS\\JACKPOTR.CFG");
  EXPECT_FALSE(config.found);
  EXPECT_EQ(
      config.errorText,
      "Error: Configuration file 'C:\\BBS\\JACKPOTR.CFG' not found on 03-20-1995 at 14:05:09");
}

TEST_F(ConfigRecordTest, ShortFileCountsMissingBytesAsZero) {
  // Garbage beyond the bytes given must never be read into the record.
  const std::string buffer = kNewInstallation.substr(0, 45) + std::string(200, '\xFF');
  const ConfigRecord parsed = ParseConfigRecord(std::string_view(buffer).substr(0, 45));
  EXPECT_EQ(SerializeConfigRecord(parsed), kNewInstallation.substr(0, 45) + Zeros(123));
}

// The setup's form saved with the BBS name left blank: 40 blanks, as the
// record lays the field out. The game takes the name as the empty text.
TEST_F(ConfigRecordTest, ABlankBbsNameFromTheSetupIsTheEmptyText) {
  ConfigRecord record = LoadConfigForSetup("JACKPOTR.CFG");
  StoreConfigText(record.bbsName, "");
  WriteConfigFile("JACKPOTR.CFG", record);
  std::string blank_name = kNewInstallation;
  blank_name.replace(32, 40, Blanks(40));
  ASSERT_EQ(ReadFile("JACKPOTR.CFG"), blank_name);

  const GameConfig config = ReadGameConfig("JACKPOTR.CFG");
  ASSERT_TRUE(config.found) << config.errorText;
  EXPECT_EQ(config.bbsName, "");
  EXPECT_EQ(config.com3Base, 0x3E8);
}

// Only a file too short to hold the fields is damaged. The version is not
// read: a whole record of version 0 or 24 runs like one of 25.
TEST_F(ConfigRecordTest, OnlyAFileTooShortForTheFieldsIsDamaged) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  for (const Case& c : {Case{"empty", ""}, Case{"one byte", std::string(1, '\x19')},
                        Case{"up to the BBS name", kNewInstallation.substr(0, 72)},
                        Case{"one byte short", kNewInstallation.substr(0, 167)}}) {
    WriteFile("JACKPOTR.CFG", c.bytes);
    const GameConfig config = ReadGameConfig("JACKPOTR.CFG");
    EXPECT_FALSE(config.found) << c.label;
    EXPECT_EQ(config.errorText,
              "Error: Configuration file 'JACKPOTR.CFG' is damaged on 03-20-1995 at 14:05:09")
        << c.label;
  }
  for (const char version : {'\0', '\x18'}) {
    SCOPED_TRACE(static_cast<int>(version));
    std::string record = kNewInstallation;
    record[0] = version;
    WriteFile("JACKPOTR.CFG", record);
    const GameConfig config = ReadGameConfig("JACKPOTR.CFG");
    ASSERT_TRUE(config.found) << config.errorText;
    EXPECT_EQ(config.bbsName, "Sysop's Haven");
    EXPECT_EQ(config.com4Base, 0x2E8);
  }
  // Bytes past the record are the file's own business.
  WriteFile("JACKPOTR.CFG", kNewInstallation + "trailing");
  EXPECT_TRUE(ReadGameConfig("JACKPOTR.CFG").found);
}

TEST_F(ConfigRecordTest, SetupLoadingFillsDefaultsIntoAShortOrZeroRecord) {
  WriteFile("SHORT.CFG", std::string("\x07\x00", 2) + std::string(30, 'r') + "Lakeside");
  const ConfigRecord record = LoadConfigForSetup("SHORT.CFG");
  EXPECT_EQ(record.version, 25);
  EXPECT_EQ(ConfigTextBytes(record.bbsName), "Lakeside" + Zeros(32));  // the name gets no blanks
  EXPECT_EQ(ConfigTextBytes(record.ansiBulletinPath), Blanks(40));
  EXPECT_EQ(ConfigTextBytes(record.asciiBulletinPath), Blanks(40));
  EXPECT_EQ(record.reserved1[29], 'r');
  EXPECT_EQ(record.com3Base, 0x3E8);
  EXPECT_EQ(record.com3Irq, 4);
  EXPECT_EQ(record.com4Base, 0x2E8);
  EXPECT_EQ(record.com4Irq, 3);
}

TEST_F(ConfigRecordTest, SetupLoadingKeepsSetValuesAndPartlyZeroPaths) {
  ConfigRecord stored;
  stored.com3Base = 0x2F8;
  stored.com4Irq = 7;
  stored.ansiBulletinPath.fill('\0');
  stored.ansiBulletinPath[0] = 'X';
  WriteFile("JACKPOTR.CFG", SerializeConfigRecord(stored));

  const ConfigRecord record = LoadConfigForSetup("JACKPOTR.CFG");
  EXPECT_EQ(record.com3Base, 0x2F8);
  EXPECT_EQ(record.com3Irq, 4);
  EXPECT_EQ(record.com4Irq, 7);
  EXPECT_EQ(ConfigTextBytes(record.ansiBulletinPath), "X" + Zeros(39));
}

TEST_F(ConfigRecordTest, WritingCarriesReservedBytesAndLeavesTheTailAlone) {
  std::string bytes = kNewInstallation;
  for (std::size_t i = 2; i < 32; ++i) bytes[i] = static_cast<char>(0x80 + i);
  for (std::size_t i = 152; i < 160; ++i) bytes[i] = static_cast<char>(i);
  const std::string tail = "tail bytes the setup never reads";
  WriteFile("Jackpotr.Cfg", bytes + tail);

  ConfigRecord record = LoadConfigForSetup("JACKPOTR.CFG");
  EXPECT_EQ(SerializeConfigRecord(record), bytes);
  StoreConfigText(record.bbsName, "Renamed");
  WriteConfigFile("JACKPOTR.CFG", record);

  std::string expected = bytes;
  expected.replace(32, 40, "Renamed" + Blanks(33));
  EXPECT_EQ(ReadFile("Jackpotr.Cfg"), expected + tail);   // same file, not truncated
  EXPECT_EQ(testing_support::FileNames("."), std::vector<std::string>{"Jackpotr.Cfg"});  // and no second file
}

TEST_F(ConfigRecordTest, StoringATextPadsOrCuts) {
  ConfigText field;
  field.fill('\0');
  StoreConfigText(field, "abc");
  EXPECT_EQ(ConfigTextBytes(field), "abc" + Blanks(37));
  StoreConfigText(field, std::string(45, 'z'));
  EXPECT_EQ(ConfigTextBytes(field), std::string(40, 'z'));
  StoreConfigText(field, "");
  EXPECT_EQ(TrimConfigText(field), "");
}

}  // namespace
