// The league's settings hold its keys: a file the mode bits open to others
// is refused. (On Windows the access list decides; tests/win32/ tests that.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "league/settings.h"
#include "support/test_support.h"

namespace {

const std::string kKey = "sixteen-bytes-k3y";

const std::string kGoodSettings =
    "# a member\n"
    "league = fidolg\n"
    "address = 2:250/12\n"
    "hub = 2:250/1\n"
    "outbound = /var/spool/ftn/outb\n"
    "inbound = /var/spool/ftn/inb\n"
    "key = " + kKey + "\n"
    "ansi_bulletin = /bbs/LEAGUE.ANS\n";

}  // namespace

TEST(LeagueSettings, AFileOthersMayReadIsRefused) {
  testing_support::ScratchDirectory scratch;
  testing_support::WriteFile("JPLEAGUE.CFG", kGoodSettings);
  std::filesystem::permissions("JPLEAGUE.CFG", std::filesystem::perms(0644));
  try {
    ReadSettings("JPLEAGUE.CFG", LeagueCommand::Export);
    ADD_FAILURE() << "read";
  } catch (const SettingsError& e) {
    // The remedy, as this system does it.
    EXPECT_NE(std::string(e.what()).find("others must not read it: chmod o-rwx JPLEAGUE.CFG"), std::string::npos)
        << e.what();
  }
  std::filesystem::permissions("JPLEAGUE.CFG", std::filesystem::perms(0640));
  EXPECT_EQ(ReadSettings("JPLEAGUE.CFG", LeagueCommand::Export).key, kKey);
  EXPECT_THROW(ReadSettings("MISSING.CFG", LeagueCommand::Export), SettingsError);
}
