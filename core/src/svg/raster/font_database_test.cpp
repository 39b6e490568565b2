#include "core/src/svg/raster/font_database.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/svg/raster/render_tree.hpp"

namespace quillmere_core::svg {
namespace {

// One process, one story: fonts stay unloaded until a text asks for them, then
// load exactly once however many threads ask at the same moment. (The process
// that loads them is the one the SVG library runs in: this one, here.)
TEST(FontDatabase, LoadsOnceAndOnlyForText) {
  set_face_library_site(LibrarySite::ThisProcess);
  log::LogCapture capture;

  auto plain = parse_svg_tree(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                              R"(<g id="textile"><rect width="5" height="5"/></g></svg>)");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->has_fonts());
  EXPECT_FALSE(font_database_loaded());

  // A plain byte search: a comment is enough.
  const std::string commented = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                "<!-- <text> once lived here --></svg>";
  std::vector<std::thread> threads;
  std::vector<int> attached(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto tree = parse_svg_tree(commented);
      attached[t] = tree && tree->has_fonts();
    });
  }
  for (auto& thread : threads) thread.join();
  for (int a : attached) EXPECT_TRUE(a);
  EXPECT_TRUE(font_database_loaded());

  auto spans = parse_svg_tree(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                              R"(<text><tspan>1</tspan></text></svg>)");
  ASSERT_TRUE(spans);
  EXPECT_TRUE(spans->has_fonts());
  EXPECT_GT(init_font_database()->face_count(), 0u);

  std::vector<log::CapturedLine> loaded;
  for (const auto& line : capture.lines()) {
    if (line.message.starts_with("Loaded system fonts")) loaded.push_back(line);
  }
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].level, log::Level::Debug);
  EXPECT_EQ(loaded[0].target, "quillmere_core::svg::raster");
  EXPECT_EQ(loaded[0].message, fmt::format("Loaded system fonts: {} faces", init_font_database()->face_count()));
}

}  // namespace
}  // namespace quillmere_core::svg
