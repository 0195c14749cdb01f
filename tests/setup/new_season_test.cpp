// A new season: jpsetup --new-season and the form's F2. The score file goes
// into an archive beside it, a fresh one begins, the hall of fame stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/hardware/keyboard.h"
#include "setup/setup.h"
#include "support/test_support.h"

namespace {

namespace kb = host::keyboard;
using testing_support::ReadFile;
using testing_support::ScreenRow;
using testing_support::WriteFile;

// The fresh score file every new season writes.
const std::string kInitialScores = "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n";
// A filled score file whose exact bytes must reappear in the archive.
const std::string kSeasonScores =
    "728000\r\n250000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n\"Top Dog\",912500\r\n"
    "\"Jack Pot\",\"02-03-1995\",150000000\r\n\"Kim Lee\",\"03-20-1995\",650000,150000,0\r\n";
const std::string kFame = "\"03-13-1995\",\"03-19-1995\",\"Top Dog\",912500,250000000,3\r\n";

// Sorted names in the current directory, which is the scratch directory. Sorting lets the listing
// be compared whole, and the listing shows no stray archive or temporary file is left.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class NewSeasonTest : public ::testing::Test {
 protected:
  // The fixed host clock dates every archive name here as 19950322.
  void SetUp() override { testing_support::ResetHost("1995-03-22 10:00:00"); }
  testing_support::ScratchDirectory dir;
};

}  // namespace

TEST_F(NewSeasonTest, ArchivesTheScoreFileBesideItAndKeepsTheHallOfFame) {
  WriteFile("JACKPOTR.SCO", kSeasonScores);
  WriteFile("JACKPOTR.HOF", kFame);
  const NewSeason first = StartNewSeason();
  EXPECT_EQ(first.archive, "JACKPOTR-19950322.SCO");
  EXPECT_TRUE(first.freshFile);
  EXPECT_FALSE(first.hallOfFameCreated);
  EXPECT_EQ(ReadFile("JACKPOTR-19950322.SCO"), kSeasonScores);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kInitialScores);
  EXPECT_EQ(ReadFile("JACKPOTR.HOF"), kFame);
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_EQ(NewSeasonSummary(first), (here / "JACKPOTR.SCO").string() + " archived as " +
                                         (here / "JACKPOTR-19950322.SCO").string() + "; a fresh " +
                                         (here / "JACKPOTR.SCO").string() + " begins the season; the hall of fame " +
                                         (here / "JACKPOTR.HOF").string() + " kept");

  // A second season the same day never writes over the first's archive.
  WriteFile("JACKPOTR.SCO", kSeasonScores + "\"Pat Doe\",\"03-22-1995\",500000,0,0\r\n");
  // The same date is already taken, so the second archive gets the suffix -2 and the first stays
  // byte for byte.
  EXPECT_EQ(StartNewSeason().archive, "JACKPOTR-19950322-2.SCO");
  EXPECT_EQ(ReadFile("JACKPOTR-19950322.SCO"), kSeasonScores);
  // JACKPOTR.LCK is the only file the season adds besides the archives; the test never writes it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"JACKPOTR-19950322-2.SCO", "JACKPOTR-19950322.SCO", "JACKPOTR.HOF",
                                               "JACKPOTR.LCK", "JACKPOTR.SCO"}));
}

// With no score file there is nothing to archive: archive stays empty, and both the score file and
// an empty hall of fame are created.
TEST_F(NewSeasonTest, WithoutFilesItBeginsBoth) {
  const NewSeason season = StartNewSeason();
  EXPECT_EQ(season.archive, "");
  EXPECT_TRUE(season.freshFile);
  EXPECT_TRUE(season.hallOfFameCreated);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kInitialScores);
  EXPECT_EQ(ReadFile("JACKPOTR.HOF"), "");
}

TEST_F(NewSeasonTest, ANodeHoldingTheScoreFileLeavesEverythingAsItWas) {
  WriteFile("JACKPOTR.SCO", kSeasonScores);
  WriteFile("JACKPOTR.HOF", kFame);
  {
    // A save in progress (stuck): the exclusive lock the door's save takes.
    host::File saving = host::OpenLockFile("JACKPOTR.LCK", "JACKPOTR.SCO");
    // The lock is held until the block closes, so StartNewSeason meets it and must throw instead
    // of waiting or archiving.
    saving.Lock(host::Sharing::DenyReadWrite, 0);
    try {
      StartNewSeason();
      ADD_FAILURE() << "a new season under another node's lock";
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number(), host::kPermissionDenied) << e.what();
    }
  }
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kSeasonScores);
  // No archive and no temporary file remain after the refusal.
  EXPECT_EQ(Names(), (std::vector<std::string>{"JACKPOTR.HOF", "JACKPOTR.LCK", "JACKPOTR.SCO"}));
}

// The fresh file cannot take the name once the archive is made (a file
// stands at the only name the replacement may use): the archive goes again,
// the season goes on in the file as it was, and the command fails.
TEST_F(NewSeasonTest, AReplacementThatFailsAfterArchivingLeavesNoArchive) {
  WriteFile("JACKPOTR.SCO", kSeasonScores);
  WriteFile("JACKPOTR.HOF", kFame);
  // Fixed letters give the fresh file's temporary name in advance, so a file can be planted at
  // exactly that name.
  host::SetNewNameLetters([] { return std::string("aaaaaaaa"); });
  WriteFile(".JACKPOTR.SCO.aaaaaaaa.new", "another's");
  const int status = RunNewSeason({"--new-season"});
  // Restored at once, before any check, so the fixed letters cannot reach later tests.
  host::SetNewNameLetters({});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), kSeasonScores);
  // The planted file is left as it was, and the archive that had been made is gone again.
  EXPECT_EQ(Names(), (std::vector<std::string>{".JACKPOTR.SCO.aaaaaaaa.new", "JACKPOTR.HOF", "JACKPOTR.LCK",
                                               "JACKPOTR.SCO"}));
}

TEST_F(NewSeasonTest, TheFormsF2AsksAndTheSeasonBeginsOnTheWayOut) {
  WriteFile("JACKPOTR.SCO", kSeasonScores);
  WriteFile("JACKPOTR.HOF", kFame);
  const std::string f2 = kb::Extended(kNewSeasonKey);
  struct Case {
    const char* answer;
    bool archived;
  };
  // "n" runs first, so the "Y" case still finds the season's score file to archive.
  for (const Case& c : {Case{"n", false}, Case{"Y", true}}) {
    SCOPED_TRACE(c.answer);
    kb::Push(f2);
    kb::Type(c.answer);
    // ESC ends the form and N declines the configuration save, so only the F2 answer can change
    // any file.
    kb::Type("\x1bN");  // leave the form, do not save the configuration
    const SetupState s = RunSetupForm("");
    EXPECT_EQ(s.newSeasonAsked, c.archived);
    EXPECT_EQ(std::filesystem::exists("JACKPOTR-19950322.SCO"), c.archived);
    EXPECT_EQ(ReadFile("JACKPOTR.SCO"), c.archived ? kInitialScores : kSeasonScores);
    EXPECT_EQ(ReadFile("JACKPOTR.HOF"), kFame);
    // The F2 hint row is checked after each run, whichever answer was given.
    EXPECT_EQ(ScreenRow(17), "\xB3    F2: a new season (the score file archived, the hall of fame kept)." +
                                 std::string(8, ' ') + "\xB3");
    const std::string summary = SaveSummary(s);
    const std::string archived = (std::filesystem::current_path() / "JACKPOTR.SCO").string() + " archived as ";
    // The summary carries a new-season line only when the season was begun.
    EXPECT_EQ(summary.find("\njpsetup: new season: " + archived) != std::string::npos, c.archived)
        << summary;
  }
}
