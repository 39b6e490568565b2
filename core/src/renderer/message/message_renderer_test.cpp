/*
 * Tests the message page through a fake window and surface that record every resize and present.
 * Page builds the renderer through create_message_renderer, and band measures brightness over rows
 * of the packed pixels. The tests cover the drawn layout, text escaping, shrinking to 90 % of the
 * width, when layout runs again, and the failure paths that warn or leave no pixels.
 */
#include "core/src/renderer/message/message_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/renderer/message/message_layout.hpp"

namespace quillmere_core::renderer::message {
namespace {

using log::test_support::log_line;
using quillmere_platform::window::SoftwareSurface;
using ::testing::ElementsAre;

// A framebuffer that keeps what it was given and can refuse.
struct FakeSurface final : SoftwareSurface {
  // The record is shared by the window and its surface, so the test can still read it after the
  // renderer owns the surface.
  struct Record {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizes;
    std::vector<std::uint32_t> presented;
    bool refuse_present = false;
  };
  explicit FakeSurface(std::shared_ptr<Record> record) : record(std::move(record)) {}
  std::expected<void, std::string> resize(std::uint32_t w, std::uint32_t h) override {
    // Either side at or above 0x80000000 is refused, which drives the resize failure path.
    if (w >= 0x80000000u || h >= 0x80000000u) return std::unexpected(std::string("too large"));
    record->resizes.emplace_back(w, h);
    // A marker value fills the buffer, so any pixel not copied would show.
    pixels.assign(std::size_t{w} * h, 0xdeadbeef);
    return {};
  }
  std::span<std::uint32_t> buffer() override { return pixels; }
  std::expected<void, std::string> present() override {
    if (record->refuse_present) return std::unexpected(std::string("the window is gone"));
    // Present takes a copy of the buffer, so later writes do not change what was shown.
    record->presented = pixels;
    return {};
  }
  std::shared_ptr<Record> record;
  std::vector<std::uint32_t> pixels;
};

struct FakeWindow final : quillmere_platform::window::Window {
  quillmere_platform::window::InnerSize size;
  std::shared_ptr<FakeSurface::Record> record = std::make_shared<FakeSurface::Record>();
  bool has_framebuffer = true;
  quillmere_platform::window::InnerSize inner_size() const override { return size; }
  quillmere_platform::gpu::XlibWindowHandle native_handle() const override { return {}; }
  std::expected<std::unique_ptr<SoftwareSurface>, std::string> create_software_surface() override {
    // Without a framebuffer this falls back to the base Window's answer, whose error text the last
    // test expects.
    if (!has_framebuffer) return Window::create_software_surface();
    return std::make_unique<FakeSurface>(record);
  }
};

const std::vector<std::string> lines{"No graphics card is available through Vulkan, Metal or Direct3D 12.",
                                     "This is usual in a virtual machine."};

struct Page {
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::unique_ptr<MessageRenderer> renderer;
  Page(std::uint32_t w, std::uint32_t h, std::string title = "The screensaver cannot run on this computer") {
    window->size = {w, h};
    auto made = create_message_renderer(window, std::move(title), lines);
    EXPECT_TRUE(made.has_value());
    if (made) renderer = std::move(*made);
  }
  // Pixels are read row by row from the top: index y × width + x.
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
    return renderer->pixels()[std::size_t{y} * renderer->width() + x];
  }
  // The brightest channel value and the leftmost and rightmost lit columns in the rows [top, bottom).
  struct Band {
    std::uint32_t brightest = 0;
    int left = -1;
    int right = -1;
  };
  // A pixel's value is its brightest channel, and only values above 0x40 count as lit for the
  // columns, which leaves out faint edge shading.
  Band band(std::uint32_t top, std::uint32_t bottom) const {
    Band band;
    for (std::uint32_t y = top; y < bottom; ++y) {
      for (std::uint32_t x = 0; x < renderer->width(); ++x) {
        std::uint32_t p = at(x, y);
        std::uint32_t value = std::max({p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff});
        band.brightest = std::max(band.brightest, value);
        if (value > 0x40) {
          if (band.left < 0 || static_cast<int>(x) < band.left) band.left = static_cast<int>(x);
          band.right = std::max(band.right, static_cast<int>(x));
        }
      }
    }
    return band;
  }
};

TEST(MessagePage, DrawsTheLogoAboveTheTitleAndLinesOnBlack) {
  log::LogCapture capture;
  Page page(1280, 800);
  ASSERT_EQ(page.renderer->pixels().size(), 1280u * 800u);
  // At 1280 × 800 the logo side is 160, its left edge is 560 and its top is 240.
  auto layout = layout_message_page(1280, 800, lines.size());
  // Black outside the logo and the texts.
  EXPECT_EQ(page.at(5, 5), 0u);
  EXPECT_EQ(page.at(1274, 794), 0u);
  EXPECT_EQ(page.at(640, 795), 0u);
  // Something of the logo inside its square, nothing of it above.
  auto logo = page.band(static_cast<std::uint32_t>(layout.logo_top), 400);
  EXPECT_GT(logo.brightest, 0x40u);
  EXPECT_GE(logo.left, static_cast<int>(layout.logo_left) - 1);
  EXPECT_LE(logo.right, static_cast<int>(layout.logo_left + layout.logo_side) + 1);
  EXPECT_EQ(page.band(0, static_cast<std::uint32_t>(layout.logo_top) - 1).brightest, 0u);
  // The title in its light grey above its baseline, each line in its darker grey.
  auto title =
      page.band(static_cast<std::uint32_t>(layout.title_y - layout.em), static_cast<std::uint32_t>(layout.title_y));
  EXPECT_EQ(title.brightest, 0xe0u);
  EXPECT_LT(title.left, 640);
  EXPECT_GT(title.right, 640);
  // The first line's glyphs are looked for within 0.6 e above its baseline, where the brightest
  // channel must be its fill 0xa0.
  auto first = page.band(static_cast<std::uint32_t>(layout.line_ys[0] - 0.6f * layout.em),
                         static_cast<std::uint32_t>(layout.line_ys[0]));
  EXPECT_EQ(first.brightest, 0xa0u);
  // Any warning would mean the logo or the texts failed to draw.
  for (const auto& line : capture.lines()) EXPECT_NE(line.level, log::Level::Warn) << line.message;
}

TEST(MessagePage, ShowsMarkupAndAmpersandsAsTyped) {
  // If markup, ampersands or an existing entity reached the SVG unescaped, the title would be
  // wrong or missing and its 0xe0 would not appear.
  for (const char* title : {"Clock <b>bold</b>", "Tom & Jerry", "a < b > c &amp;"}) {
    log::LogCapture capture;
    Page page(640, 400, title);
    auto layout = layout_message_page(640, 400, lines.size());
    auto band =
        page.band(static_cast<std::uint32_t>(layout.title_y - layout.em), static_cast<std::uint32_t>(layout.title_y));
    EXPECT_EQ(band.brightest, 0xe0u) << title;
    for (const auto& line : capture.lines()) EXPECT_NE(line.level, log::Level::Warn) << title << ": " << line.message;
  }
}

TEST(MessagePage, ShrinksTextWiderThanNinetyPercentOfThePage) {
  // Sixty W's at font size 12 are wider than 288 pixels, so the title must be scaled down.
  Page page(320, 200, std::string(60, 'W'));
  auto layout = layout_message_page(320, 200, lines.size());
  auto title = page.band(static_cast<std::uint32_t>(layout.title_y - 1.2f * layout.em),
                         static_cast<std::uint32_t>(layout.title_y + 2));
  // 90 % of 320 is 288: from 16 to 304, within the glyphs' side bearings.
  EXPECT_NEAR(title.left, 16, 4);
  EXPECT_NEAR(title.right, 303, 4);
}

TEST(MessagePage, LaysOutAgainOnlyForANewNonZeroSize) {
  Page page(320, 200);
  using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // Creating the page resized the surface once, to the window's size.
  EXPECT_EQ(page.window->record->resizes, (Sizes{{320, 200}}));
  auto before = std::vector<std::uint32_t>(page.renderer->pixels().begin(), page.renderer->pixels().end());
  // The same size and sizes with a zero side must neither resize the surface nor change the
  // pixels.
  page.renderer->resize(320, 200);
  page.renderer->resize(0, 200);
  page.renderer->resize(320, 0);
  EXPECT_EQ(page.window->record->resizes, (Sizes{{320, 200}}));
  EXPECT_TRUE(std::ranges::equal(before, page.renderer->pixels()));
  // A new non-zero size resizes the surface and makes pixels for it.
  page.renderer->resize(200, 100);
  EXPECT_EQ(page.window->record->resizes, (Sizes{{320, 200}, {200, 100}}));
  EXPECT_EQ(page.renderer->pixels().size(), 200u * 100u);
}

TEST(MessagePage, ASizeTheSurfaceRefusesKeepsThePage) {
  Page page(320, 200);
  log::LogCapture capture;
  // The fake surface refuses this width, so the width and the 320 × 200 pixels stay and one
  // warning is logged.
  page.renderer->resize(0x80000000u, 10);
  EXPECT_EQ(page.renderer->width(), 320u);
  EXPECT_EQ(page.renderer->pixels().size(), 320u * 200u);
  EXPECT_THAT(capture.lines(), ElementsAre(log_line(log::Level::Warn, "quillmere_core::renderer::message",
                                                    "Could not resize the message surface: too large")));
}

TEST(MessagePage, APageTooLargeToDrawHasNoPixelsAndShowsNothing) {
  Page page(320, 200);
  // The surface accepts 20000 × 10, but the page for it cannot be made, so the pixels are cleared
  // and the next render presents nothing.
  page.renderer->resize(20000, 10);
  EXPECT_TRUE(page.renderer->pixels().empty());
  page.renderer->render({});
  EXPECT_TRUE(page.window->record->presented.empty());
}

TEST(MessagePage, ShowsItsPixelsOnEveryFrameAndWarnsWhenItCannot) {
  Page page(320, 200);
  // The page never asks for a wakeup, and the brightness call has no effect on what is presented.
  EXPECT_EQ(page.renderer->next_wakeup(), std::nullopt);
  page.renderer->set_brightness(0.1f);
  page.renderer->render({});
  EXPECT_TRUE(std::ranges::equal(page.window->record->presented, page.renderer->pixels()));

  // When present is refused, render only logs a warning with the surface's error text.
  page.window->record->refuse_present = true;
  log::LogCapture capture;
  page.renderer->render({});
  EXPECT_THAT(capture.lines(), ElementsAre(log_line(log::Level::Warn, "quillmere_core::renderer::message",
                                                    "Could not show the message: the window is gone")));
}

TEST(CreateMessageRenderer, FailsWithoutADrawingSurface) {
  auto window = std::make_shared<FakeWindow>();
  window->size = {320, 200};
  // With no framebuffer, creation must fail with the base window's error text in the message.
  window->has_framebuffer = false;
  auto made = create_message_renderer(window, "title", lines);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), timing::RendererError::failed(
                              "Failed to create the drawing surface: this window has no software framebuffer"));
}

}  // namespace
}  // namespace quillmere_core::renderer::message
