/*
 * Tests choose_surface_configuration and clear_color_for. The offering helper fills in two present
 * modes and two alpha modes in a fixed order, so the tests can tell that the first of each is
 * taken. The format cases cover an sRGB format first, no sRGB format, only sRGB formats, and a
 * float format. An empty capabilities value is filled one list at a time to reach each refusal
 * message in turn.
 */
#include "core/src/renderer/svg/surface_choice.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using gpu::TextureFormat;

// Mailbox and Inherit come first, so "first offered" can be told apart from any later entry.
gpu::SurfaceCapabilities offering(std::vector<TextureFormat> formats) {
  return {std::move(formats),
          {gpu::PresentMode::Mailbox, gpu::PresentMode::Fifo},
          {gpu::CompositeAlphaMode::Inherit, gpu::CompositeAlphaMode::Opaque},
          gpu::TextureUsage::RenderAttachment};
}

TEST(SurfaceConfiguration, TakesTheFirstFormatThatIsNotSrgb) {
  struct Case {
    std::vector<TextureFormat> offered;
    TextureFormat chosen;
  };
  const Case cases[] = {
      {{TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm}, TextureFormat::Bgra8Unorm},
      {{TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm}, TextureFormat::Rgba8Unorm},
      {{TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8UnormSrgb}, TextureFormat::Rgba8UnormSrgb},  // all sRGB
      {{TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba16Float}, TextureFormat::Rgba16Float},
  };
  for (const Case& c : cases) {
    auto configuration = choose_surface_configuration(offering(c.offered), {640, 480});
    ASSERT_TRUE(configuration.has_value());
    // The streamed format name shows which case failed.
    EXPECT_EQ(configuration->format, c.chosen) << gpu::format_name(c.chosen);
  }
}

TEST(SurfaceConfiguration, TakesTheFirstModesAndTheWindowSize) {
  auto configuration = choose_surface_configuration(offering({TextureFormat::Bgra8Unorm}), {640, 480});
  ASSERT_TRUE(configuration.has_value());
  EXPECT_EQ(configuration->usage, gpu::TextureUsage::RenderAttachment);
  EXPECT_EQ(configuration->present_mode, gpu::PresentMode::Mailbox);
  EXPECT_EQ(configuration->alpha_mode, gpu::CompositeAlphaMode::Inherit);
  EXPECT_EQ(configuration->width, 640u);
  EXPECT_EQ(configuration->height, 480u);
  EXPECT_EQ(configuration->desired_maximum_frame_latency, 2u);
  EXPECT_TRUE(configuration->view_formats.empty());

  // A surface is never configured with a side of 0.
  auto minimised = choose_surface_configuration(offering({TextureFormat::Bgra8Unorm}), {0, 0});
  ASSERT_TRUE(minimised.has_value());
  EXPECT_EQ(minimised->width, 1u);
  EXPECT_EQ(minimised->height, 1u);
}

TEST(SurfaceConfiguration, ASurfaceThatOffersNothingIsRefused) {
  // Starts with every list empty; each following step fills one more list, so the next check in
  // the order is the one that fails.
  gpu::SurfaceCapabilities none;
  EXPECT_EQ(choose_surface_configuration(none, {1, 1}).error(), "the surface offers no texture format");
  none.formats = {TextureFormat::Bgra8Unorm};
  EXPECT_EQ(choose_surface_configuration(none, {1, 1}).error(), "the surface offers no present mode");
  none.present_modes = {gpu::PresentMode::Fifo};
  EXPECT_EQ(choose_surface_configuration(none, {1, 1}).error(), "the surface offers no alpha mode");
}

TEST(ClearColor, IsTheBackgroundOverAnOpaqueAlpha) {
  // 0x33, 0x66 and 0x99 are 51, 102 and 153, which give 0.2, 0.4 and 0.6 after dividing by 255.
  gpu::Color colour = clear_color_for(settings::Rgb{0x33, 0x66, 0x99});
  EXPECT_DOUBLE_EQ(colour.r, 0.2);
  EXPECT_DOUBLE_EQ(colour.g, 0.4);
  EXPECT_DOUBLE_EQ(colour.b, 0.6);
  EXPECT_DOUBLE_EQ(colour.a, 1.0);
  gpu::Color black = clear_color_for(std::nullopt);
  // Compared as arrays so all four channels are checked exactly at once.
  EXPECT_EQ((std::array{black.r, black.g, black.b, black.a}), (std::array{0.0, 0.0, 0.0, 1.0}));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
