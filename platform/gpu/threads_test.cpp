/*
 * Tests that worker threads can make and fill GPU objects while the main thread records and
 * submits draws, and that objects dropped right after submission live until the GPU has finished
 * with them. The fixture builds one layout, with a texture at binding 0 and a sampler at binding
 * 1, and a pipeline that uses it. solid_texture makes a one-colour texture and its bind group,
 * target makes a render texture that can be copied out, and draw issues a three-vertex draw per
 * bind group. Results are read back with read_texture_rgba8.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "embedded/gpu_test_sampled_shader_fragment.hpp"
#include "embedded/gpu_test_sampled_shader_vertex.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_platform::gpu {
namespace {

using test_support::GpuTest;

// Textures are 64 x 64 and drawn stretched over 64 pixels of the target.
constexpr std::uint32_t side = 64;

class GpuThreads : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    BindGroupLayoutEntry texture_entry;
    texture_entry.binding = 0;
    texture_entry.visibility = ShaderStage::Fragment;
    texture_entry.type = TextureBindingLayout{};
    BindGroupLayoutEntry sampler_entry;
    sampler_entry.binding = 1;
    sampler_entry.visibility = ShaderStage::Fragment;
    sampler_entry.type = SamplerBindingLayout{};
    layout = gpu.device.create_bind_group_layout({"Sampled Layout", {texture_entry, sampler_entry}});
    ShaderModuleDescriptor shader;
    shader.label = "Sampled Shader";
    shader.spirv = {quillmere_embedded::gpu_test_sampled_shader_vertex(),
                    quillmere_embedded::gpu_test_sampled_shader_fragment()};
    RenderPipelineDescriptor d;
    d.label = "Sampled Pipeline";
    d.layout = gpu.device.create_pipeline_layout({"Sampled Pipeline Layout", {layout}});
    d.vertex.module = gpu.device.create_shader_module(shader);
    FragmentState fragment;
    // A single module holds both the vertex and the fragment SPIR-V, so both stages use it.
    fragment.module = d.vertex.module;
    fragment.targets.push_back({TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All});
    d.fragment = fragment;
    pipeline = gpu.device.create_render_pipeline(d);
  }

  // A texture of one colour with its bind group, as a preparation worker makes them.
  BindGroup solid_texture(std::array<std::uint8_t, 4> colour, Texture* made = nullptr) {
    TextureDescriptor d;
    d.label = "Worker Texture";
    d.size = {side, side, 1};
    d.usage = TextureUsage::TextureBinding | TextureUsage::CopyDst;
    Texture texture = gpu.device.create_texture(d);
    std::vector<std::uint8_t> pixels(side * side * 4);
    // Every pixel repeats the four colour bytes: 64 x 64 x 4 gives 16384 bytes.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = colour[i % 4];
    ImageCopyTexture destination;
    destination.texture = texture;
    // Rows are 64 x 4 = 256 bytes long, and the image has 64 rows.
    gpu.queue.write_texture(destination, std::as_bytes(std::span(pixels)), {0, side * 4, side}, {side, side, 1});
    BindGroupEntry view{0, texture.create_view()};
    BindGroupEntry sampler{1, gpu.device.create_sampler()};
    if (made) *made = texture;
    return gpu.device.create_bind_group({"Worker Bind Group", layout, {view, sampler}});
  }

  Texture target(std::uint32_t size) {
    TextureDescriptor d;
    d.label = "Target";
    d.size = {size, size, 1};
    d.usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
    return gpu.device.create_texture(d);
  }

  // Groups are drawn in order, so later ones draw over earlier ones. repeat multiplies the draws
  // to lengthen the GPU's work.
  void draw(const Texture& into, const std::vector<BindGroup>& groups, int repeat = 1) {
    CommandEncoder encoder = gpu.device.create_command_encoder("Frame Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = into.create_view();
    RenderPass pass = encoder.begin_render_pass({"Frame Pass", {attachment}});
    pass.set_pipeline(pipeline);
    for (int r = 0; r < repeat; ++r) {
      for (const BindGroup& group : groups) {
        pass.set_bind_group(0, group);
        pass.draw(3);
      }
    }
    pass.end();
    gpu.queue.submit(encoder.finish());
  }

  BindGroupLayout layout;
  RenderPipeline pipeline;
};

TEST_F(GpuThreads, WorkersMakeAndFillTexturesWhileTheMainThreadDraws) {
  constexpr int workers = 4, per_worker = 6;
  std::mutex mutex;
  std::vector<std::pair<std::array<std::uint8_t, 4>, BindGroup>> made;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < per_worker; ++i) {
        // Red is 40 per worker and green 30 per item, so each of the 4 x 6 = 24 textures has its
        // own colour.
        std::array<std::uint8_t, 4> colour{static_cast<std::uint8_t>(40 * w), static_cast<std::uint8_t>(30 * i), 200,
                                           255};
        // Workers share the device and queue without locking; only the shared list needs the
        // mutex.
        BindGroup group = solid_texture(colour);
        std::lock_guard lock(mutex);
        made.emplace_back(colour, group);
      }
      ++finished;
    });
  }
  Texture frame = target(256);
  int frames = 0;
  // Drawing goes on until every worker has finished and at least three frames are drawn, so draws
  // overlap texture creation and still happen if the workers finish first.
  while (finished < workers || frames < 3) {
    std::vector<BindGroup> groups;
    {
      std::lock_guard lock(mutex);
      // Only the handles are copied under the lock; recording and submitting happen outside it.
      for (auto& entry : made) groups.push_back(entry.second);
    }
    draw(frame, groups);
    ++frames;
  }
  for (auto& t : threads) t.join();

  ASSERT_EQ(made.size(), std::size_t{workers * per_worker});
  for (auto& [colour, group] : made) {
    // Each group is drawn alone into a small target, so its first pixel must show exactly that
    // texture's colour.
    Texture small = target(8);
    draw(small, {group});
    auto rgba = read_texture_rgba8(gpu.device, gpu.queue, small);
    ASSERT_TRUE(rgba.has_value());
    EXPECT_EQ((std::vector<std::uint8_t>(rgba->rgba.begin(), rgba->rgba.begin() + 4)),
              (std::vector<std::uint8_t>(colour.begin(), colour.end())));
  }
}

TEST_F(GpuThreads, TextureDroppedRightAfterSubmissionLivesUntilTheFrameIsDone) {
  Texture frame = target(1024);
  {
    BindGroup group = solid_texture({10, 20, 30, 255});
    // Forty draws of the texture into a 1024 x 1024 target keep the GPU busy after the handles are
    // gone.
    draw(frame, {group}, 40);  // long enough to be still running below
  }                            // texture, view, sampler and bind group dropped here
  gpu.device.poll(PollWait::UntilIdle);
  auto rgba = read_texture_rgba8(gpu.device, gpu.queue, frame);
  ASSERT_TRUE(rgba.has_value());
  // The last four bytes are the target's last pixel. Having the texture's colour shows it was
  // still sampled after being dropped.
  EXPECT_EQ((std::vector<std::uint8_t>(rgba->rgba.end() - 4, rgba->rgba.end())),
            (std::vector<std::uint8_t>{10, 20, 30, 255}));
}

}  // namespace
}  // namespace quillmere_platform::gpu
