// DOS files as every system's half of host/ must give them: the sharing
// modes between two opens of one file, a file replaced whole while others
// hold it open, and the DOS error numbers of a missing file or folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/files.h"
#include "host/process.h"
#include "support/test_support.h"

using namespace testing_support;
using host::Access;
using host::File;
using host::Sharing;

namespace {

// The DOS number of what body threw; 0 when it threw nothing.
template <class F>
int DosNumberOf(F&& body) {
  try {
    body();
  } catch (const host::DosError& e) {
    return e.number();
  }
  return 0;
}

bool NothingBeside(const std::string& dir) {
  for (const std::string& name : FileNames(dir))
    if (name.rfind(".", 0) == 0) return false;
  return true;
}

}  // namespace

TEST(Sharing, EachModeStopsWhatItDeniesAndNeverAPlainRead) {
  ScratchDirectory dir;
  WriteFile("JACKPOTR.SCO", "scores");
  struct Case {
    Sharing held, asked;
    bool conflict;
  };
  for (const Case& c : {Case{Sharing::DenyReadWrite, Sharing::DenyReadWrite, true},
                        {Sharing::DenyReadWrite, Sharing::DenyWrite, true},
                        {Sharing::DenyWrite, Sharing::DenyReadWrite, true},
                        {Sharing::DenyWrite, Sharing::DenyWrite, false}}) {
    const File held = File::Open("JACKPOTR.SCO", Access::ReadWrite, c.held);
    const int number = DosNumberOf([&] { File::Open("JACKPOTR.SCO", Access::Read, c.asked); });
    EXPECT_EQ(number, c.conflict ? host::kPermissionDenied : 0)
        << static_cast<int>(c.held) << " then " << static_cast<int>(c.asked);
    // The lock binds only those who ask for one: the data stays readable.
    File plain = File::Open("JACKPOTR.SCO", Access::Read, Sharing::Compatibility);
    EXPECT_EQ(plain.ReadAll(), "scores");
  }
  // Let go with the file closed.
  { const File held = File::Open("JACKPOTR.SCO", Access::ReadWrite, Sharing::DenyReadWrite); }
  EXPECT_NO_THROW(File::Open("JACKPOTR.SCO", Access::Read, Sharing::DenyReadWrite));
}

TEST(Sharing, AWaitingOpenGetsTheFileWhenTheHolderLetsGoAndGivesUpAtItsBound) {
  ScratchDirectory dir;
  ResetHost();  // the virtual clock: the bound is the program's time
  WriteFile("JACKPOTR.SCO", "scores");
  auto held = std::make_unique<File>(File::Open("JACKPOTR.SCO", Access::ReadWrite, Sharing::DenyReadWrite));
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held.reset();
  });
  EXPECT_NO_THROW(File::Open("JACKPOTR.SCO", Access::Read, Sharing::DenyReadWrite, 60000));
  holder.join();

  const File kept = File::Open("JACKPOTR.SCO", Access::ReadWrite, Sharing::DenyReadWrite);
  const std::int64_t before = host::NowMs();
  EXPECT_EQ(DosNumberOf([] { File::Open("JACKPOTR.SCO", Access::Read, Sharing::DenyReadWrite, 5000); }),
            host::kPermissionDenied);
  EXPECT_GE(host::NowMs() - before, 5000);
}

// Other nodes read the score file or wait on its lock while one node saves:
// the name takes the new file at once, they keep what they opened.
TEST(ReplaceWhole, TakesTheNameWhileOthersHoldTheOldFileOpen) {
  ScratchDirectory dir;
  WriteFile("JACKPOTR.SCO", "old");
  File reader = File::Open("JACKPOTR.SCO", Access::Read, Sharing::Compatibility);
  File locked = File::Open("JACKPOTR.SCO", Access::ReadWrite, Sharing::DenyReadWrite);
  EXPECT_TRUE(locked.IsNamedBy("JACKPOTR.SCO"));
  File replaced = host::ReplaceWhole("JACKPOTR.SCO", "new", host::Flush::ToDisk);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), "new");
  EXPECT_EQ(reader.ReadAll(), "old");
  EXPECT_FALSE(locked.IsNamedBy("JACKPOTR.SCO"));  // the lock now guards nothing
  EXPECT_TRUE(replaced.IsNamedBy("JACKPOTR.SCO"));
  // The new file comes locked, as the save that made it still holds it.
  EXPECT_EQ(DosNumberOf([] { File::Open("JACKPOTR.SCO", Access::Read, Sharing::DenyWrite); }),
            host::kPermissionDenied);
  for (File* file : {&reader, &locked, &replaced}) file->Close();
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"JACKPOTR.SCO"}));
}

// A node that found the lock file gone made another and saved while we held
// the old one: our save, merged from what we read before, must not land over
// theirs. Under a lock still at its name, a file still the one read is
// replaced.
TEST(ReplaceWhole, UnderALockNothingLandsOverAnotherFileThanTheOneRead) {
  ScratchDirectory dir;
  WriteFile("JACKPOTR.SCO", "first");
  File lock = host::TakeLockFile("JACKPOTR.LCK", "JACKPOTR.SCO", Sharing::DenyReadWrite, 0);
  host::FileIdentity read;
  EXPECT_EQ(host::ReadRegularFileOrOwnLink("JACKPOTR.SCO", 100, &read), "first");
  EXPECT_TRUE(read.known);
  host::ReplaceWhole("JACKPOTR.SCO", "another node's save", host::Flush::No).Close();
  EXPECT_THROW(host::ReplaceWhole("JACKPOTR.SCO", "ours", host::Flush::ToDisk, &lock, &read), host::LockFileReplaced);
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), "another node's save");
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"JACKPOTR.LCK", "JACKPOTR.SCO"}));

  EXPECT_EQ(host::ReadRegularFileOrOwnLink("JACKPOTR.SCO", 100, &read), "another node's save");
  host::ReplaceWhole("JACKPOTR.SCO", "ours, merged", host::Flush::ToDisk, &lock, &read).Close();
  EXPECT_EQ(ReadFile("JACKPOTR.SCO"), "ours, merged");
}

// The letters of the hidden names to come, in turn; the last one again and
// again. Gives the randomness back when it goes.
class PlantedNames {
 public:
  explicit PlantedNames(std::vector<std::string> letters) {
    auto names = std::make_shared<std::vector<std::string>>(std::move(letters));
    auto next = std::make_shared<std::size_t>(0);
    host::SetNewNameLetters([names, next] { return names->at(std::min(names->size() - 1, (*next)++)); });
  }
  ~PlantedNames() { host::SetNewNameLetters(nullptr); }
  PlantedNames(const PlantedNames&) = delete;
  PlantedNames& operator=(const PlantedNames&) = delete;
};

// Whatever is already at the name a replacement picks for its new file (left
// by another user, or by a killed save) is neither written into nor taken
// over: the next name is tried, and when every name is taken the old file
// stays as it was.
TEST(ReplaceWhole, ANameAlreadyTakenIsLeftAsItIsAndAnotherTried) {
  ScratchDirectory dir;
  WriteFile("JP.ANS", "old");
  WriteFile(".JP.ANS.aaaaaaaa.new", "planted");
  WriteFile(".JP.ANS.bbbbbbbb.new", "planted too");
  {
    PlantedNames names({"aaaaaaaa", "bbbbbbbb", "cccccccc"});
    host::ReplaceWhole("JP.ANS", "new", host::Flush::No).Close();
  }
  EXPECT_EQ(ReadFile("JP.ANS"), "new");
  EXPECT_EQ(ReadFile(".JP.ANS.aaaaaaaa.new"), "planted");
  EXPECT_EQ(ReadFile(".JP.ANS.bbbbbbbb.new"), "planted too");
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{".JP.ANS.aaaaaaaa.new", ".JP.ANS.bbbbbbbb.new", "JP.ANS"}));

  {
    PlantedNames names({"aaaaaaaa"});
    EXPECT_NE(DosNumberOf([] { host::ReplaceWhole("JP.ANS", "newer", host::Flush::No); }), 0);
  }
  EXPECT_EQ(ReadFile("JP.ANS"), "new");
  EXPECT_EQ(ReadFile(".JP.ANS.aaaaaaaa.new"), "planted");
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{".JP.ANS.aaaaaaaa.new", ".JP.ANS.bbbbbbbb.new", "JP.ANS"}));
}

TEST(DosErrors, MissingFilesAndFoldersGetTheirOwnNumbers) {
  ScratchDirectory dir;
  std::filesystem::create_directory("NODE1");
  struct Case {
    const char* what;
    std::function<void()> body;
    int number;
  };
  const Case cases[] = {
      {"a missing file", [] { File::Open("MISSING.SCO", Access::Read, Sharing::Compatibility); }, host::kFileNotFound},
      {"a file in a missing folder", [] { File::Open("NOFOLDER/X.SCO", Access::Read, Sharing::Compatibility); },
       host::kPathNotFound},
      {"a new file in a missing folder", [] { File::Open("NOFOLDER/X.LOG", Access::Append, Sharing::Compatibility); },
       host::kPathNotFound},
      {"a folder read as a file", [] { File::Open("NODE1", Access::Read, Sharing::Compatibility).ReadAll(); },
       host::kPathFileAccessError},
      {"a replacement in a missing folder", [] { host::ReplaceWhole("NOFOLDER/X.SCO", "x", host::Flush::No); },
       host::kPathNotFound},
      {"a line appended in a missing folder", [] { host::AppendLine("NOFOLDER/ERRORS.LOG", "x"); },
       host::kPathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(DosNumberOf(c.body), c.number) << c.what;
  EXPECT_TRUE(NothingBeside(dir.path()));
}

TEST(Files, AppendedLinesFollowEachOtherAndNamesMatchWithoutCase) {
  ScratchDirectory dir;
  host::AppendLine("ERRORS.LOG", "one");
  File other = File::Open("ERRORS.LOG", Access::Append, Sharing::Compatibility);
  host::AppendLine("ERRORS.LOG", "two");
  other.Write("three\r\n");  // at the end, not where this open found it
  other.Close();
  EXPECT_EQ(ReadFile("ERRORS.LOG"), "one\r\ntwo\r\nthree\r\n");

  std::filesystem::create_directory("Scores.Dir");
  WriteFile("Node.Sco", "x");
  EXPECT_TRUE(host::FindFirst("node.sco"));
  EXPECT_TRUE(host::FindFirst("*.SCO"));
  EXPECT_TRUE(host::FindFirst("N?DE.*"));
  EXPECT_FALSE(host::FindFirst("*.DIR"));  // a folder is no match
  EXPECT_FALSE(host::FindFirst("*.SC"));
  EXPECT_EQ(File::Open("NODE.SCO", Access::Read, Sharing::Compatibility).ReadAll(), "x");
}

TEST(Process, AFlagFileIsMadeOnlyOnce) {
  ScratchDirectory dir;
  EXPECT_TRUE(host::CreateExclusive("BUSY.FLG", "1234"));
  EXPECT_FALSE(host::CreateExclusive("BUSY.FLG", "5678"));
  EXPECT_EQ(ReadFile("BUSY.FLG"), "1234");
  EXPECT_GT(host::ProcessId(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(host::OwnProgramDirectory()));
}
