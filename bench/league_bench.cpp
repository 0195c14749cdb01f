// bench/league_bench.cpp: the league's costs. Prints the median time of
// `jpleague export` with 500 players in the score file, of `jpleague import`
// of a league board with 50 boards, and of `jpleague hub` taking in 50 and
// 500 boards' results files (check, store, bulletins, a league board queued
// for each member), with how the time grows from 50 to 500 beside the growth
// of the boards (linear is 10x), and the bytes of one results file. Beside
// each hub figure stands its floor, timed in turn in the same run: each
// member's league board (every board's row, so the bytes grow as the square
// of the boards) signed and written to a file of its own, and nothing else.
// It runs on one CPU.
//
//   bench_league_bench [runs]      (default 50)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/format.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/process.h"
#include "league/export.h"
#include "league/hub.h"
#include "league/import.h"
#include "league/inbound.h"
#include "league/outbound.h"
#include "league/results.h"
#include "league/signature.h"
#include "scores/dayofwk.h"
#include "support/bench_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoards = 50;
const std::string kKey = "bench-key-0123456789";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string FullScoreFile() {
  std::string text = NumberText(DayNumber(host::DateText()) + 7) +
                     "\r\n100000000\r\n\"All Time\",\"01-02-1995\",90000000\r\n\"Last Week\",2500000\r\n"
                     "\"Jack Pot\",\"02-03-1995\",150000000\r\n";
  for (int i = 1; i <= 500; ++i)
    text += "\"Player Number " + std::to_string(i) + "\",\"" + host::DateText() + "\"," +
            NumberText(5000000 - 9000 * i) + "," + NumberText(10000 * i) + "," + NumberText(500 * i) + "\r\n";
  return text;
}

FtnAddress Board(int i) { return FtnAddress{2, 250, 100 + i}; }

LeagueSettings Settings(const fs::path& dir, FtnAddress address) {
  LeagueSettings s;
  s.league = "BENCH";
  s.address = address;
  s.hub = FtnAddress{2, 250, 1};
  s.outbound = (dir / "outb").string();
  s.inbound = (dir / "in").string();
  s.key = kKey;
  s.ansiBulletin = (dir / "LEAGUE.ANS").string();
  s.textBulletin = (dir / "LEAGUE.TXT").string();
  fs::create_directories(s.outbound);
  fs::create_directories(s.inbound);
  return s;
}

}  // namespace

// The hub in hub_dir with boards members, each of whose results files is in
// its inbound: the median time of runs runs, each from an empty store.
double HubMs(const fs::path& hub_dir, int boards, int runs) {
  fs::create_directories(hub_dir);
  LeagueSettings hub = Settings(hub_dir, FtnAddress{2, 250, 1});
  std::vector<std::string> results;
  for (int b = 0; b < boards; ++b) {
    hub.members.push_back({Board(b), kKey});
    BoardResults r;
    r.league = hub.league;
    r.board = Board(b);
    r.bbsName = "Bench Board " + std::to_string(b);
    r.week = DateOfDay(WeekStart(Today()));
    r.sequence = 1000;
    r.writtenDate = host::DateText();
    r.writtenTime = host::TimeText();
    r.players = 500;
    r.leader = {"Player Number 1", 4991000.0 + b};
    r.lastWeek = {"Last Week", 2500000};
    r.allTimeName = "All Time";
    r.allTimeDate = "01-02-1995";
    r.allTimeScore = 90000000 + b;
    for (int i = 1; i <= 10; ++i) r.top.push_back({"Player Number " + std::to_string(i), r.writtenDate, 5e6 - 9e3 * i});
    results.push_back(ResultsText(r, kKey));
  }
  std::vector<double> hub_ms;
  const std::string back = host::CurrentDirectoryPath();
  host::ChangeDirectoryPath(hub_dir.string());
  for (int i = 0; i < runs; ++i) {
    fs::remove(kHubStoreFileName);
    fs::remove_all(hub.outbound);
    fs::remove_all(hub.inbound);
    fs::create_directories(hub.outbound);
    fs::create_directories(hub.inbound);
    for (int b = 0; b < boards; ++b)
      Write(fs::path(hub.inbound) / LeagueFileName(FileKind::Results, Board(b), 1000), results[b]);
    const auto start = Clock::now();
    RunHub(hub);
    hub_ms.push_back(Ms(Clock::now() - start));
  }
  host::ChangeDirectoryPath(back);
  return Median(hub_ms);
}

// The hub's floor: for each of boards members, body (a league board without
// its signature line, as the hub made it) copied, signed and written to a new
// file; no flow file, no busy flag, no name of its own first. The median of
// runs runs, each into an empty folder.
double FloorMs(const fs::path& dir, const std::string& body, int boards, int runs) {
  std::vector<double> floor_ms;
  std::string text;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto start = Clock::now();
    for (int b = 0; b < boards; ++b) {
      text.assign(body);
      Sign(text, kKey);
      const std::string path = (dir / LeagueFileName(FileKind::LeagueBoard, Board(b), 1)).string();
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
      close(fd);
    }
    floor_ms.push_back(Ms(Clock::now() - start));
  }
  fs::remove_all(dir);
  return Median(floor_ms);
}

// The body of the league board the hub in hub_dir queued last for Board(0).
std::string QueuedBoardBody(const fs::path& hub_dir) {
  const LeagueSettings hub = Settings(hub_dir, FtnAddress{2, 250, 1});
  std::string board_file;
  std::getline(std::ifstream(FlowFilePath(hub.outbound, Board(0), Flavour::Hold)), board_file);
  std::ifstream in(board_file.substr(1), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::string(SplitSigned(text).body);
}

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  std::printf("on CPU %d; load average %s\n", bench::PinToOneCpu(), bench::LoadAverage().c_str());
  const fs::path root = fs::temp_directory_path() / ("league-bench-" + std::to_string(host::ProcessId()));
  fs::create_directories(root);
  host::ChangeDirectoryPath(root.string());

  // A member with 500 players.
  const LeagueSettings member = Settings(root, Board(0));
  ConfigRecord config;
  StoreConfigText(config.bbsName, "The Bench Board BBS");
  WriteConfigFile(kDefaultConfigFileName, config);
  Write(kScoreFileName, FullScoreFile());
  std::vector<double> export_ms;
  std::uintmax_t results_bytes = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(member.outbound);  // the mailer took the last one
    fs::create_directories(member.outbound);
    const auto start = Clock::now();
    RunExport(member);
    export_ms.push_back(Ms(Clock::now() - start));
    for (const auto& e : fs::directory_iterator(member.outbound))
      if (e.path().extension() != ".flo") results_bytes = e.file_size();
  }

  // The hub with 500 and with 50 boards' results in its inbound, in turn.
  const fs::path hub_dir = root / "hub";
  std::vector<double> hub_small, hub_large, floor_small, floor_large;
  const int large_runs = std::max(3, runs / 10);
  for (int i = 0; i < large_runs; ++i) {
    hub_large.push_back(HubMs(root / "hub-large", 10 * kBoards, 1));
    floor_large.push_back(FloorMs(root / "floor", QueuedBoardBody(root / "hub-large"), 10 * kBoards, 1));
    hub_small.push_back(HubMs(hub_dir, kBoards, std::max(1, runs / large_runs)));
    floor_small.push_back(FloorMs(root / "floor", QueuedBoardBody(hub_dir), kBoards, std::max(1, runs / large_runs)));
  }
  const LeagueSettings hub = Settings(hub_dir, FtnAddress{2, 250, 1});

  // A member importing the league board of 50 boards the hub made for it.
  // The one the hub queued for it: "^<path>" in its hold flow file.
  std::string board_file;
  std::getline(std::ifstream(FlowFilePath(hub.outbound, Board(0), Flavour::Hold)), board_file);
  board_file.erase(0, 1);
  std::ifstream in(board_file, std::ios::binary);
  const std::string board_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  host::ChangeDirectoryPath(root.string());
  std::vector<double> import_ms;
  for (int i = 0; i < runs; ++i) {
    fs::remove(kLeagueBoardFileName);
    Write(fs::path(member.inbound) / fs::path(board_file).filename(), board_text);
    const auto start = Clock::now();
    RunImport(member);
    import_ms.push_back(Ms(Clock::now() - start));
  }

  std::printf("export, 500 players:                 %.3f ms (median of %d)\n", Median(export_ms), runs);
  std::printf("results file:                        %ju bytes\n", results_bytes);
  std::printf("hub, %d boards' results:             %.3f ms (median of %zu); floor (each member's board signed and "
              "written, nothing else) %.3f ms: %s the floor\n",
              kBoards, Median(hub_small), hub_small.size(), Median(floor_small),
              bench::Ratio(Median(hub_small), Median(floor_small)).c_str());
  std::printf("hub, %d boards' results:            %.3f ms (median of %zu); floor %.3f ms: %s the floor\n",
              10 * kBoards, Median(hub_large), hub_large.size(), Median(floor_large),
              bench::Ratio(Median(hub_large), Median(floor_large)).c_str());
  std::printf("  for 10x the boards: hub %s the time, floor %s (linear: 10x; the boards' bytes: 100x)\n",
              bench::Ratio(Median(hub_large), Median(hub_small)).c_str(),
              bench::Ratio(Median(floor_large), Median(floor_small)).c_str());
  std::printf("import, league board of %d boards:   %.3f ms (median of %d), %zu bytes\n", kBoards,
              Median(import_ms), runs, board_text.size());
  std::printf("load average at the end %s\n", bench::LoadAverage().c_str());
  host::ChangeDirectoryPath("/");
  fs::remove_all(root);
  return 0;
}
