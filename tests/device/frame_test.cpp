/*
 * frame::Build is checked against fixed frames: each body, even an empty one, goes between ESC P
 * and ESC backslash, with two characters after it.
 */
#include <gtest/gtest.h>

#include "device/Frame.h"

TEST(Frame, BuildsKnownFrames) {
  struct Case { std::string body; std::string frame; };
  const Case cases[] = {
      {"0N", std::string("\x1bP0N81\x1b\\")},
      {"&d", std::string("\x1bP&dBD\x1b\\")},
      {"", std::string("\x1bP" "FF\x1b\\")},
  };
  for (const auto& c : cases) EXPECT_EQ(frame::Build(c.body), c.frame) << c.body;
}
