// The sysop's keys as a real terminal sends them, decoded by curses with the
// terminal's own description: every key becomes what the PC keyboard gives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/display.h"
#include "host/hardware/keyboard.h"

namespace {

// A pseudo-terminal with the display attached to its slave end; the test
// types on the master end as the terminal would.
class SysopTerminal {
 public:
  SysopTerminal() {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("ESCDELAY");
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    drain_ = std::thread([this] {  // what curses draws must not fill the pty
      char buffer[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
      }
    });
    attached_ = host::display::Attach(slave_, slave_);
    host::keyboard::ClearQueue();
  }
  ~SysopTerminal() {
    host::display::Detach();
    host::keyboard::ClearQueue();
    stop_ = true;
    drain_.join();
    close(slave_);
    close(master_);
  }
  bool attached() const { return attached_; }

  // The keys the program reads after the terminal sent bytes.
  std::string KeysFor(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
    std::string keys;
    // Waits for the first key (a guard only), then takes what follows it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keys.empty() && std::chrono::steady_clock::now() < give_up) {
      keys = host::keyboard::ReadKey();
      if (keys.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (std::string key; !(key = host::keyboard::ReadKey()).empty();) keys += key;
    return keys;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  bool attached_ = false;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

std::string Extended(int scan) { return host::keyboard::Extended(static_cast<std::uint8_t>(scan)); }

TEST(TerminalKeys, EveryKeyCursesDecodesBecomesItsPcKey) {
  SysopTerminal terminal;
  ASSERT_TRUE(terminal.attached());
  struct Case {
    const char* name;
    std::string bytes;
    std::string key;
  };
  const Case cases[] = {
      {"F1", "\x1bOP", Extended(59)},
      {"F6", "\x1b[17~", Extended(64)},
      {"F10", "\x1b[21~", Extended(68)},
      {"F11", "\x1b[23~", Extended(133)},
      {"F12", "\x1b[24~", Extended(134)},
      {"Shift-F1", "\x1b[1;2P", Extended(84)},
      {"Ctrl-F2", "\x1b[1;5Q", Extended(95)},
      {"Alt-F12", "\x1b[24;3~", Extended(140)},
      {"PageUp", "\x1b[5~", Extended(73)},
      {"PageDown", "\x1b[6~", Extended(81)},
      {"Insert", "\x1b[2~", Extended(82)},
      {"Delete", "\x1b[3~", Extended(83)},
      {"Home", "\x1bOH", Extended(71)},
      {"End", "\x1bOF", Extended(79)},
      {"Shift-Delete", "\x1b[3;2~", Extended(83)},
      {"Ctrl-Up", "\x1b[1;5A", Extended(141)},
      {"Alt-PageDown", "\x1b[6;3~", Extended(161)},
      {"Shift-Tab", "\x1b[Z", Extended(15)},
      {"Alt-D", "\x1b" "d", Extended(32)},
      {"Alt-Shift-D", "\x1b" "D", Extended(32)},
      {"Alt-E", "\x1b" "e", Extended(18)},
      {"Alt-Q", "\x1bq", Extended(16)},
      {"Alt-M", "\x1bm", Extended(50)},
      {"Alt-1", "\x1b" "1", Extended(120)},
      {"Alt-0", "\x1b" "0", Extended(129)},
      {"lone ESC", "\x1b", "\x1b"},
      {"ESC then Enter", "\x1b\r", "\x1b\r"},
      {"a letter", "e", "e"},
      {"Backspace", "\x7f", "\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal.KeysFor(c.bytes), c.key) << c.name;
}

TEST(TerminalKeys, EscapeAndALetterSentApartStayTwoKeys) {
  SysopTerminal terminal;
  ASSERT_TRUE(terminal.attached());
  EXPECT_EQ(terminal.KeysFor("\x1b"), "\x1b");
  EXPECT_EQ(terminal.KeysFor("d"), "d");
}

}  // namespace
