// The wait on POSIX systems: which sources it tells, and which it no longer
// calls once one of them changed the list.
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/clock.h"
#include "host/wait.h"
#include "support/test_support.h"

namespace {

// A source on a pipe of its own that counts what the wait asks of it.
class PipeSource final : public host::WakeSource {
 public:
  PipeSource() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    host::AddWakeSource(this);
  }
  ~PipeSource() override {
    host::RemoveWakeSource(this);
    close(fds_[0]);
    close(fds_[1]);
  }
  void Send() { ASSERT_EQ(write(fds_[1], "k", 1), 1); }
  host::WaitHandle Handle() const override { return fds_[0]; }
  void Flush() override {
    ++flushes;
    if (onFlush) onFlush();
  }
  void SawInputOnly() override { ++inputOnly; }
  void OnReady() override {
    ++readied;
    char byte;
    ASSERT_EQ(read(fds_[0], &byte, 1), 1);
    if (onReady) onReady();
  }

  int flushes = 0, readied = 0, inputOnly = 0;
  std::function<void()> onFlush, onReady;

 private:
  int fds_[2] = {-1, -1};
};

std::vector<std::unique_ptr<PipeSource>> Sources(int count) {
  std::vector<std::unique_ptr<PipeSource>> list;
  for (int i = 0; i < count; ++i) list.push_back(std::make_unique<PipeSource>());
  return list;
}

}  // namespace

// However many sources there are (more than a wait keeps on its stack too),
// each is flushed once before the wait and only those with input are told.
TEST(Wait, TellsTheSourcesWithInputAmongMany) {
  testing_support::ResetHost();
  for (const int count : {1, 3, 8, 9, 20}) {
    SCOPED_TRACE(count);
    auto sources = Sources(count);
    sources.front()->Send();
    if (count > 1) sources.back()->Send();
    EXPECT_EQ(host::WaitUntil(host::NowMs() + 1000), host::Woke::Input);
    for (int i = 0; i < count; ++i) {
      const int told = i == 0 || i == count - 1 ? 1 : 0;
      EXPECT_EQ(sources[i]->flushes, 1) << i;
      EXPECT_EQ(sources[i]->readied, told) << i;
      EXPECT_EQ(sources[i]->inputOnly, told) << i;
    }
    // Nothing more to read: the virtual clock moves to the deadline instead.
    const std::int64_t deadline = host::NowMs() + 1000;
    EXPECT_EQ(host::WaitUntil(deadline), host::Woke::Deadline);
    EXPECT_EQ(host::NowMs(), deadline);
  }
}

// A source's call may remove another source or add one. A source removed is
// not called again: not flushed when its turn comes after the change, not
// told of input the wait found for it. One added during the flushes is
// flushed from the next wait on, but watched in this one; one added when the
// wait is over is watched from the next.
TEST(Wait, ASourceRemovedByAnotherIsNoLongerCalled) {
  testing_support::ResetHost();
  for (const bool in_flush : {true, false}) {
    SCOPED_TRACE(in_flush ? "in a flush" : "when told of input");
    auto sources = Sources(12);
    PipeSource* const removed = sources[7].get();
    std::unique_ptr<PipeSource> added;
    std::function<void()> change = [&] {
      host::RemoveWakeSource(removed);
      added = std::make_unique<PipeSource>();
      added->Send();
    };
    (in_flush ? sources[2]->onFlush : sources[2]->onReady) = change;
    for (auto& s : sources) s->Send();
    ASSERT_EQ(host::WaitUntil(host::NowMs() + 1000), host::Woke::Input);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(removed->flushes, in_flush ? 0 : 1);
    EXPECT_EQ(removed->readied, 0);
    EXPECT_EQ(added->flushes, 0);
    EXPECT_EQ(added->readied, in_flush ? 1 : 0);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (sources[i].get() == removed) continue;
      EXPECT_EQ(sources[i]->flushes, 1) << i;
      EXPECT_EQ(sources[i]->readied, 1) << i;
    }
    (in_flush ? sources[2]->onFlush : sources[2]->onReady) = nullptr;
    added->Send();
    ASSERT_EQ(host::WaitUntil(host::NowMs() + 1000), host::Woke::Input);
    EXPECT_EQ(added->flushes, 1);
    EXPECT_EQ(added->readied, in_flush ? 2 : 1);
    EXPECT_EQ(removed->flushes, in_flush ? 0 : 1);
    EXPECT_EQ(removed->readied, 0);
  }
}
