/*
 * Checks, on a validated test GPU, that the pipeline set and the crossfade and dim pipelines come
 * out valid with their labels for both a plain and an sRGB format. It also checks that a texture
 * binding mirrors its pixel map, and that a map wider than the device limit is reported as a
 * device error instead of ending the process. `GpuTest` supplies `gpu.device`, `gpu.queue` and
 * `messages()`.
 */
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"

#include <gtest/gtest.h>

#include "core/src/renderer/svg/pipelines/crossfade_pipeline.hpp"
#include "core/src/renderer/svg/pipelines/dim_pass.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using quillmere_platform::gpu::test_support::GpuTest;

using PipelineSetTest = GpuTest;

TEST_F(PipelineSetTest, EveryFieldIsMadeWithItsLabel) {
  // Both formats are used so that `is_srgb` is checked as both false and true.
  for (gpu::TextureFormat format : {gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Bgra8UnormSrgb}) {
    PipelineSet set = create_pipeline_set(gpu.device, format);
    struct Field {
      bool valid;
      std::string_view label;
      const char* expected;
    };
    // A table of validity and label for each field; a failed check prints the expected label,
    // which names the field.
    const Field fields[] = {
        {set.static_pipeline.valid(), set.static_pipeline.label(), "Static Pipeline"},
        {set.dynamic_pipeline.valid(), set.dynamic_pipeline.label(), "Dynamic Pipeline"},
        {set.fade_pipeline.valid(), set.fade_pipeline.label(), "Fade Pipeline"},
        {set.fade_digits_layout.valid(), set.fade_digits_layout.label(), "Fade Digits Layout"},
        {set.fade_uniform_layout.valid(), set.fade_uniform_layout.label(), "Fade Uniform Layout"},
        {set.fade_sampler.valid(), set.fade_sampler.label(), "Fade Sampler"},
        {set.vertex_buffer.valid(), set.vertex_buffer.label(), "Vertex Buffer"},
        {set.index_buffer.valid(), set.index_buffer.label(), "Index Buffer"},
        {set.transform_bind_group_layout.valid(), set.transform_bind_group_layout.label(),
         "transform_bind_group_layout"},
    };
    for (const Field& field : fields) {
      EXPECT_TRUE(field.valid) << field.expected;
      EXPECT_EQ(field.label, field.expected);
    }
    // 12 bytes is six 2-byte indices.
    EXPECT_EQ(set.vertex_buffer.size(), 80u);
    EXPECT_EQ(set.vertex_buffer.usage(), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst);
    EXPECT_EQ(set.index_buffer.size(), 12u);
    EXPECT_EQ(set.index_buffer.usage(), gpu::BufferUsage::Index);
    EXPECT_EQ(pipeline_by_index(set, 0).label(), "Static Pipeline");
    EXPECT_EQ(pipeline_by_index(set, 1).label(), "Dynamic Pipeline");
    // Numbers above 2 falling back to static are not checked here.
    EXPECT_EQ(pipeline_by_index(set, 2).label(), "Fade Pipeline");

    CrossfadePipeline crossfade = create_crossfade_pipeline(gpu.device, format);
    EXPECT_EQ(crossfade.pipeline.label(), "Crossfade Pipeline");
    EXPECT_EQ(crossfade.layout.label(), "Crossfade Layout");
    // Only the format is set, because `create_dim_pipeline` reads nothing else from the
    // configuration.
    gpu::SurfaceConfiguration configuration;
    configuration.format = format;
    DimPass dim = create_dim_pipeline(gpu.device, configuration);
    EXPECT_EQ(dim.dim_pipeline.label(), "Dim Pipeline");
    EXPECT_EQ(dim.is_srgb, format == gpu::TextureFormat::Bgra8UnormSrgb);
  }
}

TEST_F(PipelineSetTest, TextureBindingCarriesTheMapAndItsLabel) {
  // Unequal sizes of 3 and 5 make a swapped width and height show up.
  auto map = quillmere_core::svg::PixelMap::create(3, 5);
  ASSERT_TRUE(map.has_value());
  TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, *map, "Layer");
  EXPECT_EQ(binding.texture.label(), "Layer");
  EXPECT_EQ(binding.texture.width(), 3u);
  EXPECT_EQ(binding.texture.height(), 5u);
  EXPECT_EQ(binding.texture.format(), gpu::TextureFormat::Rgba8Unorm);
  EXPECT_EQ(binding.texture.usage(), gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst);
  EXPECT_EQ(binding.bind_group.label(), "texture_bind_group");
  EXPECT_TRUE(binding.view.valid());
  EXPECT_TRUE(binding.bind_group.valid());
}

TEST_F(PipelineSetTest, MapBeyondTheTextureLimitIsReportedNotFatal) {
  // Only the width exceeds the 8192 limit; a height of 1 is within it.
  auto map = quillmere_core::svg::PixelMap::create(9000, 1);  // a pixel map may be wider than a texture
  ASSERT_TRUE(map.has_value());
  TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, *map, "Layer");
  EXPECT_FALSE(binding.bind_group.valid());
  std::vector<std::string> seen = messages();
  ASSERT_FALSE(seen.empty());
  // The first message is matched in full, so changing its wording breaks this test.
  EXPECT_EQ(seen.front(), "device error: Texture 'Layer': size 9000x1 is beyond the limit of 8192");
  // The layer refuses what follows from the invalid texture itself; Vulkan never sees it.
  for (const std::string& line : seen) EXPECT_EQ(line.find("validation:"), std::string::npos) << line;
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
