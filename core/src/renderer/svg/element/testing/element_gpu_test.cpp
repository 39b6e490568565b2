/*
 * Test helpers for the element renderers: they parse a face drawing, compile formulas, build clock
 * times, read pixels and record one clock pass offscreen. A test loads a face, builds a
 * PrepareContext from the fixture's pipelines and a window, and prepares its renderer. It then
 * calls draw, which updates the renderer at a time, records the pass into a fresh texture and
 * reads that texture back as a pixel map.
 */
#include "core/src/renderer/svg/element/testing/element_gpu_test.hpp"

#include "core/src/renderer/svg/pipelines/quad.hpp"
#include "core/src/renderer/svg/pipelines/readback.hpp"
#include "core/src/svg/raster/fitting.hpp"

namespace quillmere_core::renderer::svg::element::testing {

namespace gpu = quillmere_platform::gpu;
using quillmere_core::svg::PixelMap;

std::unique_ptr<TestFace> load_face(std::string svg) {
  auto tree = quillmere_core::svg::parse_svg_tree(svg);
  // A parse failure fails the test with the parser's text and returns nullptr, on which callers
  // stop with ASSERT_NE.
  EXPECT_TRUE(tree.has_value()) << (tree ? "" : tree.error());
  if (!tree) return nullptr;
  return std::unique_ptr<TestFace>(new TestFace{std::move(svg), std::move(*tree), {}});
}

metadata::ValueExpression formula(std::string_view text) {
  auto compiled = metadata::compile_formula(text, {});
  EXPECT_TRUE(compiled.has_value()) << (compiled ? "" : compiled.error());
  // After a failed compile the test has already failed; returning a default expression lets the
  // caller keep running.
  return compiled ? *compiled : metadata::ValueExpression{};
}

timing::ClockTime clock_time(unsigned hour, unsigned minute, unsigned second, unsigned millisecond, int year,
                             unsigned month, unsigned day) {
  return *timing::ClockTime::from_fields(year, month, day, hour, minute, second, millisecond);
}

Rgba pixel(const PixelMap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  // The four bytes at (x, y) in R, G, B, A order, widened to ints so that failures print numbers.
  return {p[0], p[1], p[2], p[3]};
}

void ElementGpuTest::SetUp() {
  GpuTest::SetUp();
  // The pipelines are built for Rgba8Unorm, the same format draw gives the offscreen window.
  pipelines = std::make_shared<const PipelineSet>(create_pipeline_set(gpu.device, gpu::TextureFormat::Rgba8Unorm));
}

PrepareContext ElementGpuTest::context(TestFace& face, PixelSize window) const {
  const quillmere_core::svg::DrawingSize size = face.tree.size();
  const quillmere_core::svg::FittedSize fitted =
      quillmere_core::svg::fit_size(size.width, size.height, window.width, window.height);
  return context(face, window, window, {fitted.width, fitted.height});
}

PrepareContext ElementGpuTest::context(TestFace& face, PixelSize window, PixelSize target, PixelSize canvas) const {
  return PrepareContext{gpu.device, gpu.queue, pipelines, face.svg, face.tree, face.caches, window, target, canvas};
}

PixelMap ElementGpuTest::draw(ElementRenderer& renderer, const timing::ClockTime& time, PixelSize window,
                              PixelSize canvas) {
  // update runs first, so the transform or frame index is written before the pass records the
  // draw.
  renderer.update(gpu.queue, time);
  write_quad(gpu.queue, *pipelines, canvas.width, canvas.height, window.width, window.height);

  gpu::TextureDescriptor d;
  d.label = "Offscreen Window";
  d.size = {window.width, window.height, 1};
  d.format = gpu::TextureFormat::Rgba8Unorm;
  // CopySrc lets read_pixel_map copy the rendered texture out.
  d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
  gpu::Texture target = gpu.device.create_texture(d);
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("Test Encoder");
  gpu::RenderPassColorAttachment attachment;
  attachment.view = target.create_view();
  // Clearing makes every draw start from an empty window.
  attachment.load_op = gpu::LoadOp::Clear;
  {
    gpu::RenderPass pass = encoder.begin_render_pass({"Clock Render Pass", {attachment}});
    pass.set_index_buffer(pipelines->index_buffer, gpu::IndexFormat::Uint16);
    pass.set_vertex_buffer(0, pipelines->vertex_buffer);
    // The pipeline and buffers are bound before renderer.draw, which sets its own bind groups and
    // issues the draw.
    pass.set_pipeline(pipeline_by_index(*pipelines, renderer.pipeline()));
    renderer.draw(pass, time);
    // The pass has to end, and its scope has to close, before the encoder is finished.
    pass.end();
  }
  gpu.queue.submit(encoder.finish());
  auto map = read_pixel_map(gpu.device, gpu.queue, target);
  EXPECT_TRUE(map.has_value()) << (map ? "" : map.error());
  // On a failed readback the test has already failed; a new map of the window's size still lets
  // the function return.
  return map ? std::move(*map) : *PixelMap::create(window.width, window.height);
}

}  // namespace quillmere_core::renderer::svg::element::testing
