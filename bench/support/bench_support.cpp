// bench/support/bench_support.cpp
#include "support/bench_support.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "common/config_record.h"

namespace bench {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string PrepareNode(const std::string& prefix, int node) {
  std::string pattern = "/tmp/" + prefix + ".XXXXXX";
  const std::string dir = mkdtemp(pattern.data());
  WriteText(dir + "/JACKPOTR.SCO", "0 \r\n100000000 \r\n\"\",\"\",0\r\n\"\",0\r\n\"\",\"\",0\r\n");
  ConfigRecord record;
  record.version = kConfigVersion;
  StoreConfigText(record.bbsName, "Bench BBS");
  StoreConfigText(record.ansiBulletinPath, "");
  StoreConfigText(record.asciiBulletinPath, "");
  WriteText(dir + "/JACKPOTR.CFG", SerializeConfigRecord(record));
  WriteText(dir + "/door32.sys", "2\r\n3\r\n115200\r\nBench BBS\r\n1\r\nBench Caller\r\nbencher\r\n100\r\n60\r\n1\r\n" +
                                     std::to_string(node) + "\r\n");
  return dir;
}

}  // namespace bench
