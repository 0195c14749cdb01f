// league/outbound.cpp: busy flags and flow files.
#include "league/outbound.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/process.h"

namespace fs = std::filesystem;

namespace {

bool Stale(const std::string& path) {
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  if (error) return false;  // gone meanwhile: the next try takes it
  return fs::file_time_type::clock::now() - written > BusyFlag::kStaleBusyFlag;
}

// The file a flow line names, without the mailer's marks: "^" delete after
// sending, "#" truncate, "~" already sent, "-" or "!" leave alone.
std::string_view NamedFile(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!line.empty() && std::string_view("^#~-!@").find(line[0]) != std::string_view::npos) line.remove_prefix(1);
  return line;
}

}  // namespace

BusyFlag::BusyFlag(const std::string& outbound, FtnAddress node, std::chrono::milliseconds wait)
    : path_((fs::path(outbound) / (OutboundBaseName(node) + ".bsy")).string()) {
  const auto give_up = std::chrono::steady_clock::now() + wait;
  const std::string pid = std::to_string(host::ProcessId()) + "\n";
  for (;;) {
    try {
      if (host::CreateExclusive(path_, pid)) return;
    } catch (const std::exception& e) {
      throw LeagueError("cannot create the busy flag " + path_ + ": " + e.what());
    }
    if (Stale(path_)) {
      std::error_code ignored;
      fs::remove(path_, ignored);
      continue;
    }
    if (std::chrono::steady_clock::now() >= give_up)
      throw LeagueError("the mailer is busy with " + AddressText(node) + " (" + path_ + "); try again later");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

BusyFlag::~BusyFlag() {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

std::string FlowFilePath(const std::string& outbound, FtnAddress node, Flavour flavour) {
  return (fs::path(outbound) / (OutboundBaseName(node) + (flavour == Flavour::Hold ? ".hlo" : ".flo"))).string();
}

void QueueFile(const std::string& outbound, FtnAddress node, Flavour flavour, const std::string& file_path,
               std::chrono::milliseconds wait) {
  const BusyFlag flag(outbound, node, wait);
  const std::string flow = FlowFilePath(outbound, node, flavour);
  std::string listed;
  {
    std::ifstream in(flow, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    listed = text.str();
  }
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);)
    if (NamedFile(line) == file_path) return;  // a rerun adds nothing
  std::ofstream out(flow, std::ios::binary | std::ios::app);
  if (!listed.empty() && listed.back() != '\n') out << '\n';
  out << '^' << file_path << '\n';
  out.flush();
  if (!out) throw LeagueError("cannot write the flow file " + flow);
}
