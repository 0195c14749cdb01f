// league/outbound.h: handing files to the mailer through its outbound in the
// usual BSO layout. A file is queued by a line "^<full path>" (send, then
// delete) in the node's flow file, written only while holding the node's busy
// flag, so a running mailer never reads half a line.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "league/address.h"
#include "league/errors.h"

// How the mailer treats a flow file: sent on the next call to the node, or
// held until the node calls us.
enum class Flavour { Normal, Hold };

// The busy flag "<net><node>.bsy" in the outbound: created exclusively, holding
// our process id, removed when this object goes. A flag left behind by a
// process that died (older than kStaleBusyFlag) is taken over.
class BusyFlag {
 public:
  static constexpr std::chrono::minutes kStaleBusyFlag{60};
  // Waits up to `wait` for the mailer to finish with the node; throws
  // LeagueError when the flag is still held by then.
  BusyFlag(const std::string& outbound, FtnAddress node, std::chrono::milliseconds wait);
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  std::string path_;
};

// Appends "^<file_path>" to the node's flow file unless it already lists
// that file; under the node's busy flag. file_path must be absolute.
void QueueFile(const std::string& outbound, FtnAddress node, Flavour flavour, const std::string& file_path,
               std::chrono::milliseconds wait = std::chrono::seconds(30));

// The flow file's path for the node.
std::string FlowFilePath(const std::string& outbound, FtnAddress node, Flavour flavour);
