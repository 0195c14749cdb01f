// tests/support/tmux_pane.h: a real terminal for the real programs: one 80 x
// 25 pane of a tmux server of the test's own, keys sent by name, the screen
// read back, the bytes the program wrote counted.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// text as one word of a shell command line, for Start.
std::string ShellQuote(const std::string& text);

class TmuxPane {
 public:
  // The server's socket and the program's working directory are in dir;
  // panes that share a directory, or follow one another in it, each need a
  // name of their own: a new session on the socket of a server that is still
  // shutting down would go down with it.
  explicit TmuxPane(const std::string& dir, const std::string& name = "pane");
  // Ends the server; whatever the pane started and is still there a moment
  // after its terminal hung up is killed, so no test leaves a process behind.
  ~TmuxPane();
  static bool Available();  // tmux is installed

  // Runs a shell command line in the pane, in the test's own environment
  // (locale included: name LC_ALL in command for another); its exit code
  // goes to a file.
  void Start(const std::string& command, int columns = 80, int rows = 25);
  void Resize(int columns, int rows);
  // Closes the pane as a sysop closes the window: its terminal hangs up.
  void Kill();
  // Keys by tmux's names ("Enter", "F11", "M-e"), each word one key.
  void Keys(const std::string& keys);
  void Type(const std::string& text);  // each character as it is
  // The screen as rows of text; line-drawing characters the program drew
  // with the terminal's alternate character set come out as Unicode.
  std::vector<std::string> Rows();
  std::string Screen();  // all rows, each ending in a line feed
  // The screen as tmux captures it, colour sequences included.
  std::string ScreenWithColours();
  std::string Tty();     // the pane's terminal device
  std::string Cursor();  // "column,row\n", counted from 0
  // Waits (a guard, as Shows) until the pane's terminal has given its
  // foreground to a process of this name: keys such as Ctrl-C sent before
  // then would reach whoever had it.
  bool RunsInTheForeground(const std::string& command);
  // Wait (generously: a guard, never a measure) for text to show or go.
  bool Shows(const std::string& text);
  bool ShowsNo(const std::string& text);
  // Bells the program has rung since the pane started.
  int Bells();
  // Waits until the program has ended; false when it did not.
  bool Ended();
  // The program's exit code once it has ended; -1 when it did not.
  int ExitCode();

 private:
  pid_t session_ = -1;  // the pane's session: its first process's id
  std::string Tmux(const std::string& arguments);
  std::string socket_, dir_, exit_code_file_, output_file_;
};

// A local visit of jackpotr in the pane on the settable clock, led to the
// main menu; before goes in front of the program's name (environment, or
// shell commands ending in ';'). Its checks are fatal to the calling test
// under ASSERT_NO_FATAL_FAILURE.
void StartLocalVisitAtMenu(TmuxPane& pane, const std::string& before);

}  // namespace testing_support
