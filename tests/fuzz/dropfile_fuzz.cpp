// Fuzzes the drop-file readers: the first byte picks the format (by the path
// the reader is chosen from), the rest is the file. Whatever the bytes, the
// reader must not crash, must recognise the file and must leave fields that
// start-up can rely on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/format.h"
#include "door/dropfiles.h"

namespace {

constexpr const char* kPaths[] = {
    "C:\\PCB\\PCBOARD.SYS", "CALLINFO.BBS", "C:\\BBS\\NODE1\\DOOR.SYS", "DORINFO3.DEF",
    "C:\\BBS12\\DORINFO1.DEF", "C:\\WC\\NODE1.DEF", "SFDOORS.DAT", "/BBS/NODE1/DOOR32.SYS",
};

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view path = kPaths[data[0] % std::size(kPaths)];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  DoorVisit visit;
  visit.dropFilePath = std::string(path);
  const DropFileResult result = ParseDropFile(bytes, visit);
  // A file that names nobody is refused; any other failure would be a fault.
  if (!result.errorText.empty()) {
    Require(result.errorText.find("gives no caller name") != std::string::npos);
    return 0;
  }
  Require(result.recognised);

  for (const std::string& line : visit.dropFileLines)
    Require(line.find_first_of("\r\n\x1a") == std::string::npos);
  Require(visit.localScreenOn == 0 || visit.localScreenOn == 1 || visit.localScreenOn == -1);
  Require(NumericPrefix(visit.pageLength) >= 1);
  // What reaches the score file and the error log is bounded and shows no control.
  Require(!visit.callerName.empty() && visit.callerName.size() <= kMaxCallerName);
  Require(visit.comPortName.size() <= 7);
  for (const std::string* text : {&visit.callerName, &visit.comPortName})
    for (const char c : *text) Require(static_cast<unsigned char>(c) >= ' ' && c != '\x7f');

  const bool callinfo = path == "CALLINFO.BBS";  // takes mode, port and graphics as written
  if (!callinfo) {
    Require(visit.callMode == "LOCAL" || visit.callMode == "REMOTE");
    Require(visit.graphics == "COLOR" || visit.graphics == "MONO");
    Require(visit.callMode != "LOCAL" || visit.connectSpeed == "Local");
  }
  using Kind = host::LineChoice::Kind;
  if (path.ends_with("DOOR32.SYS"))
    Require(result.channel.kind == Kind::Stdio || (result.channel.kind == Kind::Socket && result.channel.handle >= 3));
  else
    Require(result.channel.kind == Kind::None);
  return 0;
}
