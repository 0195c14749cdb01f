// tests/support/sysop_console.h: the sysop's terminal of a visit
// (JACKPOTR_CONSOLE) as a pseudo-terminal whose master end the test holds.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// A background thread drains everything the door writes to the master end into shown_, so the
// door's writes do not stall on a full pty buffer; Shows reads shown_ under the same mutex.
class Console {
 public:
  Console() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // The size the door reads from the slave end is 25 rows by 80 columns.
    ioctl(master_, TIOCSWINSZ, &size);
    drain_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 50 ms poll lets the thread see stop_ within about 50 ms.
        if (poll(&p, 1, 50) > 0) {
          const ssize_t n = read(master_, buf, sizeof buf);
          if (n > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            shown_.append(buf, static_cast<std::size_t>(n));
          }
        }
      }
    });
  }
  ~Console() { Close(); }
  const std::string& path() const { return path_; }
  void Type(const std::string& keys) { [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size()); }
  // Waits up to 400 × 50 ms, about 20 seconds; the search always starts at the beginning, so the
  // same text matches again on a later call.
  bool Shows(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shown_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Close() {
    // The thread is stopped and joined before the master is closed, so it never reads a closed
    // descriptor; a second call, as from the destructor, does nothing more.
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string shown_;
};

}  // namespace testing_support
