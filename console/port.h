// console/port.h: the caller's side of the console: the serial driver's
// operations as the console needs them. The door plugs in the real driver;
// tests plug in a port that captures what is sent.
#pragma once
#include <string>
#include <string_view>

class CallerPort {
 public:
  virtual ~CallerPort() = default;
  virtual void Write(std::string_view bytes) = 0;  // SerialWrite
  // The visit's last bytes, which put the caller's terminal back as the BBS
  // gave it: sent also on a hang-up's way out, while the line is still there.
  virtual void WriteLast(std::string_view bytes) { Write(bytes); }
  virtual bool InputEmpty() = 0;                   // SerialInputEmpty
  virtual std::string Read(int count) = 0;         // SerialRead
  virtual bool CarrierDetect() = 0;
  virtual void Close() = 0;                        // SerialClose
  virtual int error() const = 0;                   // SerialError of the last operation
  // What was sent earlier has not left within the time one byte may take
  // (the caller stopped reading), found while the game does not send.
  virtual bool SendTimedOut() { return false; }
  // Whether any byte has reached the caller's line yet.
  virtual bool ReachedCaller() const { return true; }
  // Whether a modem's carrier tells a hang-up on this line (a serial port).
  virtual bool HasModem() const { return false; }
};

// A caller on a test bench: bytes typed in advance, everything sent kept.
class CapturePort final : public CallerPort {
 public:
  std::string sent;
  std::string incoming;
  bool carrier = true;
  bool closed = false;
  bool modem = false;
  int failWrites = 0;  // error code to leave on writes; 0 for none

  void Write(std::string_view bytes) override { sent.append(bytes); }
  bool InputEmpty() override { return incoming.empty(); }
  std::string Read(int count) override {
    std::string out = incoming.substr(0, static_cast<std::size_t>(count < 0 ? 0 : count));
    incoming.erase(0, out.size());
    return out;
  }
  bool CarrierDetect() override { return carrier; }
  void Close() override { closed = true; }
  int error() const override { return failWrites; }
  bool HasModem() const override { return modem; }
};
