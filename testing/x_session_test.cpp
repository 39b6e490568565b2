/*
 * Checks XSession on a 320 by 240 server: a fresh screen is black, and a created window is found
 * by title with its id, drawn in its colour up to its last pixel and gone after destruction. Also
 * checks that xdotool runs a valid command and reports an unknown one with its exit code.
 */
#include "testing/x_session.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/xdotool.hpp"

namespace quillmere_testing {
namespace {

class OnTheTestServer : public quillmere_testing::XServerTest {
 protected:
  OnTheTestServer() : XServerTest(320, 240) {}
  TemporaryFolder folder_;
};

TEST_F(OnTheTestServer, TheScreenshotShowsAWindowWhereItIsMapped) {
  const Screenshot empty = x().screenshot();
  ASSERT_EQ(empty.width, 320u);
  ASSERT_EQ(empty.height, 240u);
  EXPECT_EQ(empty.rgb(10, 10), (std::array<int, 3>{0, 0, 0}));
  const std::uint64_t window = x().create_window(100, 50);  // #202020, at the top left
  const auto found = x().wait_for_window("Preview host", std::chrono::seconds(60));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, window);
  // (99, 49) is the window's last pixel, since the window is 100 by 50 at the origin.
  EXPECT_TRUE(screen_shows(x(), 99, 49, {0x20, 0x20, 0x20}, "window"));
  const Screenshot shot = x().screenshot();
  // One pixel past the window on both axes, which should still be the black root.
  EXPECT_EQ(shot.rgb(100, 50), (std::array<int, 3>{0, 0, 0})) << keep_screenshot(shot, "beside");
  x().destroy_window(window);
  // destroy_window syncs, so the window is already gone when this search runs.
  EXPECT_FALSE(x().find_window("Preview host").has_value());
}

TEST_F(OnTheTestServer, XdotoolGivesInputOrItsError) {
  EXPECT_TRUE(xdotool(display(), {"mousemove", "10", "20"}, folder_ / "move"));
  const auto refused = xdotool(display(), {"no-such-command"}, folder_ / "refused");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("xdotool ended with code"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace quillmere_testing
