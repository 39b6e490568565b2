/*
 * Checks save_png both ways: a 3 by 2 picture is written and read back by libpng with that width
 * and height, while an empty picture and a path in a folder that does not exist are refused, the
 * second with an error naming the path.
 */
#include "testing/screenshot.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include "testing/temporary_folder.hpp"

namespace quillmere_testing {
namespace {

TEST(Screenshot, IsSavedAsAPngOfItsSizeOrRefusedWithAReason) {
  TemporaryFolder folder;
  // Three by two pixels of four bytes each, every byte 0x80.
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
