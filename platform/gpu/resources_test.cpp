/*
 * Tests a GPU wrapper layer by rendering into small targets and reading the bytes back, and by
 * checking the messages it reports for misuse. The GpuResources fixture builds a one-uniform bind
 * group layout in SetUp. Its helpers then build on that layout in a fixed order: a solid-colour
 * pipeline, a bind group of colours chosen by dynamic offset, a pass that clears, draws three
 * vertices and submits, and an RGBA8 readback. GpuSteadyFrames adds host-allocation counting, so
 * repeated frames can be checked for blocks that are never freed. The error tests read reported
 * lines through the inherited messages(), one case at a time, so each case sees only its own
 * lines.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "embedded/gpu_test_positions_shader_fragment.hpp"
#include "embedded/gpu_test_positions_shader_vertex.hpp"
#include "embedded/gpu_test_solid_shader_fragment.hpp"
#include "embedded/gpu_test_solid_shader_vertex.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/testing/host_allocations.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_platform::gpu {
namespace {

using test_support::GpuTest;

// Colours are laid out this many bytes apart, so colour i is reached with dynamic offset i * 256;
// for example, the second colour of two sits at offset 256 in a 512-byte buffer.
constexpr std::uint64_t solid_slot = 256;  // the uniform offset alignment

// Every helper that makes a pipeline or bind group uses the member layout, so SetUp must build it
// before any test body runs.
class GpuResources : public GpuTest {
 protected:
  // The texture can be both drawn into and copied out, which read() needs. The default 4 x 4 gives
  // pixels 0 to 15, so pixel 15 is the last corner.
  Texture target(TextureFormat format, std::uint32_t width = 4, std::uint32_t height = 4) {
    TextureDescriptor d;
    d.label = "Target";
    d.size = {width, height, 1};
    d.format = format;
    d.usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
    return gpu.device.create_texture(d);
  }

  // Binding 0 is one uniform buffer seen by the fragment stage, with a dynamic offset (the true),
  // so each set_bind_group call must pass exactly one offset.
  BindGroupLayout solid_layout() {
    BindGroupLayoutEntry entry;
    entry.binding = 0;
    entry.visibility = ShaderStage::Fragment;
    entry.type = BufferBindingLayout{BufferBindingType::Uniform, true, 0};
    return gpu.device.create_bind_group_layout({"Solid Layout", {entry}});
  }

  // One module carries both SPIR-V stages and serves as vertex and fragment module alike. Passing
  // a fragment_entry the module lacks makes the pipeline fail, which the mistake tests use.
  RenderPipeline solid_pipeline(TextureFormat format, std::optional<BlendState> blend = {},
                                std::uint32_t write_mask = ColorWrite::All, std::string fragment_entry = "fs_main") {
    ShaderModuleDescriptor shader;
    shader.label = "Solid Shader";
    shader.spirv = {quillmere_embedded::gpu_test_solid_shader_vertex(),
                    quillmere_embedded::gpu_test_solid_shader_fragment()};
    RenderPipelineDescriptor d;
    d.label = "Solid Pipeline";
    d.layout = gpu.device.create_pipeline_layout({"Solid Pipeline Layout", {layout}});
    d.vertex.module = gpu.device.create_shader_module(shader);
    FragmentState fragment;
    fragment.module = d.vertex.module;
    fragment.entry_point = fragment_entry;
    fragment.targets.push_back({format, blend, write_mask});
    d.fragment = fragment;
    return gpu.device.create_render_pipeline(d);
  }

  // A uniform buffer holding one colour per 256-byte slot, bound 16 bytes at a time.
  BindGroup colours(const std::vector<std::array<float, 4>>& list) {
    // The size is one 256-byte slot per colour, and each colour's 16 bytes go at the start of its
    // slot; two colours give a 512-byte buffer with the second at byte 256.
    Buffer buffer = gpu.device.create_buffer(
        {"Solid Colours", solid_slot * list.size(), BufferUsage::Uniform | BufferUsage::CopyDst, false});
    for (std::size_t i = 0; i < list.size(); ++i) {
      gpu.queue.write_buffer(buffer, i * solid_slot, std::as_bytes(std::span(list[i])));
    }
    BindGroupEntry entry;
    entry.binding = 0;
    // Only 16 bytes are bound, starting at 0. The dynamic offset given at draw time moves that
    // window, so offset 256 reads bytes 256 to 271.
    entry.resource = BufferBinding{buffer, 0, 16};
    return gpu.device.create_bind_group({"Solid Bind Group", layout, {entry}});
  }

  // Records one pass that clears to clear, draws three vertices with the given pipeline and bind
  // group slot, and submits it. It does not wait; the later readback is what the test inspects.
  void draw(const Texture& texture, const RenderPipeline& pipeline, const BindGroup& group, std::uint32_t offset,
            Color clear, Color blend_constant = {}) {
    CommandEncoder encoder = gpu.device.create_command_encoder("Solid Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = texture.create_view();
    attachment.clear_value = clear;
    RenderPass pass = encoder.begin_render_pass({"Solid Pass", {attachment}});
    pass.set_pipeline(pipeline);
    // The layout has one dynamic entry, so exactly one offset goes with the group; giving none is
    // reported as a mistake elsewhere in this file.
    pass.set_bind_group(0, group, std::array{offset});
    // The constant is set on every draw, even when the pipeline's blend never reads it; the
    // default is all zero.
    pass.set_blend_constant(blend_constant);
    pass.draw(3);
    pass.end();
    gpu.queue.submit(encoder.finish());
  }

  // A failed readback records a test failure with its message and returns an empty vector, so
  // callers fail their size checks instead of indexing out of range.
  std::vector<std::uint8_t> read(const Texture& texture) {
    auto result = read_texture_rgba8(gpu.device, gpu.queue, texture);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
    return result ? result->rgba : std::vector<std::uint8_t>{};
  }

  void SetUp() override {
    GpuTest::SetUp();
    // Runs after the base SetUp has made the device that builds it.
    layout = solid_layout();
  }

  // Shared by solid_pipeline, colours and the tests that build their own pipeline layouts and
  // groups.
  BindGroupLayout layout;
};

// Allows one step per channel for rounding from float to 8 bits: 0.2 gives 51 and 0.1 gives 25.5,
// so both 25 and 26 pass for a 26.
void expect_pixel_near(const std::vector<std::uint8_t>& rgba, std::size_t pixel, std::array<int, 4> expected,
                       const std::string& context) {
  // Being an ASSERT inside a void helper, a failure returns only from this helper, before any
  // channel is indexed.
  ASSERT_GE(rgba.size(), pixel * 4 + 4) << context;
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(rgba[pixel * 4 + c], expected[c], 1) << context << ", channel " << c;
  }
}

// A program that draws for days repeats its frames: after a warm-up, a thousand
// more of each kind leave Vulkan holding just the host memory blocks it held.
class GpuSteadyFrames : public GpuResources {
 protected:
  // Counting is switched on before the base SetUp, so it comes before the fixture creates its
  // device.
  void SetUp() override {
    test_support::count_host_allocations();
    GpuResources::SetUp();
  }
};

TEST_F(GpuSteadyFrames, FramesOfEveryKindKeepNothing) {
  // Everything a frame reuses is made once, up front, so only what a frame itself creates or drops
  // can change the count.
  Texture texture = target(TextureFormat::Rgba8Unorm);
  RenderPipeline pipeline = solid_pipeline(TextureFormat::Rgba8Unorm);
  Buffer uniforms =
      gpu.device.create_buffer({"Frame Uniforms", solid_slot, BufferUsage::Uniform | BufferUsage::CopyDst, false});
  BindGroupEntry entry;
  entry.binding = 0;
  entry.resource = BufferBinding{uniforms, 0, 16};
  BindGroup group = gpu.device.create_bind_group({"Frame Bind Group", layout, {entry}});
  TextureDescriptor d;
  d.label = "Frame Texture";
  d.size = {4, 4, 1};
  d.usage = TextureUsage::CopyDst | TextureUsage::TextureBinding;
  Texture written = gpu.device.create_texture(d);
  // 4 x 4 texels of 4 bytes each, 64 bytes, with 16 bytes per row to match the copy layout below.
  std::vector<std::byte> texels(4 * 4 * 4, std::byte{0x80});
  const std::array<float, 4> colour{0.5f, 0.25f, 1.0f, 1.0f};
  // Returns the pass still open; each frame either ends it or drops it open.
  auto labelled_pass = [&](CommandEncoder& encoder) {
    RenderPassColorAttachment attachment;
    attachment.view = texture.create_view();
    return encoder.begin_render_pass({"Frame Pass", {attachment}});
  };

  struct Case {
    const char* name;
    std::function<void()> frame;
  };
  // Each case is one kind of frame; the loop below runs each one 2000 times.
  const Case cases[] = {
      {"a cleared, labelled pass",
       [&] {
         CommandEncoder encoder = gpu.device.create_command_encoder("Frame Encoder");
         labelled_pass(encoder).end();
         gpu.queue.submit(encoder.finish());
       }},
      {"a uniform written, then drawn with",
       [&] {
         // The write happens before the draw is submitted, so that draw already reads the new
         // colour.
         gpu.queue.write_buffer(uniforms, 0, std::as_bytes(std::span(colour)));
         draw(texture, pipeline, group, 0, {});
       }},
      {"a texture written",
       [&] {
         ImageCopyTexture destination;
         destination.texture = written;
         // Offset 0, 16 bytes per row, 4 rows, into a 4 x 4 x 1 region.
         gpu.queue.write_texture(destination, texels, {0, 16, 4}, {4, 4, 1});
         // An empty submission follows, so each frame's queued texture write goes with a
         // submission of its own.
         gpu.queue.submit(std::vector<CommandBuffer>{});
       }},
      {"a bind group made for the frame",
       [&] {
         // The bind group lives only for this call and is dropped after the draw has been
         // submitted.
         draw(texture, pipeline, gpu.device.create_bind_group({"One Frame's Group", layout, {entry}}), 0, {});
       }},
      {"an encoder dropped with its pass open",
       [&] {
         CommandEncoder encoder = gpu.device.create_command_encoder("Dropped Encoder");
         // The pass is never ended: it and its encoder are destroyed open at the end of the
         // lambda.
         RenderPass pass = labelled_pass(encoder);
       }},
      {"a command buffer never submitted",
       [&] {
         CommandEncoder encoder = gpu.device.create_command_encoder("Unsubmitted Encoder");
         labelled_pass(encoder).end();
         // The command buffer is finished but dropped without being submitted.
         CommandBuffer unused = encoder.finish();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As many frames first as are then counted: the driver keeps a block or two
    // it makes only after a while (sooner or later with the machine's speed),
    // and never more; a block kept each frame, or every few, shows a thousand.
    for (int i = 0; i < 1000; ++i) c.frame();
    // Waiting for the queue first means no frame's work is still in flight when the count is
    // taken.
    gpu.queue.wait_idle();
    test_support::HostAllocations before = test_support::settled_host_allocations();
    for (int i = 0; i < 1000; ++i) c.frame();
    gpu.queue.wait_idle();
    test_support::HostAllocations after = test_support::settled_host_allocations();
    // Only block counts must match. The byte difference is printed to help tell a steady leak from
    // a one-off.
    EXPECT_EQ(after.blocks, before.blocks) << after.bytes - before.bytes << " bytes more";
  }
}

TEST_F(GpuResources, ClearedTargetsReadBackInEitherByteOrder) {
  // Both byte orders must read back as the same RGBA bytes: 0.2, 0.4 and 0.6 become 51, 102 and
  // 153 in that order.
  for (TextureFormat format : {TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm}) {
    Texture texture = target(format, 3, 2);
    CommandEncoder encoder = gpu.device.create_command_encoder("Clear Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = texture.create_view();
    attachment.clear_value = {0.2, 0.4, 0.6, 1.0};
    encoder.begin_render_pass({"Clear Pass", {attachment}}).end();
    gpu.queue.submit(encoder.finish());
    std::vector<std::uint8_t> rgba = read(texture);
    // A 3 x 2 target gives 6 pixels of 4 bytes, 24 bytes in all.
    ASSERT_EQ(rgba.size(), 3u * 2 * 4);
    for (std::size_t p = 0; p < 6; ++p)
      expect_pixel_near(rgba, p, {51, 102, 153, 255}, std::string(format_name(format)));
  }
}

TEST_F(GpuResources, NewTexturesAndBuffersHoldZeros) {
  TextureDescriptor d;
  d.label = "Fresh";
  d.size = {5, 3, 1};
  d.usage = TextureUsage::TextureBinding | TextureUsage::CopySrc;
  // The format is left at the descriptor's default. Expects 5 x 3 pixels x 4 bytes, 60 bytes, all
  // zero, from a texture nothing has written.
  EXPECT_EQ(read(gpu.device.create_texture(d)), std::vector<std::uint8_t>(5 * 3 * 4, 0));

  Buffer buffer = gpu.device.create_buffer({"Fresh Buffer", 64, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  // map() must succeed before mapped_range() is read; unmap() then releases the mapping.
  ASSERT_TRUE(buffer.map().has_value());
  for (std::byte b : buffer.mapped_range()) EXPECT_EQ(b, std::byte{0});
  buffer.unmap();
}

TEST_F(GpuResources, TextureWritesHonourRowPitchAndOrigin) {
  TextureDescriptor d;
  d.label = "Written";
  d.size = {3, 2, 1};
  d.usage = TextureUsage::CopyDst | TextureUsage::CopySrc;
  Texture texture = gpu.device.create_texture(d);
  // Two rows of three pixels, each row padded to 16 bytes.
  std::vector<std::uint8_t> data(32, 0xEE);
  // Row 0 gets bytes 0 to 11 and row 1 gets 100 to 111 at byte 16. The 0xEE padding, bytes 12 to
  // 15 and 28 to 31, must never reach the texture.
  for (std::uint8_t i = 0; i < 12; ++i) {
    data[i] = i;
    data[16 + i] = static_cast<std::uint8_t>(100 + i);
  }
  ImageCopyTexture whole;
  whole.texture = texture;
  // Offset 0, 16 bytes per row, 2 rows; the texture's own rows are 12 bytes, so only the pitch
  // tells where row 1 begins.
  gpu.queue.write_texture(whole, std::as_bytes(std::span(data)), {0, 16, 2}, {3, 2, 1});
  // Then one pixel at (1, 1), from data that starts 4 bytes in.
  std::vector<std::uint8_t> pixel{0, 0, 0, 0, 7, 8, 9, 10};
  ImageCopyTexture one = whole;
  one.origin = {1, 1, 0};
  // One row of one pixel needs no pitch or row count, so both are left empty; offset 4 skips the
  // leading zeros.
  gpu.queue.write_texture(one, std::as_bytes(std::span(pixel)), {4, std::nullopt, std::nullopt}, {1, 1, 1});

  std::vector<std::uint8_t> expected;
  for (std::uint8_t i = 0; i < 12; ++i) expected.push_back(i);
  for (std::uint8_t i = 0; i < 12; ++i) expected.push_back(static_cast<std::uint8_t>(100 + i));
  // Pixel (1, 1) is pixel 1 * 3 + 1 = 4 in the tightly packed readback, so its bytes are 16 to 19,
  // and they become 7, 8, 9, 10.
  std::copy(pixel.begin() + 4, pixel.end(), expected.begin() + 16);
  EXPECT_EQ(read(texture), expected);
}

TEST_F(GpuResources, BufferWritesLandInOrderBeforeTheSubmission) {
  Buffer source = gpu.device.create_buffer(
      {"Source", 16, BufferUsage::CopySrc | BufferUsage::CopyDst | BufferUsage::Uniform, false});
  Buffer result = gpu.device.create_buffer({"Result", 16, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  std::array<std::uint32_t, 4> first{1, 2, 3, 4};
  std::array<std::uint32_t, 1> second{9};
  std::array<std::uint32_t, 4> after{5, 6, 7, 8};
  CommandEncoder encoder = gpu.device.create_command_encoder("Copy Encoder");
  // Only recorded here; nothing runs until the submit below.
  encoder.copy_buffer_to_buffer(source, 0, result, 0, 16);
  CommandBuffer copy = encoder.finish();
  // Written after the copy was recorded, yet before it is submitted: the copy sees them.
  gpu.queue.write_buffer(source, 0, std::as_bytes(std::span(first)));
  // Overwrites word 1 of the first write, so the source holds 1, 9, 3, 4 when the copy runs.
  gpu.queue.write_buffer(source, 4, std::as_bytes(std::span(second)));
  gpu.queue.submit(std::move(copy));
  gpu.queue.write_buffer(source, 0, std::as_bytes(std::span(after)));  // for the next submission only
  // The copy saw 1, 9, 3, 4, so the write of 5 to 8 made after the submit never reached it.
  ASSERT_TRUE(result.map().has_value());
  std::array<std::uint32_t, 4> seen{};
  std::memcpy(seen.data(), result.mapped_range().data(), 16);
  EXPECT_EQ(seen, (std::array<std::uint32_t, 4>{1, 9, 3, 4}));
}

TEST_F(GpuResources, BlendStatesWriteMasksAndBlendConstantShapeTheResult) {
  // The alpha is already multiplied into the source colour: result = src + dst * (1 - src alpha).
  const BlendState premultiplied{{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
                                 {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
  // Colour = dst * constant per channel, ignoring the source; alpha keeps dst.
  const BlendState by_constant{{BlendFactor::Zero, BlendFactor::Constant, BlendOperation::Add},
                               {BlendFactor::Zero, BlendFactor::One, BlendOperation::Add}};
  struct Case {
    const char* name;
    std::optional<BlendState> blend;
    std::uint32_t write_mask;
    Color constant;
    std::array<int, 4> expected;
  };
  // Drawn: (0.2, 0.2, 0, 0.6) over the cleared (0.4, 0.4, 0.4, 1).
  const Case cases[] = {
      {"replace", std::nullopt, ColorWrite::All, {}, {51, 51, 0, 153}},
      {"premultiplied over", premultiplied, ColorWrite::All, {}, {92, 92, 41, 255}},
      {"times the constant",
       by_constant,
       ColorWrite::Red | ColorWrite::Green | ColorWrite::Blue,
       {0.5, 0.25, 1.0, 1.0},
       {51, 26, 102, 255}},
      {"red only", std::nullopt, ColorWrite::Red, {}, {51, 102, 102, 255}},
  };
  BindGroup group = colours({{0.2f, 0.2f, 0.0f, 0.6f}});
  for (const Case& c : cases) {
    Texture texture = target(TextureFormat::Rgba8Unorm);
    // A fresh target and pipeline per case, so no case sees another's pixels; pixels 0 and 15 are
    // opposite corners of the 4 x 4 target.
    draw(texture, solid_pipeline(TextureFormat::Rgba8Unorm, c.blend, c.write_mask), group, 0, {0.4, 0.4, 0.4, 1.0},
         c.constant);
    std::vector<std::uint8_t> rgba = read(texture);
    expect_pixel_near(rgba, 0, c.expected, c.name);
    expect_pixel_near(rgba, 15, c.expected, c.name);
  }
}

TEST_F(GpuResources, DynamicOffsetChoosesTheUniform) {
  BindGroup group = colours({{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}});
  RenderPipeline pipeline = solid_pipeline(TextureFormat::Rgba8Unorm);
  // Slot 1 (blue, offset 256) is drawn first, so passing the red at offset 0 cannot come from a
  // default of zero. Pixel 5 is (1, 1).
  for (std::uint32_t slot : {1u, 0u}) {
    Texture texture = target(TextureFormat::Rgba8Unorm);
    draw(texture, pipeline, group, slot * static_cast<std::uint32_t>(solid_slot), {});
    expect_pixel_near(read(texture), 5, slot == 1 ? std::array{0, 0, 255, 255} : std::array{255, 0, 0, 255},
                      "slot " + std::to_string(slot));
  }
}

TEST_F(GpuResources, TopologiesAssembleTheVerticesTheirWay) {
  // Vertices in pixels of an 8 x 8 target; what each topology covers.
  struct Case {
    const char* name;
    PrimitiveTopology topology;
    std::vector<std::array<float, 2>> vertices;
    std::function<bool(int, int)> covered;
  };
  const std::vector<Case> cases{
      {"triangle list",
       PrimitiveTopology::TriangleList,
       {{0, 0}, {8, 0}, {0, 8}, {8, 0}, {8, 8}, {0, 8}},
       [](int, int) { return true; }},
      {"triangle strip",
       PrimitiveTopology::TriangleStrip,
       {{0, 0}, {8, 0}, {0, 4}, {8, 4}},
       [](int, int y) { return y < 4; }},
      {"line list",
       PrimitiveTopology::LineList,
       {{0, 2.5f}, {8, 2.5f}, {5.5f, 0}, {5.5f, 8}},
       [](int x, int y) { return y == 2 || x == 5; }},
      {"line strip", PrimitiveTopology::LineStrip, {{0, 6.5f}, {8, 6.5f}}, [](int, int y) { return y == 6; }},
      {"point list",
       PrimitiveTopology::PointList,
       {{1.5f, 1.5f}, {6.5f, 3.5f}},
       [](int x, int y) { return (x == 1 && y == 1) || (x == 6 && y == 3); }},
  };
  ShaderModuleDescriptor shader;
  shader.label = "Positions Shader";
  shader.spirv = {quillmere_embedded::gpu_test_positions_shader_vertex(),
                  quillmere_embedded::gpu_test_positions_shader_fragment()};
  ShaderModule module = gpu.device.create_shader_module(shader);
  BindGroup white = colours({{1, 1, 1, 1}});
  for (const Case& c : cases) {
    RenderPipelineDescriptor d;
    d.label = c.name;
    d.layout = gpu.device.create_pipeline_layout({"Positions Layout", {layout}});
    d.vertex.module = module;
    // One vertex buffer with an 8-byte stride, holding one Float32x2 attribute at offset 0,
    // location 0: the two floats of each vertex.
    d.vertex.buffers.push_back({8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}});
    d.primitive.topology = c.topology;
    FragmentState fragment;
    fragment.module = module;
    fragment.targets.push_back({TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All});
    d.fragment = fragment;
    RenderPipeline pipeline = gpu.device.create_render_pipeline(d);
    Buffer vertices =
        gpu.device.create_buffer_init("Positions", std::as_bytes(std::span(c.vertices)), BufferUsage::Vertex);
    Texture texture = target(TextureFormat::Rgba8Unorm, 8, 8);
    CommandEncoder encoder = gpu.device.create_command_encoder("Topology Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = texture.create_view();
    RenderPass pass = encoder.begin_render_pass({"Topology Pass", {attachment}});
    pass.set_pipeline(pipeline);
    // The white colour sits in slot 0, so the single dynamic offset is 0.
    pass.set_bind_group(0, white, std::array{0u});
    pass.set_vertex_buffer(0, vertices);
    pass.draw(static_cast<std::uint32_t>(c.vertices.size()));
    pass.end();
    gpu.queue.submit(encoder.finish());
    std::vector<std::uint8_t> rgba = read(texture);
    ASSERT_EQ(rgba.size(), 8u * 8 * 4);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Only the red byte is checked: 255 where the topology covers the pixel, 0 where the
        // cleared black shows.
        EXPECT_EQ(rgba[(y * 8 + x) * 4], c.covered(x, y) ? 255 : 0) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(GpuResources, MistakesAreReportedAndTheDeviceGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> mistake;
    const char* text;
  };
  // Opens a pass on a fresh target, lets record add commands to it, then ends and submits it, so
  // mistakes made inside a pass are reported too.
  auto solid_draw = [&](auto record) {
    Texture texture = target(TextureFormat::Rgba8Unorm);
    CommandEncoder encoder = gpu.device.create_command_encoder("Mistaken Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = texture.create_view();
    RenderPass pass = encoder.begin_render_pass({"Mistaken Pass", {attachment}});
    record(pass);
    pass.end();
    gpu.queue.submit(encoder.finish());
  };
  const Case cases[] = {
      {"a texture beyond the limit",
       [&] {
         TextureDescriptor d;
         d.label = "Huge";
         // One texel wider than 8192, the limit quoted in the message.
         d.size = {8193, 1, 1};
         d.usage = TextureUsage::TextureBinding;
         gpu.device.create_texture(d);
       },
       "Texture 'Huge': size 8193x1 is beyond the limit of 8192"},
      {"an unaligned buffer write",
       [&] {
         Buffer buffer = gpu.device.create_buffer({"Small", 16, BufferUsage::CopyDst | BufferUsage::Uniform, false});
         std::array<std::uint8_t, 3> bytes{};
         // Three bytes is not a multiple of 4.
         gpu.queue.write_buffer(buffer, 0, std::as_bytes(std::span(bytes)));
       },
       "offset and size must be multiples of 4"},
      {"a write beyond a buffer",
       [&] {
         Buffer buffer = gpu.device.create_buffer({"Small", 16, BufferUsage::CopyDst | BufferUsage::Uniform, false});
         std::array<std::uint32_t, 4> words{};
         // 16 bytes from offset 4 would end at byte 20 of a 16-byte buffer.
         gpu.queue.write_buffer(buffer, 4, std::as_bytes(std::span(words)));
       },
       "16 bytes at offset 4 are beyond its 16 bytes"},
      {"a texture write without COPY_DST",
       [&] {
         TextureDescriptor d;
         d.label = "Sampled Only";
         d.usage = TextureUsage::TextureBinding;
         ImageCopyTexture destination;
         destination.texture = gpu.device.create_texture(d);
         std::array<std::uint8_t, 4> pixel{};
         // The descriptor's size is left at its default; only the missing COPY_DST usage is under
         // test.
         gpu.queue.write_texture(destination, std::as_bytes(std::span(pixel)), {0, 4, 1}, {1, 1, 1});
       },
       "'Sampled Only': it lacks COPY_DST"},
      {"a texture copy whose origin wraps round",
       [&] {
         Buffer buffer =
             gpu.device.create_buffer({"Copy Out", 256, BufferUsage::CopyDst | BufferUsage::MapRead, false});
         ImageCopyTexture source;
         source.texture = target(TextureFormat::Rgba8Unorm);
         // In 32 bits, 0xFFFFFFFF plus the copy width of 2 wraps to 1, which would look in bounds;
         // the expected text shows it is refused anyway.
         source.origin = {0xFFFFFFFFu, 0, 0};
         ImageCopyBuffer destination;
         destination.buffer = buffer;
         destination.layout = {0, 256, 1};
         CommandEncoder encoder = gpu.device.create_command_encoder("Wrapping Copy");
         encoder.copy_texture_to_buffer(source, destination, {2, 1, 1});
         gpu.queue.submit(encoder.finish());
       },
       "the texture copy is out of bounds"},
      {"a buffer copy whose size wraps round",
       [&] {
         Buffer from = gpu.device.create_buffer({"Copy From", 16, BufferUsage::CopySrc, false});
         Buffer to = gpu.device.create_buffer({"Copy To", 16, BufferUsage::CopyDst, false});
         CommandEncoder encoder = gpu.device.create_command_encoder("Wrapping Buffer Copy");
         // ~3 is 2^64 - 4, so offset 4 plus that size wraps to 0 in 64 bits; the copy must still
         // be refused.
         encoder.copy_buffer_to_buffer(from, 4, to, 4, ~std::uint64_t{3});
         gpu.queue.submit(encoder.finish());
       },
       "a buffer copy is out of bounds"},
      {"a vertex attribute whose offset wraps round",
       [&] {
         ShaderModuleDescriptor shader;
         shader.label = "Positions Shader";
         shader.spirv = {quillmere_embedded::gpu_test_positions_shader_vertex(),
                         quillmere_embedded::gpu_test_positions_shader_fragment()};
         RenderPipelineDescriptor d;
         d.label = "Wrapping Attribute";
         d.layout = gpu.device.create_pipeline_layout({"Positions Layout", {layout}});
         d.vertex.module = gpu.device.create_shader_module(shader);
         // The attribute offset ~3 would likewise wrap when its 8-byte size is added.
         d.vertex.buffers.push_back({8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, ~std::uint64_t{3}, 0}}});
         FragmentState fragment;
         fragment.module = d.vertex.module;
         fragment.targets.push_back({TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All});
         d.fragment = fragment;
         gpu.device.create_render_pipeline(d);
       },
       "vertex attribute at location 0 is invalid"},
      {"a bind group without its entry",
       [&] {
         // The layout has one entry and the group none.
         gpu.device.create_bind_group({"Empty Group", layout, {}});
       },
       "Bind group 'Empty Group': it has 0 entries, its layout 1"},
      {"a missing entry point",
       [&] { solid_pipeline(TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All, "main"); },
       "the fragment shader has no entry point 'main'"},
      {"a draw without its bind group",
       [&] {
         RenderPipeline pipeline = solid_pipeline(TextureFormat::Rgba8Unorm);
         solid_draw([&](RenderPass& pass) {
           pass.set_pipeline(pipeline);
           pass.draw(3);
         });
       },
       "pipeline 'Solid Pipeline' needs bind group 0"},
      {"a missing dynamic offset",
       [&] {
         BindGroup group = colours({{1, 1, 1, 1}});
         solid_draw([&](RenderPass& pass) { pass.set_bind_group(0, group); });
       },
       "needs 1 dynamic offsets, not 0"},
      {"a dynamic offset beyond the buffer",
       [&] {
         BindGroup group = colours({{1, 1, 1, 1}});
         // One colour makes a 256-byte buffer, and offset 256 plus the 16-byte window ends at 272.
         solid_draw([&](RenderPass& pass) { pass.set_bind_group(0, group, std::array{256u}); });
       },
       "dynamic offset 256 is unaligned or out of bounds"},
      {"a pipeline of another format",
       [&] {
         // The pipeline targets Bgra8Unorm while solid_draw's attachment is Rgba8Unorm.
         RenderPipeline pipeline = solid_pipeline(TextureFormat::Bgra8Unorm);
         solid_draw([&](RenderPass& pass) { pass.set_pipeline(pipeline); });
       },
       "targets other formats than the attachments"},
  };
  // Each case is checked right after it runs, so messages() holds only that case's lines. The
  // first line must carry the expected text, and no line may contain "validation:".
  for (const Case& c : cases) {
    c.mistake();
    std::vector<std::string> seen = messages();
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_NE(seen.front().find(c.text), std::string::npos) << c.name << ": " << seen.front();
    for (const std::string& line : seen)
      EXPECT_EQ(line.find("validation:"), std::string::npos) << c.name << ": " << line;
  }
  // The device is unharmed.
  Texture texture = target(TextureFormat::Rgba8Unorm);
  // A normal draw after every case must still turn pixel 0 green.
  draw(texture, solid_pipeline(TextureFormat::Rgba8Unorm), colours({{0, 1, 0, 1}}), 0, {});
  expect_pixel_near(read(texture), 0, {0, 255, 0, 255}, "after the mistakes");
}

// Each refusal names the object and the part of its descriptor at fault, gives an
// invalid object that keeps its label, and keeps the descriptor away from Vulkan, whose
// validation layers stay silent.
TEST_F(GpuResources, DescriptorsAreRefusedByThePartAtFault) {
  struct Made {
    bool valid;
    std::string label;
  };
  // Copies validity and label out at once, since the object is destroyed when the lambda returns.
  auto made = [](const auto& object) { return Made{object.valid(), std::string(object.label())}; };
  struct Case {
    const char* name;
    std::function<Made()> make;
    std::string text;
  };

  // Starts from a descriptor that would be accepted and lets change alter one part, so any refusal
  // comes from that part alone. The texture, view and sampler helpers below work the same way.
  auto buffer = [&](auto change) {
    BufferDescriptor d{"Refused", 256, BufferUsage::Uniform, false};
    change(d);
    return made(gpu.device.create_buffer(d));
  };
  auto texture = [&](auto change) {
    TextureDescriptor d;
    d.label = "Refused";
    d.size = {4, 4, 1};
    d.usage = TextureUsage::TextureBinding;
    change(d);
    return made(gpu.device.create_texture(d));
  };
  TextureDescriptor viewed_descriptor;
  viewed_descriptor.label = "Viewed";
  viewed_descriptor.size = {4, 4, 1};
  viewed_descriptor.mip_level_count = 3;
  viewed_descriptor.usage = TextureUsage::TextureBinding;
  // A 4 x 4 texture with 3 mip levels (4, 2, 1), so level 2 is the last one that exists.
  Texture viewed = gpu.device.create_texture(viewed_descriptor);
  auto view = [&](auto change) {
    TextureViewDescriptor d;
    d.label = "Refused";
    change(d);
    return made(viewed.create_view(d));
  };
  auto sampler = [&](auto change) {
    SamplerDescriptor d;
    d.label = "Refused";
    change(d);
    return made(gpu.device.create_sampler(d));
  };
  auto uniform_entry = [](std::uint32_t binding, bool dynamic = false) {
    return BindGroupLayoutEntry{binding, ShaderStage::Fragment,
                                BufferBindingLayout{BufferBindingType::Uniform, dynamic}};
  };
  auto texture_entry = [](TextureBindingLayout layout) {
    return BindGroupLayoutEntry{0, ShaderStage::Fragment, layout};
  };
  auto group_layout = [&](std::vector<BindGroupLayoutEntry> entries) {
    return made(gpu.device.create_bind_group_layout({"Refused", std::move(entries)}));
  };
  Buffer uniforms = gpu.device.create_buffer({"Uniforms", 512, BufferUsage::Uniform, false});
  // Uses the fixture's one-uniform layout, so each case differs from a valid group only in the
  // resource or the binding number.
  auto uniform_group = [&](decltype(BindGroupEntry::resource) resource, std::uint32_t binding = 0) {
    return made(gpu.device.create_bind_group({"Refused", layout, {{binding, std::move(resource)}}}));
  };
  BindGroupLayout sampled_layout =
      gpu.device.create_bind_group_layout({"Sampled Layout", {texture_entry(TextureBindingLayout{})}});
  // Binds the view of a freshly made texture, with the given format and usage, to a layout
  // expecting the default texture binding.
  auto sampled_group = [&](TextureFormat format, std::uint32_t usage) {
    TextureDescriptor d;
    d.label = "Bound";
    d.format = format;
    d.usage = usage;
    TextureView bound = gpu.device.create_texture(d).create_view();
    return made(gpu.device.create_bind_group({"Refused", sampled_layout, {{0, bound}}}));
  };
  ShaderModuleDescriptor solid_shader;
  solid_shader.label = "Solid Shader";
  solid_shader.spirv = {quillmere_embedded::gpu_test_solid_shader_vertex(),
                        quillmere_embedded::gpu_test_solid_shader_fragment()};
  ShaderModule solid = gpu.device.create_shader_module(solid_shader);
  PipelineLayout solid_pipeline_layout = gpu.device.create_pipeline_layout({"Solid Pipeline Layout", {layout}});
  auto pipeline = [&](auto change) {
    RenderPipelineDescriptor d;
    d.label = "Refused";
    d.layout = solid_pipeline_layout;
    d.vertex.module = solid;
    d.fragment = FragmentState{solid, "fs_main", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrite::All}}};
    change(d);
    return made(gpu.device.create_render_pipeline(d));
  };
  // Passed as the fragment code of the shader module case below, which must be refused as not
  // SPIR-V.
  const std::array<std::byte, 20> not_spirv{};

  const std::vector<Case> cases{
      {"a buffer that may be read back and bound",
       [&] { return buffer([](auto& d) { d.usage |= BufferUsage::MapRead; }); },
       "Buffer 'Refused': MAP_READ may only be combined with COPY_DST"},
      {"a buffer mapped at creation of an odd size",
       [&] {
         return buffer([](auto& d) {
           // Six is not a multiple of 4, which a mapped-at-creation buffer needs.
           d.size = 6;
           d.mapped_at_creation = true;
         });
       },
       "Buffer 'Refused': a buffer mapped at creation needs a size that is a multiple of 4"},
      {"a buffer beyond the limit", [&] { return buffer([](auto& d) { d.size = 268435460; }); },
       "Buffer 'Refused': size 268435460 is beyond the limit of 268435456"},
      {"a texture without usage", [&] { return texture([](auto& d) { d.usage = 0; }); },
       "Texture 'Refused': its usage is empty"},
      {"a 3D texture", [&] { return texture([](auto& d) { d.dimension = TextureDimension::D3; }); },
       "Texture 'Refused': only 2D textures are offered"},
      {"a texture without layers", [&] { return texture([](auto& d) { d.size.depth_or_array_layers = 0; }); },
       "Texture 'Refused': a side is 0"},
      {"a texture with more mip levels than its size has",
       [&] { return texture([](auto& d) { d.mip_level_count = 4; }); }, "Texture 'Refused': invalid mip level count"},
      {"a texture viewed in another format",
       [&] { return texture([](auto& d) { d.view_formats = {TextureFormat::Bgra8Unorm}; }); },
       "Texture 'Refused': view format bgra8unorm is not compatible"},
      {"a view in a format the texture does not list",
       [&] { return view([](auto& d) { d.format = TextureFormat::Rgba8UnormSrgb; }); },
       "Texture view 'Refused' of texture 'Viewed': the format rgba8unorm-srgb is not among the texture's view "
       "formats"},
      {"a view of mip levels past the last",
       [&] {
         return view([](auto& d) {
           // Levels 2 and 3 are asked for, but the texture has only 0 to 2.
           d.base_mip_level = 2;
           d.mip_level_count = 2;
         });
       },
       "Texture view 'Refused' of texture 'Viewed': mip levels out of range"},
      {"a view whose mip levels wrap round",
       [&] {
         return view([](auto& d) {
           // Base 0xFFFFFFFF plus a count of 2 wraps to 1 in 32 bits; it must still be out of
           // range. The layer case below wraps the same way.
           d.base_mip_level = 0xFFFFFFFFu;
           d.mip_level_count = 2;
         });
       },
       "Texture view 'Refused' of texture 'Viewed': mip levels out of range"},
      {"a view whose layers wrap round",
       [&] {
         return view([](auto& d) {
           d.base_array_layer = 0xFFFFFFFFu;
           d.array_layer_count = 2;
         });
       },
       "Texture view 'Refused' of texture 'Viewed': array layers out of range"},
      {"a cube view", [&] { return view([](auto& d) { d.dimension = TextureViewDimension::Cube; }); },
       "Texture view 'Refused' of texture 'Viewed': only 2D and 2D array views are offered"},
      {"a sampler with a negative level-of-detail clamp",
       [&] { return sampler([](auto& d) { d.lod_min_clamp = -1.0f; }); },
       "Sampler 'Refused': invalid level-of-detail clamp"},
      {"an anisotropic sampler that does not filter", [&] { return sampler([](auto& d) { d.max_anisotropy = 4; }); },
       "Sampler 'Refused': anisotropic filtering needs every filter linear"},
      {"a layout with a binding twice",
       [&] {
         return group_layout({uniform_entry(3), uniform_entry(3)});
       },
       "Bind group layout 'Refused': binding 3 is given twice"},
      {"a layout with a multisampled texture",
       [&] {
         return group_layout({texture_entry({TextureSampleType::Float, TextureViewDimension::D2, true})});
       },
       "Bind group layout 'Refused': multisampled textures are not offered"},
      {"a layout with more dynamic uniforms than the limit",
       [&] {
         std::vector<BindGroupLayoutEntry> entries;
         // Nine dynamic uniform entries at bindings 0 to 8, more than the limit allows.
         for (std::uint32_t i = 0; i < 9; ++i) entries.push_back(uniform_entry(i, true));
         return group_layout(entries);
       },
       "Bind group layout 'Refused': too many buffers with dynamic offsets"},
      {"a group whose entry has another binding",
       [&] {
         // The entry names binding 1, so the layout's binding 0 goes unfilled.
         return uniform_group(BufferBinding{uniforms, 0, 16}, 1);
       },
       "Bind group 'Refused': binding 0 is missing"},
      {"a group with a sampler for a buffer", [&] { return uniform_group(gpu.device.create_sampler({})); },
       "Bind group 'Refused': binding 0 needs a buffer"},
      {"a group with a buffer that is no uniform",
       [&] {
         return uniform_group(
             BufferBinding{gpu.device.create_buffer({"Vertices", 256, BufferUsage::Vertex, false}), 0, 16});
       },
       "Bind group 'Refused': binding 0: buffer 'Vertices' lacks the usage UNIFORM"},
      {"a group with an unaligned offset",
       [&] {
         // Offset 4 is not a multiple of the 256-byte uniform offset alignment.
         return uniform_group(BufferBinding{uniforms, 4, 16});
       },
       "Bind group 'Refused': binding 0: the offset is not aligned"},
      {"a group with a range past the buffer",
       [&] {
         // 256 + 512 = 768 runs past the 512-byte buffer.
         return uniform_group(BufferBinding{uniforms, 256, 512});
       },
       "Bind group 'Refused': binding 0: the range is out of bounds"},
      {"a group with a texture that may not be sampled",
       [&] { return sampled_group(TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment); },
       "Bind group 'Refused': binding 0: texture 'Bound' lacks the usage TEXTURE_BINDING"},
      {"a group with an integer texture for floats",
       [&] { return sampled_group(TextureFormat::Rgba8Uint, TextureUsage::TextureBinding); },
       "Bind group 'Refused': binding 0: the format rgba8uint does not fit the binding's sample type"},
      {"a pipeline layout with an invalid group layout",
       [&] {
         // A default-constructed layout is invalid, so the pipeline layout naming it as group 1 is
         // refused.
         return made(gpu.device.create_pipeline_layout({"Refused", {layout, BindGroupLayout()}}));
       },
       "Pipeline layout 'Refused': bind group layout 1 is not valid"},
      {"a shader module of other code",
       [&] {
         return made(gpu.device.create_shader_module({"Refused", {solid_shader.spirv[0], not_spirv}}));
       },
       "Shader module 'Refused': the code is not SPIR-V"},
      {"a pipeline without a layout", [&] { return pipeline([](auto& d) { d.layout = PipelineLayout(); }); },
       "Render pipeline 'Refused': its layout is not valid (this layer has no automatic layouts)"},
      {"a pipeline without a vertex entry point",
       [&] { return pipeline([](auto& d) { d.vertex.entry_point = "main"; }); },
       "Render pipeline 'Refused': the vertex shader has no entry point 'main'"},
      {"a multisampled pipeline", [&] { return pipeline([](auto& d) { d.multisample.count = 4; }); },
       "Render pipeline 'Refused': only single-sampled rendering is offered"},
      {"a strip index format for a list",
       [&] { return pipeline([](auto& d) { d.primitive.strip_index_format = IndexFormat::Uint16; }); },
       "Render pipeline 'Refused': a strip index format needs a strip topology"},
      {"a vertex stride that is no multiple of 4",
       [&] { return pipeline([](auto& d) {
               // A stride of 6 is not a multiple of 4.
               d.vertex.buffers.push_back({6, VertexStepMode::Vertex, {}});
             }); },
       "Render pipeline 'Refused': vertex buffer 0 has an invalid stride"},
      {"two vertex attributes at one location",
       [&] {
         return pipeline([](auto& d) {
           // The second buffer's attribute also claims location 0, which makes location 0 invalid.
           d.vertex.buffers.push_back({8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}});
           d.vertex.buffers.push_back({8, VertexStepMode::Instance, {{VertexFormat::Float32x2, 0, 0}}});
         });
       },
       "Render pipeline 'Refused': vertex attribute at location 0 is invalid"},
      {"a write mask beyond the channels",
       [&] { return pipeline([](auto& d) { d.fragment->targets[0].write_mask = 0x10; }); },
       "Render pipeline 'Refused': invalid write mask"},
  };
  for (const Case& c : cases) {
    Made refused = c.make();
    EXPECT_FALSE(refused.valid) << c.name;
    EXPECT_EQ(refused.label, "Refused") << c.name;
    // Exactly one line must be reported, prefixed "device error: ", and the object must be invalid
    // yet keep its label.
    EXPECT_EQ(messages(), std::vector<std::string>{"device error: " + c.text}) << c.name;
  }
}

}  // namespace
}  // namespace quillmere_platform::gpu
