// The rlogin line's way in: the client's window-size messages taken out
// wherever the reads cut them, every other byte the caller's.
#include <gtest/gtest.h>

#include <string>

#include "host/line/rlogin.h"
#include "support/test_support.h"

namespace {

using host::RloginCodec;
using host::WindowSize;
using testing_support::RloginWindowSize;

// wire in three reads, cut at first and second.
std::string Decode(RloginCodec& codec, const std::string& wire, std::size_t first, std::size_t second) {
  std::string data;
  codec.Receive(wire.substr(0, first), data);
  codec.Receive(wire.substr(first, second - first), data);
  codec.Receive(wire.substr(second), data);
  return data;
}

TEST(Rlogin, AWindowSizeMessageCutAnywhereIsTakenOut) {
  // Sizes of 256 and more, and a byte 0xFF inside the numbers.
  const std::string wire = "a" + RloginWindowSize(300, 0x1FF, 640, 480) + "b" + RloginWindowSize(24, 80, 640, 480);
  for (std::size_t first = 0; first <= wire.size(); ++first) {
    for (std::size_t second = first; second <= wire.size(); ++second) {
      SCOPED_TRACE(testing::Message() << "cut at " << first << " and " << second);
      RloginCodec codec;
      EXPECT_EQ(Decode(codec, wire, first, second), "ab");
      EXPECT_EQ(codec.windowSize(), (WindowSize{24, 80}));  // the last one sent
    }
  }
  RloginCodec codec;
  std::string data;
  codec.Receive(wire.substr(0, 13), data);
  EXPECT_EQ(codec.windowSize(), (WindowSize{300, 0x1FF}));
}

TEST(Rlogin, BytesThatOnlyBeginLikeAMessageAreTheCallers) {
  const std::string message = RloginWindowSize(50, 132);
  const struct {
    std::string wire, data;
    bool sized;
  } cases[] = {
      {"\xFF" "x", "\xFF" "x", false},                   // a lone 0xFF, then a key
      {"\xFF\xFF" "x", "\xFF\xFF" "x", false},
      {"\xFF\xFFs" "x", "\xFF\xFFs" "x", false},
      {"\xFF\xFFsx", "\xFF\xFFsx", false},
      {"\xFF" + message, "\xFF", true},                  // 0xFF right before a message
      {"\xFF\xFF" + message, "\xFF\xFF", true},
      {"\xFF\xFFs" + message + "k", "\xFF\xFFsk", true},
      {"\xFF\xFE\xFF", "\xFF\xFE", false},               // the last 0xFF waits for what follows
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.wire.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.wire) << " cut at " << cut);
      RloginCodec codec;
      EXPECT_EQ(Decode(codec, c.wire, cut, cut), c.data);
      EXPECT_EQ(codec.windowSize().has_value(), c.sized);
    }
  }
}

}  // namespace
