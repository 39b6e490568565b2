#pragma once

// For the element renderers' tests: a validated GPU with the clock's pipelines, a
// face drawing parsed into a render tree with its glyph caches, the prepare
// context of a window, and a clock pass recorded the way the frame records it
// (the canvas quad and index buffer bound, then the element's pipeline and draw),
// read back as a pixel map. Test thread only.

#include <memory>
#include <string>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/element/glyph_caches.hpp"
#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg::element::testing {

struct TestFace {
  std::string svg;
  quillmere_core::svg::RenderTree tree;
  GlyphCaches caches;
};

// Fails the test (and gives none) when the drawing does not parse.
std::unique_ptr<TestFace> load_face(std::string svg);

// A compiled formula without options; fails the test when it does not compile.
metadata::ValueExpression formula(std::string_view text);

timing::ClockTime clock_time(unsigned hour, unsigned minute, unsigned second, unsigned millisecond, int year = 2026,
                             unsigned month = 12, unsigned day = 16);

using Rgba = std::array<int, 4>;
Rgba pixel(const quillmere_core::svg::PixelMap& map, std::uint32_t x, std::uint32_t y);

class ElementGpuTest : public quillmere_platform::gpu::test_support::GpuTest {
 protected:
  void SetUp() override;

  // The window's size is also the target's, and the canvas is the drawing fitted into it.
  PrepareContext context(TestFace& face, PixelSize window) const;
  PrepareContext context(TestFace& face, PixelSize window, PixelSize target, PixelSize canvas) const;

  // update at the time, then one clock pass with only this element over a
  // transparent window; the canvas quad is written for `canvas`.
  quillmere_core::svg::PixelMap draw(ElementRenderer& renderer, const timing::ClockTime& time, PixelSize window,
                                     PixelSize canvas);

  std::shared_ptr<const PipelineSet> pipelines;
};

}  // namespace quillmere_core::renderer::svg::element::testing
