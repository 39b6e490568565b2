// The clock's shaders and pipelines drawn offscreen on the software driver and read
// back, with the validation layers watching.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/src/renderer/svg/pipelines/crossfade_pipeline.hpp"
#include "core/src/renderer/svg/pipelines/dim_pass.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/quad.hpp"
#include "core/src/renderer/svg/pipelines/readback.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/renderer/svg/pipelines/uniforms.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using quillmere_core::svg::PixelMap;
using Rgba = std::array<int, 4>;

// Pixel values as ints rather than bytes, so that expected values can be compared within
// EXPECT_NEAR's tolerance and print as numbers.
constexpr Rgba transparent{0, 0, 0, 0}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
    yellow{255, 255, 0, 255};

// Calls `at` once for each pixel and stores its four channels in RGBA order, each cast to a byte,
// so the callback has to return values in 0..255.
PixelMap map_of(std::uint32_t width, std::uint32_t height,
                const std::function<Rgba(std::uint32_t, std::uint32_t)>& at) {
  PixelMap map = *PixelMap::create(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      Rgba c = at(x, y);
      for (int i = 0; i < 4; ++i) map.pixel(x, y)[i] = static_cast<std::uint8_t>(c[i]);
    }
  }
  return map;
}

// One pixel read as four ints, which compares directly with the Rgba constants above.
Rgba pixel(const PixelMap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Allows one step per channel for the rounding that filtering and blending introduce.
void expect_near(Rgba seen, Rgba expected, const std::string& context) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(seen[c], expected[c], 1) << context << ", channel " << c;
}

// Each test gets a validated device from GpuTest and a new pipeline set in Rgba8Unorm. Targets
// default to the same format, so the bytes read back compare directly with uploaded maps.
class ClockShaders : public quillmere_platform::gpu::test_support::GpuTest {
 protected:
  static constexpr gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;

  void SetUp() override {
    // Runs first because the device that the pipeline set is built on comes from the base fixture.
    GpuTest::SetUp();
    set = create_pipeline_set(gpu.device, format);
  }

  gpu::Texture target(std::uint32_t width, std::uint32_t height, gpu::TextureFormat target_format = format) {
    gpu::TextureDescriptor d;
    d.label = "Offscreen Target";
    d.size = {width, height, 1};
    d.format = target_format;
    // RenderAttachment lets the target be drawn into, CopySrc lets read_pixel_map copy it, and
    // TextureBinding lets it be sampled, as the crossfade test does with its old frame.
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding;
    return gpu.device.create_texture(d);
  }

  // One pass into `into`, cleared (or loaded) and stored, with the quad's buffers bound.
  void pass(const gpu::Texture& into, std::optional<gpu::Color> clear,
            const std::function<void(gpu::RenderPass&)>& record) {
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("Test Encoder");
    gpu::RenderPassColorAttachment attachment;
    attachment.view = into.create_view();
    // Without a clear colour the pass loads, so a later pass can draw over what an earlier one
    // left.
    attachment.load_op = clear ? gpu::LoadOp::Clear : gpu::LoadOp::Load;
    attachment.clear_value = clear.value_or(gpu::Color{});
    gpu::RenderPass render = encoder.begin_render_pass({"Test Pass", {attachment}});
    // The shared quad buffers are bound before `record` runs, so a test can rebind vertex slot 0
    // with a buffer of its own.
    render.set_vertex_buffer(0, set.vertex_buffer);
    render.set_index_buffer(set.index_buffer, gpu::IndexFormat::Uint16);
    record(render);
    render.end();
    gpu.queue.submit(encoder.finish());
  }

  void draw_static(const gpu::Texture& into, const TextureBinding& binding) {
    // The target is cleared to the default colour, which the tests read back as transparent
    // outside the drawing. The six indices draw the quad's two triangles.
    pass(into, gpu::Color{}, [&](gpu::RenderPass& render) {
      render.set_pipeline(set.static_pipeline);
      render.set_bind_group(0, binding.bind_group);
      render.draw_indexed(6, 1, 0, 0, 0);
    });
  }

  gpu::BindGroup uniform_group(const gpu::BindGroupLayout& layout, std::span<const std::byte> bytes,
                               const char* label) {
    // The buffer is sized to the bytes and bound whole at binding 0, with no size given. The draws
    // bind it with dynamic offset 0.
    gpu::Buffer buffer =
        gpu.device.create_buffer({label, bytes.size(), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
    gpu.queue.write_buffer(buffer, 0, bytes);
    return gpu.device.create_bind_group({label, layout, {{0, gpu::BufferBinding{buffer, 0, std::nullopt}}}});
  }

  PixelMap read(const gpu::Texture& texture) {
    auto map = read_pixel_map(gpu.device, gpu.queue, texture);
    EXPECT_TRUE(map.has_value()) << (map ? "" : map.error());
    // A failed read has already failed the test. A 1 x 1 map is returned so that the caller still
    // receives a map.
    return map ? std::move(*map) : *PixelMap::create(1, 1);
  }

  PipelineSet set;
};

TEST_F(ClockShaders, StaticPipelineReproducesAnUploadedMapExactly) {
  // Width 3 is uploaded with 12 bytes a row, no padding; 7 x 5 is an odd size too.
  for (auto [width, height] : {std::pair{3u, 4u}, std::pair{7u, 5u}}) {
    PixelMap map = map_of(width, height, [&](std::uint32_t x, std::uint32_t y) {
      // Alpha grows by row (40, 70, 100 and so on), and each colour channel is reduced modulo it,
      // so every channel stays below its alpha as premultiplied colour needs. Byte-for-byte
      // equality then shows that the static pipeline passes texels through unchanged.
      int a = 40 + 30 * static_cast<int>(y);
      return Rgba{(static_cast<int>(x) * 37) % a, (static_cast<int>(y) * 53) % a, static_cast<int>(x + y) % a, a};
    });
    TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, map, "Layer");
    gpu::Texture out = target(width, height);
    draw_static(out, binding);
    EXPECT_EQ(read(out).bytes, map.bytes) << width << "x" << height;
  }
}

TEST_F(ClockShaders, TextureSamplerClampsAtTheEdges) {
  PixelMap map = map_of(2, 2, [](std::uint32_t x, std::uint32_t y) {
    // Red at top left, green at top right, blue at bottom left, yellow at bottom right.
    return x == 0 ? (y == 0 ? red : blue) : (y == 0 ? green : yellow);
  });
  TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, map, "Edges");
  // A quad whose texture coordinates run from -1 to 2: the outer thirds show the edge.
  Quad quad = full_window_quad;
  for (Vertex& v : quad) {
    // t * 3 - 1 maps 0 to -1 and 1 to 2.
    for (float& t : v.tex_coords) t = t * 3.0f - 1.0f;
  }
  gpu::Buffer vertices =
      gpu.device.create_buffer_init("Edge Quad", std::as_bytes(std::span(quad)), gpu::BufferUsage::Vertex);
  gpu::Texture out = target(12, 12);
  pass(out, gpu::Color{}, [&](gpu::RenderPass& render) {
    // Replaces the set's vertex buffer that `pass` bound, while the shared index buffer stays
    // bound.
    render.set_vertex_buffer(0, vertices);
    render.set_pipeline(set.static_pipeline);
    render.set_bind_group(0, binding.bind_group);
    render.draw_indexed(6);
  });
  PixelMap seen = read(out);
  // The corner pixels sample far outside 0..1, so clamping has to give exactly the nearest corner
  // texel's colour.
  EXPECT_EQ(pixel(seen, 0, 0), red);
  EXPECT_EQ(pixel(seen, 11, 0), green);
  EXPECT_EQ(pixel(seen, 0, 11), blue);
  EXPECT_EQ(pixel(seen, 11, 11), yellow);
}

TEST_F(ClockShaders, TextureSamplersFilterLinearlyAndTheFadeSamplerNearest) {
  // A black and a white texel drawn over four pixels: pixel centres fall at texel
  // coordinates 0.25, 0.75, 1.25 and 1.75.
  PixelMap map = map_of(2, 1, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
  });
  TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, map, "Layer");
  gpu::Texture layer_out = target(4, 1);
  draw_static(layer_out, binding);

  // The same view is used as both fade inputs, with the set's fade sampler, so the output shows
  // only that sampler's filtering.
  gpu::BindGroup pair = gpu.device.create_bind_group(
      {"d Fade 0 to 0", set.fade_digits_layout, {{0, binding.view}, {1, binding.view}, {2, set.fade_sampler}}});
  Fade fade;
  // The from and to rectangles are the same 4 x 1 area covering the whole target, so the fade
  // draws the texture over every pixel whatever the progress.
  fade.from_rect = {0, 0, 4, 1};
  fade.to_rect = {0, 0, 4, 1};
  gpu::BindGroup uniform = uniform_group(set.fade_uniform_layout, std::as_bytes(std::span(&fade, 1)), "d Fade Uniform");
  gpu::Texture fade_out = target(4, 1);
  pass(fade_out, gpu::Color{}, [&](gpu::RenderPass& render) {
    render.set_pipeline(set.fade_pipeline);
    render.set_bind_group(0, pair);
    render.set_bind_group(1, uniform, std::array{0u});
    render.draw_indexed(6);
  });

  struct Case {
    const char* sampler;
    const gpu::Texture* out;
    std::array<int, 4> grey;
  };
  const Case cases[] = {
      {"texture sampler (linear, clamped)", &layer_out, {0, 64, 191, 255}},
      {"Fade Sampler (nearest)", &fade_out, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    PixelMap seen = read(*c.out);
    for (std::uint32_t x = 0; x < 4; ++x) {
      expect_near(pixel(seen, x, 0), Rgba{c.grey[x], c.grey[x], c.grey[x], 255},
                  std::string(c.sampler) + " at " + std::to_string(x));
    }
  }
}

TEST_F(ClockShaders, WriteQuadCentresTheDrawnSize) {
  PixelMap map = map_of(6, 4, [](std::uint32_t, std::uint32_t) { return green; });
  TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, map, "Layer");
  // A 6 x 4 drawing centred in a 10 x 8 window leaves (10 - 6)/2 = 2 columns and (8 - 4)/2 = 2
  // rows on each side. write_quad runs before the draw, so the draw uses the shrunk quad.
  write_quad(gpu.queue, set, 6, 4, 10, 8);
  gpu::Texture out = target(10, 8);
  draw_static(out, binding);
  PixelMap seen = read(out);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
      EXPECT_EQ(pixel(seen, x, y), inside ? green : transparent) << x << "," << y;
    }
  }
}

TEST_F(ClockShaders, DynamicShaderTurnsAboutThePivotInSquareUnits) {
  // 16 x 8 (aspect 2) in quarters: red top left, green top right, blue bottom left,
  // yellow bottom right; drawn over a window of the same shape.
  PixelMap map = map_of(
      16, 8, [](std::uint32_t x, std::uint32_t y) { return y < 4 ? (x < 8 ? red : green) : (x < 8 ? blue : yellow); });
  TextureBinding binding = create_texture_binding(gpu.device, gpu.queue, map, "Hand Texture");
  Transform turn90;  // 90 degrees clockwise: u = -pi/2, entries cos u, -sin u, sin u, cos u
  turn90.matrix[0] = {0.0f, 1.0f, 0.0f, 0.0f};
  turn90.matrix[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
  Transform shifted;
  shifted.matrix[0] = {1.0f, 0.0f, 0.0f, 0.0f};
  shifted.matrix[1] = {0.0f, 1.0f, 0.0f, 0.0f};
  // matrix[3] carries the shift. A quarter of the 16-pixel width is the 4-pixel move that the
  // third case expects.
  shifted.matrix[3] = {0.25f, 0.0f, 0.0f, 0.0f};
  struct Sample {
    std::uint32_t x, y;
    Rgba expected;
  };
  struct Case {
    const char* name;
    Transform transform;
    std::array<float, 2> pivot;
    std::vector<Sample> samples;
  };
  std::vector<Case> cases{
      // The picture turned about its centre is 8 wide: columns 4 to 11, nothing beside.
      {"about the centre",
       turn90,
       {0.5f, 0.5f},
       {{5, 1, blue},
        {10, 1, red},
        {10, 6, green},
        {5, 6, yellow},
        {3, 4, transparent},
        {12, 4, transparent},
        {0, 0, transparent},
        {15, 7, transparent}}},
      // About a point a quarter across: the left half turns into columns 0 to 7.
      {"about an off-centre pivot",
       turn90,
       {0.25f, 0.5f},
       {{1, 2, blue}, {1, 6, blue}, {6, 2, red}, {6, 6, red}, {9, 4, transparent}, {14, 1, transparent}}},
      // No turn, a shift of a quarter: the picture moves right by 4 pixels.
      {"shifted",
       shifted,
       {0.5f, 0.5f},
       {{1, 1, transparent}, {3, 6, transparent}, {6, 1, red}, {13, 1, green}, {13, 6, yellow}, {6, 6, blue}}},
  };
  for (Case& c : cases) {
    // The third pivot component is 2, the texture's 16/8 aspect. This lets the turn happen in
    // square units rather than stretched quad units.
    c.transform.pivot = {c.pivot[0], c.pivot[1], 2.0f, 0.0f};
    gpu::BindGroup transform = uniform_group(set.transform_bind_group_layout, std::as_bytes(std::span(&c.transform, 1)),
                                             "Hand Transform Buffer");
    gpu::Texture out = target(16, 8);
    pass(out, gpu::Color{}, [&](gpu::RenderPass& render) {
      render.set_pipeline(set.dynamic_pipeline);
      render.set_bind_group(0, binding.bind_group);
      render.set_bind_group(1, transform, std::array{0u});
      render.draw_indexed(6);
    });
    PixelMap seen = read(out);
    for (const Sample& s : c.samples) {
      EXPECT_EQ(pixel(seen, s.x, s.y), s.expected) << c.name << " at " << s.x << "," << s.y;
    }
  }
}

TEST_F(ClockShaders, FadeShaderMixesTwoGlyphRectanglesByProgress) {
  PixelMap old_digit = map_of(4, 4, [](std::uint32_t, std::uint32_t) { return red; });
  PixelMap new_digit = map_of(4, 4, [](std::uint32_t, std::uint32_t) { return blue; });
  TextureBinding from = create_texture_binding(gpu.device, gpu.queue, old_digit, "Glyph d 0 Texture");
  TextureBinding to = create_texture_binding(gpu.device, gpu.queue, new_digit, "Glyph d 1 Texture");
  gpu::BindGroup pair = gpu.device.create_bind_group(
      {"d Fade 0 to 1", set.fade_digits_layout, {{0, from.view}, {1, to.view}, {2, set.fade_sampler}}});
  // At progress 0 and 1 the checks reduce to one digit alone: the other digit's share scales to
  // zero.
  for (float progress : {0.0f, 0.25f, 1.0f}) {
    Fade fade;
    fade.from_rect = {1, 1, 4, 4};  // columns 1 to 4
    fade.to_rect = {3, 1, 4, 4};    // columns 3 to 6
    fade.progress = progress;
    gpu::BindGroup uniform =
        uniform_group(set.fade_uniform_layout, std::as_bytes(std::span(&fade, 1)), "d Fade Uniform");
    gpu::Texture out = target(10, 6);
    pass(out, gpu::Color{}, [&](gpu::RenderPass& render) {
      render.set_pipeline(set.fade_pipeline);
      render.set_bind_group(0, pair);
      render.set_bind_group(1, uniform, std::array{0u});
      render.draw_indexed(6);
    });
    PixelMap seen = read(out);
    auto scaled = [](Rgba c, float f) {
      return Rgba{static_cast<int>(std::lround(c[0] * f)), static_cast<int>(std::lround(c[1] * f)),
                  static_cast<int>(std::lround(c[2] * f)), static_cast<int>(std::lround(c[3] * f))};
    };
    // Outside the overlap, one digit shows, scaled by its weight with alpha included, as
    // premultiplied colour. In the overlap, columns 3 and 4, red and blue add, and their alphas
    // sum to 255.
    Rgba old_only = scaled(red, 1 - progress), new_only = scaled(blue, progress);
    Rgba both{old_only[0], 0, new_only[2], 255};
    std::string context = "progress " + std::to_string(progress);
    expect_near(pixel(seen, 1, 2), old_only, context + ", old digit only");
    expect_near(pixel(seen, 3, 2), both, context + ", both digits");
    expect_near(pixel(seen, 4, 4), both, context + ", both digits");
    expect_near(pixel(seen, 6, 2), new_only, context + ", new digit only");
    expect_near(pixel(seen, 0, 2), transparent, context + ", left of both");
    expect_near(pixel(seen, 8, 2), transparent, context + ", right of both");
    expect_near(pixel(seen, 3, 0), transparent, context + ", above both");
    expect_near(pixel(seen, 3, 5), transparent, context + ", below both");
  }
}

TEST_F(ClockShaders, CrossfadeBlendsTheOldFrameByItsOpacity) {
  CrossfadePipeline crossfade = create_crossfade_pipeline(gpu.device, format);
  gpu::Texture old_frame = target(4, 4);
  // The old frame is cleared to opaque red and is later sampled by the crossfade pipeline.
  pass(old_frame, gpu::Color{1.0, 0.0, 0.0, 1.0}, [](gpu::RenderPass&) {});
  for (float opacity : {0.0f, 0.25f, 1.0f}) {
    // The same opacity fills all four lanes: 16 bytes, the size of the uniform buffer created
    // next.
    CrossfadeOpacity value{opacity, opacity, opacity, opacity};
    gpu::Buffer buffer = gpu.device.create_buffer(
        {"Crossfade Opacity", 16, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
    gpu.queue.write_buffer(buffer, 0, std::as_bytes(std::span(value)));
    gpu::BindGroup group = gpu.device.create_bind_group(
        {"Crossfade Bind Group",
         crossfade.layout,
         {{0, old_frame.create_view()}, {1, gpu::BufferBinding{buffer, 0, std::nullopt}}}});
    gpu::Texture surface = target(4, 4);
    pass(surface, gpu::Color{0.2, 0.4, 0.6, 1.0}, [](gpu::RenderPass&) {});  // the new look
    // This pass loads instead of clearing, so the crossfade draws over the new look. A draw of
    // three unindexed vertices has to cover the whole target, which pixels (0,0) and (3,3) check.
    pass(surface, std::nullopt, [&](gpu::RenderPass& render) {
      render.set_pipeline(crossfade.pipeline);
      render.set_bind_group(0, group);
      render.draw(3);
    });
    // The expected value is the old frame over the new one, weighted by opacity. At 0.25 the red
    // channel is 0.25 + 0.75 * 0.2 = 0.4, or 102, while green and blue keep only the new look's
    // share.
    Rgba expected{static_cast<int>(std::lround(255 * (opacity * 1.0 + (1 - opacity) * 0.2))),
                  static_cast<int>(std::lround(255 * (1 - opacity) * 0.4)),
                  static_cast<int>(std::lround(255 * (1 - opacity) * 0.6)), 255};
    PixelMap seen = read(surface);
    expect_near(pixel(seen, 0, 0), expected, "opacity " + std::to_string(opacity));
    expect_near(pixel(seen, 3, 3), expected, "opacity " + std::to_string(opacity));
  }
}

// The sRGB transfer function from linear to encoded values, which is what an sRGB target stores.
double srgb_encode(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

TEST_F(ClockShaders, DimPassScalesColourAndKeepsAlpha) {
  struct Case {
    gpu::TextureFormat format;
    float brightness;
    double factor;  // on the linear colour
  };
  // A NaN brightness is expected to come out black, like 0. On an sRGB target the dimming applies
  // to linear colour, so the stored bytes differ from a plain scaling.
  const Case cases[] = {
      {gpu::TextureFormat::Rgba8Unorm, 0.5f, 0.5},
      {gpu::TextureFormat::Rgba8UnormSrgb, 0.5f, std::pow(0.5, 2.2)},  // about 0.218
      {gpu::TextureFormat::Rgba8Unorm, 0.0f, 0.0},
      {gpu::TextureFormat::Rgba8Unorm, std::nanf(""), 0.0},
      {gpu::TextureFormat::Rgba8UnormSrgb, 1.0f, 1.0},  // nothing recorded
  };
  const std::array<double, 3> colour{0.8, 0.6, 0.4};
  for (const Case& c : cases) {
    gpu::SurfaceConfiguration configuration;
    configuration.format = c.format;
    DimPass dim = create_dim_pipeline(gpu.device, configuration);
    gpu::Texture out = target(4, 4, c.format);
    // Alpha 0.6 reads back as 153 in every case, because the dim pass must leave alpha unchanged.
    // sRGB encoding does not apply to alpha.
    pass(out, gpu::Color{colour[0], colour[1], colour[2], 0.6}, [](gpu::RenderPass&) {});
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder("SvgClock Render Encoder");
    gpu::TextureView view = out.create_view();
    // Recorded in a second encoder after the clear has been submitted, so the pass dims what the
    // target already holds.
    record_dim_pass(dim, encoder, view, c.brightness);
    gpu.queue.submit(encoder.finish());
    bool srgb = c.format == gpu::TextureFormat::Rgba8UnormSrgb;
    Rgba expected{0, 0, 0, 153};
    for (int i = 0; i < 3; ++i) {
      double linear = colour[i] * c.factor;
      // sRGB targets store the encoded form of the dimmed linear colour, and plain targets store
      // the linear colour itself.
      expected[i] = static_cast<int>(std::lround(255 * (srgb ? srgb_encode(linear) : linear)));
    }
    std::string context = std::string(gpu::format_name(c.format)) + " at " + std::to_string(c.brightness);
    PixelMap seen = read(out);
    expect_near(pixel(seen, 0, 0), expected, context);
    expect_near(pixel(seen, 3, 3), expected, context);
  }
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
