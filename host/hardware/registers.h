// host/hardware/registers.h: the few registers of the PC that outlive a single call:
// the video segment chosen, the drive and directory error code, and the
// answers of the one-time hardware checks.
#pragma once
#include <cstdint>

namespace host {

struct Registers {
  std::uint16_t videoSegment = 0;  // 0 until chosen
  int libraryError = 0;
  int adapterClass = 0;            // 0 until detected
  bool desqview = false;
};

Registers& registers();

}  // namespace host
