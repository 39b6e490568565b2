#include "platform/window/x_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace quillmere_platform::window {
namespace {

TEST(DisplayClosedText, SaysWhatXlibSaysOfALostConnection) {
  // A server that went away: the connection's end closed under the program.
  for (const int error : {EPIPE, ECONNRESET, EAGAIN, 0}) {
    EXPECT_EQ(display_closed_text(":7", error, 120, 118, 3),
              "X connection to :7 broken (explicit kill or server shutdown)")
        << error;
  }
  // Any other failure, with the system's text and the connection's counts.
  EXPECT_EQ(display_closed_text(":7", EIO, 120, 118, 3),
            "fatal IO error 5 (Input/output error) on X server \":7\" after 120 requests (118 known processed) with 3 "
            "events remaining");
}

}  // namespace
}  // namespace quillmere_platform::window
