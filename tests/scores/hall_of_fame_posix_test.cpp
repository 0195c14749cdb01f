// The hall of fame is read as a drop file is: a FIFO, a device, another
// user's link or a file past its bound is refused at once, and nothing of
// what stands behind it reaches the log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "scores/hall_of_fame.h"
#include "scores_support.h"

using testing_support::ReadFile;
using testing_support::ScratchDirectory;
using testing_support::WriteFile;

namespace {

constexpr const char* kSecret = "TOPSECRET";

struct Kind {
  const char* what;
  bool needs_root;
  std::function<void()> make;  // puts it at JACKPOTR.HOF
  const char* told;            // what the refusal says of it
};

std::vector<Kind> Kinds() {
  const std::string hof = kHallOfFameFileName;
  return {
      {"a FIFO", false, [hof] { ASSERT_EQ(mkfifo(hof.c_str(), 0600), 0); }, "is not a regular file: a FIFO"},
      {"a link to /dev/zero", false, [hof] { std::filesystem::create_symlink("/dev/zero", hof); },
       "is not a regular file: a link to a device"},
      {"another user's link to root's file", true,
       [hof] {
         WriteFile("root only", std::string("\"") + kSecret + "\",1\r\n");
         ASSERT_EQ(chmod("root only", 0600), 0);
         std::filesystem::create_symlink("root only", hof);
         ASSERT_EQ(lchown(hof.c_str(), 65534, 65534), 0);
       },
       "is not a regular file: a symbolic link of user 65534"},
      {"a file past the bound", false,
       [hof] {
         WriteFile(hof, std::string(kSecret) + "\r\n");
         std::filesystem::resize_file(hof, 64 * 1024 * 1024);
       },
       "is larger than"},
  };
}

const FamedWeek kWeek{"03-13-1995", "03-19-1995", "Top Dog", 912500, 250000000, 3};

}  // namespace

TEST(HallOfFameReading, AFifoADeviceAnotherUsersLinkOrAHugeFileIsRefusedAndLeftAlone) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    if (kind.needs_root && geteuid() != 0) {
      std::cout << "skipped \"" << kind.what << "\": needs root to give a link to another user (nobody)\n";
      continue;
    }
    ScratchDirectory dir;
    kind.make();
    struct stat before {};
    ASSERT_EQ(lstat(kHallOfFameFileName, &before), 0);

    // The weekly reset: one line, the week left out, the thing left as it was.
    const std::vector<std::string> log = AddToHallOfFame(kWeek);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Error: JACKPOTR.HOF cannot be read (", 0), 0u) << log[0];
    EXPECT_NE(log[0].find(kind.told), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("the week of 03-13-1995 is not in it"), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find(kSecret), std::string::npos) << log[0];
    struct stat after {};
    ASSERT_EQ(lstat(kHallOfFameFileName, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // jpscores' reading: an error that names the file, nothing behind it.
    try {
      ReadHallOfFame();
      ADD_FAILURE() << "read";
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number(), host::kPathFileAccessError);
      EXPECT_NE(std::string(e.what()).find(kind.told), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find(kSecret), std::string::npos) << e.what();
    }
  }
}

// The sysop's own link is followed, as the bulletins' are.
TEST(HallOfFameReading, TheSysopsOwnLinkIsRead) {
  ScratchDirectory dir;
  WriteFile("kept", HallOfFameLine(kWeek));
  std::filesystem::create_symlink("kept", kHallOfFameFileName);
  EXPECT_EQ(ReadHallOfFame(), std::vector<FamedWeek>{kWeek});
}
