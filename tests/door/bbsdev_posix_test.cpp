// BBSDEV.DRP's lines 2 and 3 on POSIX: a serial line or a socket is handed
// over as a descriptor, and a Windows handle is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/bbsdev.h"
#include "support/test_support.h"

namespace {

// Passed to ParseBbsDev as the file's path and expected word for word inside every error text.
const std::string kPath = "/bbs/node2/BBSDEV.DRP";
constexpr std::int64_t kNowUtcMs = 1797328800000;  // 2026-12-15 10:00:00 UTC

struct Parsed {
  BbsDevResult result;
  DoorVisit visit;
};

Parsed Parse(const std::string& type, const std::string& number) {
  Parsed p;
  p.result = ParseBbsDev("1.0\n" + type + "\n" + number +
                             "\nJane Doe\nuser-key-1\n80\n24\nY\nN\n1.318\n2026-12-15T11:00:00Z\nUTF-8\nen-CA\n"
                             "ENiGMA 1/2 0.3.0\nTest BBS\nSysop\n100\n2\nY\n",
                         kPath, kNowUtcMs, p.visit);
  return p;
}

}  // namespace

TEST(BbsDev, TheLinesTwoAndThreeOfPosix) {
  testing_support::ResetHost();
  const std::string at = "Error: BBS Info file '" + kPath + "' line ";
  const std::string when = " on 03-20-1995 at 14:05:09";
  struct Case {
    const char* type;
    const char* number;
    host::LineChoice channel;  // none when refused
    std::string error;
  };
  // A serial line is expected as the descriptor's path, so 5 gives /dev/fd/5, while a socket keeps
  // its number; 65535 is the largest descriptor accepted and 65536 the first refused.
  for (const Case& c : {
           Case{"serial", "5", host::LineChoice::SerialDevice("/dev/fd/5"), ""},
           Case{"socket", "65535", host::LineChoice::Socket(65535), ""},
           Case{"winserial", "5", {},
                at + "2: winserial is a Windows COM port handle; here a serial line is handed over as serial, a "
                     "descriptor" + when},
           Case{"socket", "65536", {}, at + "3: descriptor 65536 is out of range" + when},
       }) {
    SCOPED_TRACE(std::string(c.type) + " " + c.number);
    const Parsed p = Parse(c.type, c.number);
    EXPECT_EQ(p.result.drop.errorText, c.error);
    EXPECT_EQ(p.result.drop.channel, c.channel);
    // Only a good file sets the call mode; a refused one must also be unrecognised and fill no
    // caller name.
    if (c.error.empty()) {
      EXPECT_EQ(p.visit.callMode, "REMOTE");
    } else {
      EXPECT_FALSE(p.result.drop.recognised);
      EXPECT_EQ(p.visit.callerName, "");  // nothing is taken from a bad file
    }
  }
}
