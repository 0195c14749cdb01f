// The order in which a save replaces the score file: the new file reaches the
// disk before it takes the name, so a crash of the machine at any moment
// leaves the old file or the whole new one. Seen where the program meets the
// system: this test binary's own fsync and rename stand in front of the C
// library's and note each call.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scores_support.h"

using namespace scores_test;

namespace {

bool g_noting = false;
std::vector<std::string> g_calls;

std::string PathOfDescriptor(int fd) {
  char target[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  if (g_noting) g_calls.push_back("fsync " + BaseName(PathOfDescriptor(fd)));
  static const auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  if (g_noting) g_calls.push_back("rename " + BaseName(from) + " " + BaseName(to));
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

TEST(ReplaceOrder, TheNewScoreFileIsOnTheDiskBeforeItTakesTheName) {
  Visit v;
  testing_support::WriteFile(kScoreFileName, Header());
  v.Load();
  v.door.game.currentScore = 600000;
  g_calls.clear();
  g_noting = true;
  SaveScores(v.door);
  g_noting = false;
  ASSERT_EQ(g_calls.size(), 2u) << ::testing::PrintToString(g_calls);
  const std::string beside = g_calls[0].substr(std::string("fsync ").size());
  EXPECT_EQ(g_calls[0], "fsync " + beside);
  EXPECT_NE(beside, "JACKPOTR.SCO");
  EXPECT_EQ(g_calls[1], "rename " + beside + " JACKPOTR.SCO");
}
