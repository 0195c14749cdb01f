// host/line/channel_memory.h: a line that lives in memory, for tests and benches:
// bytes are put in as if the caller typed them, the modem lines are set by
// hand, and what reached the line is kept with the number of writes. It is
// a raw line unless told to be another kind.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/line/channel.h"

namespace host {

class MemoryLine final : public Channel {
 public:
  explicit MemoryLine(LineKind kind = {}) : Channel(kind) {}
  ~MemoryLine() override { FinishOutput(); }

  void Inject(std::string_view bytes) { incoming_.append(bytes); }
  void SetCarrier(bool on) { lines_.carrier = on; }
  void SetClearToSend(bool on) { lines_.clearToSend = on; }
  // A caller that stops reading: writes take nothing until un-stalled.
  void SetStalled(bool on) { stalled_ = on; }
  // Ends the line as a closed descriptor would (end of file).
  void Close() { closed_ = true; }
  // Each read takes at most bytes of what was put in (a reply cut between reads).
  void SetReadChunk(std::size_t bytes) { read_chunk_ = bytes; }
  // A caller who hangs up right after the count-th write reached the line.
  void CloseAfterWrites(int count) { close_after_ = count; }

  const std::string& sent() const { return sent_; }  // reached the line
  std::string TakeSent() { return std::exchange(sent_, {}); }
  int writes() const { return writes_; }  // write() calls that carried bytes
  // Each write as it reached the line, with the clock's time (NowMs scale).
  struct Write {
    std::int64_t atMs;
    std::string bytes;
  };
  const std::vector<Write>& writeLog() const { return write_log_; }
  void ClearWriteLog() { write_log_.clear(); }
  // Every change of RTS, oldest first (true: raised).
  const std::vector<bool>& rtsChanges() const { return rts_changes_; }
  std::size_t waitingToArrive() const { return incoming_.size() - incoming_head_; }

 protected:
  Io ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) override;
  Io WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) override;
  ModemLines ReadLines() override { return lines_; }
  void DriveLines(bool, bool rts) override { rts_changes_.push_back(rts); }

 private:
  std::string incoming_;
  std::size_t incoming_head_ = 0;
  std::string sent_;
  int writes_ = 0;
  int close_after_ = -1;
  std::size_t read_chunk_ = 0;  // 0: all there is
  std::vector<Write> write_log_;
  bool stalled_ = false;
  bool closed_ = false;
  ModemLines lines_;
  std::vector<bool> rts_changes_;
};

}  // namespace host
