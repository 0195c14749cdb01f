// host/line/channel_memory.cpp: MemoryLine, reads and writes that stay in memory.
#include "host/line/channel_memory.h"

#include <algorithm>
#include <cstring>

#include "host/clock.h"

namespace host {

// At most room bytes, and at most read_chunk_ when that is set; an empty queue reads Lost once
// closed_, else Nothing, so queued bytes still arrive before the close.
Channel::Io MemoryLine::ReadRaw(std::uint8_t* into, std::size_t room, std::size_t& got) {
  got = std::min(room, incoming_.size() - incoming_head_);
  if (read_chunk_ > 0) got = std::min(got, read_chunk_);
  if (got == 0) return closed_ ? Io::Lost : Io::Nothing;
  std::memcpy(into, incoming_.data() + incoming_head_, got);
  incoming_head_ += got;
  return Io::Some;
}

// Takes all or nothing; the write numbered close_after_ is still taken, and closes the line for
// what follows.
Channel::Io MemoryLine::WriteRaw(const std::uint8_t* from, std::size_t size, std::size_t& put) {
  put = 0;
  if (closed_) return Io::Lost;
  if (stalled_) return Io::Nothing;
  sent_.append(reinterpret_cast<const char*>(from), size);
  write_log_.push_back({NowMs(), std::string(reinterpret_cast<const char*>(from), size)});
  if (++writes_ == close_after_) closed_ = true;
  put = size;
  return Io::Some;
}

}  // namespace host
