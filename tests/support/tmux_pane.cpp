// tests/support/tmux_pane.cpp: the tmux pane the terminal tests drive.
#include "support/tmux_pane.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace testing_support {
namespace {

std::string Run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// The VT100's line-drawing set as Unicode (the letters curses sends after
// switching to the alternate set).
std::string LineDrawing(char c) {
  switch (c) {
    case 'j': return "\u2518";
    case 'k': return "\u2510";
    case 'l': return "\u250C";
    case 'm': return "\u2514";
    case 'n': return "\u253C";
    case 'q': return "\u2500";
    case 't': return "\u251C";
    case 'u': return "\u2524";
    case 'v': return "\u2534";
    case 'w': return "\u252C";
    case 'x': return "\u2502";
    case 'a': return "\u2592";
    case '0': return "\u2588";
    case '~': return "\u00B7";
    default: return std::string(1, c);
  }
}

// The processes of a session, from /proc.
std::vector<pid_t> ProcessesOfSession(pid_t session) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp session: comm may hold blanks and parentheses.
    const std::size_t end_of_comm = line.rfind(')');
    if (end_of_comm == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0, sid = 0;
    if (std::sscanf(line.c_str() + end_of_comm + 1, " %c %d %d %d", &state, &ppid, &pgrp, &sid) == 4 &&
        sid == session && state != 'Z')
      found.push_back(pid);
  }
  closedir(proc);
  return found;
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TmuxPane::TmuxPane(const std::string& dir, const std::string& name)
    : socket_(dir + "/tmux-" + name + ".sock"),
      dir_(dir),
      exit_code_file_(dir + "/" + name + "-exit-code"),
      output_file_(dir + "/" + name + "-output") {}
TmuxPane::~TmuxPane() {
  Tmux("kill-server");
  if (session_ <= 0) return;
  // A program that outlives its terminal's hang-up (a sanitizer's exit check
  // that never ends, a program that ignores it) would run on after the test
  // and slow every test after it.
  for (int waited_ms = 0; waited_ms < 2000 && !ProcessesOfSession(session_).empty(); waited_ms += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const pid_t pid : ProcessesOfSession(session_)) {
    std::fprintf(stderr, "tmux pane: process %d outlived its terminal's hang-up; killed\n", static_cast<int>(pid));
    kill(pid, SIGKILL);
  }
}

bool TmuxPane::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string TmuxPane::Tmux(const std::string& arguments) {
  // The server always keeps its screens in UTF-8; -u has them read back so.
  // The pane's command runs in sh whatever the caller's login shell is.
  return Run("SHELL=/bin/sh tmux -u -S " + ShellQuote(socket_) + " " + arguments + " 2>/dev/null");
}

void TmuxPane::Start(const std::string& command, int columns, int rows) {
  const std::string inner = command + "; echo $? > " + ShellQuote(exit_code_file_) + "; sleep 600";
  // No wait after ESC in tmux itself: the program's own escape delay decides.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
       ShellQuote(dir_) + " " + ShellQuote(inner) +
       " \\; set-option -s escape-time 0 \\; pipe-pane -o " +
       ShellQuote("cat >> " + ShellQuote(output_file_)));
  session_ = static_cast<pid_t>(std::atoi(Tmux("display-message -p -t 0 '#{pane_pid}'").c_str()));
}

void TmuxPane::Resize(int columns, int rows) {
  Tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxPane::Kill() { Tmux("kill-pane -t 0"); }

void TmuxPane::Keys(const std::string& keys) { Tmux("send-keys -t 0 " + keys); }
void TmuxPane::Type(const std::string& text) { Tmux("send-keys -t 0 -l " + ShellQuote(text)); }

std::vector<std::string> TmuxPane::Rows() {
  // With -e the alternate set shows as SO ... SI around its letters; colour
  // sequences are dropped.
  const std::string raw = ScreenWithColours();
  std::vector<std::string> rows(1);
  bool line_drawing = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1b') {
      while (i + 1 < raw.size() && !(raw[i + 1] >= '@' && raw[i + 1] <= '~' && raw[i + 1] != '[')) ++i;
      ++i;
    } else if (c == '\x0e') {
      line_drawing = true;
    } else if (c == '\x0f') {
      line_drawing = false;
    } else if (c == '\n') {
      rows.emplace_back();
    } else {
      rows.back() += line_drawing ? LineDrawing(c) : std::string(1, c);
    }
  }
  if (rows.back().empty()) rows.pop_back();
  for (auto& row : rows)
    while (!row.empty() && row.back() == ' ') row.pop_back();
  return rows;
}

std::string TmuxPane::ScreenWithColours() { return Tmux("capture-pane -p -e -t 0"); }

std::string TmuxPane::Tty() {
  const std::string tty = Tmux("display -p -t 0 '#{pane_tty}'");
  return tty.substr(0, tty.find('\n'));
}

std::string TmuxPane::Cursor() { return Tmux("display -p -t 0 '#{cursor_x},#{cursor_y}'"); }

std::string TmuxPane::Screen() {
  std::string screen;
  for (const auto& row : Rows()) screen += row + "\n";
  return screen;
}

bool TmuxPane::Shows(const std::string& text) {
  return Eventually([&] { return Screen().find(text) != std::string::npos; });
}

bool TmuxPane::RunsInTheForeground(const std::string& command) {
  // tmux names the leader of the terminal's foreground process group.
  return Eventually([&] { return Tmux("display -p -t 0 '#{pane_current_command}'") == command + "\n"; });
}

bool TmuxPane::ShowsNo(const std::string& text) {
  return Eventually([&] { return Screen().find(text) == std::string::npos; });
}

int TmuxPane::Bells() {
  int bells = 0;
  for (char c : ReadFile(output_file_)) bells += c == '\a';
  return bells;
}

bool TmuxPane::Ended() {
  return Eventually([&] { return !ReadFile(exit_code_file_).empty(); });
}

int TmuxPane::ExitCode() { return Ended() ? std::atoi(ReadFile(exit_code_file_).c_str()) : -1; }

void StartLocalVisitAtMenu(TmuxPane& pane, const std::string& before) {
  pane.Start(before + " JACKPOTR_CLOCK='2026-12-15 10:00:00' " + JACKPOTR_BIN + " LOCAL");
  ASSERT_TRUE(pane.Shows("Press [ENTER] to continue...")) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows("Command ( P L Y S I E ):")) << pane.Screen();
}

}  // namespace testing_support
