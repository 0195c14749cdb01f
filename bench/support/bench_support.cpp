// bench/support/bench_support.cpp
#include "support/bench_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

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

Door StartOnSocket(const std::string& dir, const std::function<void()>& exec) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  Door door;
  door.started = Clock::now();
  door.pid = fork();
  if (door.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(2);
    dup2(sv[1], 3);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 4; fd < 64; ++fd) close(fd);
    exec();
    _exit(127);
  }
  close(sv[1]);
  door.socket = sv[0];
  return door;
}

}  // namespace bench
