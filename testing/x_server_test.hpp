#pragma once
// For GoogleTest tests on the test's own X server: a fixture that starts one at
// the screen size the test names before each test (a server that does not start
// fails the test) and stops it after everything of the derived fixture has
// gone, with an X session on it opened on first use. One test thread.
//
//   class ClockWindow : public quillmere_testing::XServerTest {
//    protected:
//     ClockWindow() : XServerTest(1024, 768) {}
//   };
//
// A fixture with a SetUp of its own calls XServerTest::SetUp() first and stops
// when that has failed (HasFatalFailure()).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "testing/x_session.hpp"
#include "testing/xvfb.hpp"

namespace quillmere_testing {

class XServerTest : public ::testing::Test {
 protected:
  XServerTest(int width, int height) : width_(width), height_(height) {}

  void SetUp() override {
    auto server = Xvfb::start(width_, height_);
    ASSERT_TRUE(server.has_value()) << server.error();
    xvfb_.emplace(std::move(*server));
  }

  // ":N"
  const std::string& display() const { return xvfb_->display(); }
  XSession& x() {
    if (!x_) x_.emplace(display());
    return *x_;
  }

 private:
  int width_;
  int height_;
  std::optional<Xvfb> xvfb_;
  std::optional<XSession> x_;  // before the server goes
};

}  // namespace quillmere_testing
