#include "testing/x_session.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <optional>

#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/xdotool.hpp"
#include "testing/xvfb.hpp"

namespace quillmere_testing {
namespace {

class OnTheTestServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = Xvfb::start(320, 240);
    ASSERT_TRUE(server.has_value()) << server.error();
    xvfb_.emplace(std::move(*server));
    x_.emplace(xvfb_->display());
  }
  std::optional<Xvfb> xvfb_;
  std::optional<XSession> x_;
  TemporaryFolder folder_;
};

TEST_F(OnTheTestServer, TheScreenshotShowsAWindowWhereItIsMapped) {
  const Screenshot empty = x_->screenshot();
  ASSERT_EQ(empty.width, 320u);
  ASSERT_EQ(empty.height, 240u);
  EXPECT_EQ(empty.rgb(10, 10), (std::array<int, 3>{0, 0, 0}));
  const std::uint64_t window = x_->create_window(100, 50);  // #202020, at the top left
  const auto found = x_->wait_for_window("Preview host", std::chrono::seconds(60));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, window);
  EXPECT_TRUE(screen_shows(*x_, 99, 49, {0x20, 0x20, 0x20}, "window"));
  const Screenshot shot = x_->screenshot();
  EXPECT_EQ(shot.rgb(100, 50), (std::array<int, 3>{0, 0, 0})) << keep_screenshot(shot, "beside");
  x_->destroy_window(window);
  EXPECT_FALSE(x_->find_window("Preview host").has_value());
}

TEST_F(OnTheTestServer, XdotoolGivesInputOrItsError) {
  EXPECT_TRUE(xdotool(xvfb_->display(), {"mousemove", "10", "20"}, folder_ / "move"));
  const auto refused = xdotool(xvfb_->display(), {"no-such-command"}, folder_ / "refused");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("xdotool ended with code"), std::string::npos) << refused.error();
}

TEST(Screenshot, IsSavedAsAPngOfItsSizeOrRefusedWithAReason) {
  TemporaryFolder folder;
  Screenshot shot{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0x80)};
  ASSERT_TRUE(save_png(shot, folder / "shot.png"));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, (folder / "shot.png").c_str()), 0) << image.message;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  png_image_free(&image);

  EXPECT_FALSE(save_png(Screenshot{}, folder / "empty.png"));
  const auto unwritable = save_png(shot, folder / "missing" / "shot.png");
  ASSERT_FALSE(unwritable);
  EXPECT_NE(unwritable.error().find("missing/shot.png"), std::string::npos) << unwritable.error();
}

}  // namespace
}  // namespace quillmere_testing
