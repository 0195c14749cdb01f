// tests/support/tmux_pane.h: a real terminal for the real programs: one 80 x
// 25 pane of a tmux server of the test's own, keys sent by name, the screen
// read back, the bytes the program wrote counted.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class TmuxPane {
 public:
  // The server's socket and the program's working directory are in dir.
  explicit TmuxPane(const std::string& dir);
  ~TmuxPane();
  static bool Available();  // tmux is installed

  // Runs a shell command line in the pane; its exit code goes to a file.
  void Start(const std::string& command);
  // Keys by tmux's names ("Enter", "F11", "M-e"), each word one key.
  void Keys(const std::string& keys);
  void Type(const std::string& text);  // each character as it is
  // The screen as rows of text; line-drawing characters the program drew
  // with the terminal's alternate character set come out as Unicode.
  std::vector<std::string> Rows();
  std::string Screen();  // all rows, each ending in a line feed
  // Waits (generously: a guard, never a measure) until done() holds.
  static bool WaitUntil(const std::function<bool()>& done);
  bool Shows(const std::string& text);
  bool ShowsNo(const std::string& text);
  // Bells the program has rung since the pane started.
  int Bells();
  // The program's exit code once it has ended; -1 when it did not.
  int ExitCode();

 private:
  std::string Tmux(const std::string& arguments);
  std::string socket_, dir_;
};

}  // namespace testing_support
