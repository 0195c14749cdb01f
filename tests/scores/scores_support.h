// tests/scores/scores_support.h: a visit on a scratch directory, and score
// files written by hand.
#pragma once
#include <string>
#include <vector>

#include "common/format.h"
#include "console/console.h"
#include "host/clock.h"
#include "scores/dayofwk.h"
#include "scores/scores.h"
#include "support/test_support.h"

namespace scores_test {

// The file the setup utility creates: reset day 0, jackpot 100,000,000.
inline const std::string kSetupFile = "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n";

// A header for a week that is under way (reset due 03-27-1995).
inline std::string Header(const std::string& last_week = "\"\",0") {
  return NumberText(DayNumber("03-27-1995")) + "\r\n200000000\r\n\"Ann Old\",\"01-02-1995\",2000000\r\n" +
         last_week + "\r\n\"Jack Pot\",\"02-03-1995\",150000000\r\n";
}

inline std::string PlayerLine(const std::string& name, double score, const std::string& date = "03-19-1995",
                              double won = 0, double lost = 0) {
  return "\"" + name + "\",\"" + date + "\"," + NumberText(score) + "," + NumberText(won) + "," +
         NumberText(lost) + "\r\n";
}

// A caller's visit on a local console (or a remote line) in a scratch
// directory, on Monday 03-20-1995 unless told otherwise.
struct Visit {
  testing_support::ScratchDirectory dir;
  CapturePort port;
  Door door;

  explicit Visit(const std::string& caller = "John Smith", bool remote = false,
                 const std::string& now = "1995-03-20 14:05:09") {
    testing_support::ResetHost(now);
    door.visit.localMode = remote ? 0 : 1;
    door.visit.localScreenOn = 1;
    door.visit.callerName = caller;
    door.visit.bbsName = "Test BBS";
    door.visit.connectSpeed = remote ? "2400" : "Local";
    door.visit.portOpen = remote;
    door.port = remote ? &port : nullptr;
    door.visit.visitEnd = pc::TimeToSeconds(host::TimeText()) + 60 * 60;
    door.saveScores = SaveScores;
    SetColorMode(door);
    door.todayText = host::DateText();
    door.todayNumber = DayNumber(door.todayText);
  }


  void Load() {
    LoadPlayerTable(door);
    FindOrCreatePlayer(door);
  }

  std::string File() const { return testing_support::ReadFile(kScoreFileName); }
  ScoreFileContents Contents() const { return ParseScoreFile(File()); }
  std::string ErrorLog() const { return testing_support::ReadFile("JackPotr.ERR"); }
};

}  // namespace scores_test
