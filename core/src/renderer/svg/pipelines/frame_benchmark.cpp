// Frames of the clock's kind at 1920 x 1080 on the GPU layer, side by side: the floor
// (one cleared pass) and twelve full-window textured quads blended premultiplied,
// offscreen and, where Xvfb is there, presented to a window. Then, on each target,
// 10,000 floor frames in a row with the cost of the first and the last thousand:
// a frame path that keeps something per frame gets dearer the longer it runs.
//
//   gpu-frame-benchmark [frames per batch] [rounds]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "testing/sdl_window.hpp"
#include "testing/xvfb.hpp"

namespace gpu = quillmere_platform::gpu;
using namespace quillmere_core::renderer::svg;

namespace {

constexpr std::uint32_t width = 1920, height = 1080;

// Process CPU time from the POSIX clock, in seconds. `measure` subtracts two readings, so the
// clock's starting point does not matter.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Totals for one or more batches; `report` divides by `frames` to get per-frame figures.
struct Figures {
  double wall = 0, cpu = 0;
  int frames = 0;
};

// Draws one frame into the view `target` gives, then `finish` (submit, present).
using Frame = std::function<void(const gpu::TextureView&, gpu::CommandEncoder&)>;

// Everything a frame needs. `layers` starts empty, and `main` fills in twelve.
struct Scene {
  gpu::Device device;
  gpu::Queue queue;
  PipelineSet set;
  std::vector<TextureBinding> layers;

  // The cheapest frame: a pass that is begun and ended with no draw, with opaque black as its
  // clear value.
  void floor(const gpu::TextureView& view, gpu::CommandEncoder& encoder) const {
    gpu::RenderPassColorAttachment attachment;
    attachment.view = view;
    attachment.clear_value = {0.0, 0.0, 0.0, 1.0};
    encoder.begin_render_pass({"SvgClock Render Pass", {attachment}}).end();
  }

  void quads(const gpu::TextureView& view, gpu::CommandEncoder& encoder) const {
    gpu::RenderPassColorAttachment attachment;
    attachment.view = view;
    attachment.clear_value = {0.0, 0.0, 0.0, 1.0};
    gpu::RenderPass pass = encoder.begin_render_pass({"SvgClock Render Pass", {attachment}});
    pass.set_vertex_buffer(0, set.vertex_buffer);
    pass.set_index_buffer(set.index_buffer, gpu::IndexFormat::Uint16);
    pass.set_pipeline(set.static_pipeline);
    // Each layer is a full-window quad (six indices) with its own texture bind group at group 0,
    // so a frame makes twelve draws, each blended over the last.
    for (const TextureBinding& layer : layers) {
      pass.set_bind_group(0, layer.bind_group);
      pass.draw_indexed(6);
    }
    pass.end();
  }
};

// `drain` runs inside the timed span, so the wall figure covers the GPU finishing the batch and
// not only the CPU recording it. Example: 30 frames taking 0.6 s of wall time report 20 ms/frame.
Figures measure(int frames, const std::function<void()>& frame, const std::function<void()>& drain) {
  Figures f;
  auto start = std::chrono::steady_clock::now();
  double cpu = cpu_seconds();
  for (int i = 0; i < frames; ++i) frame();
  drain();
  f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.cpu = cpu_seconds() - cpu;
  f.frames = frames;
  return f;
}

void report(const char* where, Figures floor, Figures quads) {
  // Per-frame milliseconds from the summed wall seconds. Frames/s is 1000 / ms, so 20 ms gives
  // 50.0.
  double floor_ms = floor.wall / floor.frames * 1e3, quads_ms = quads.wall / quads.frames * 1e3;
  std::printf("%-10s floor (1 cleared pass):     %8.3f ms/frame  %7.4f CPU s/frame  %6.1f frames/s\n", where, floor_ms,
              floor.cpu / floor.frames, 1e3 / floor_ms);
  std::printf("%-10s 12 textured quads:          %8.3f ms/frame  %7.4f CPU s/frame  %6.1f frames/s\n", where, quads_ms,
              quads.cpu / quads.frames, 1e3 / quads_ms);
  std::printf("%-10s ratio quads / floor:        %8.2f (wall)     %7.2f (CPU)\n", where, quads_ms / floor_ms,
              (quads.cpu / quads.frames) / (floor.cpu / floor.frames));
}

// Alternates batches of the two frames so that both see the same machine.
void side_by_side(const char* where, int frames, int rounds, const std::function<void(bool)>& frame,
                  const std::function<void()>& drain) {
  // Three warm-up pairs, drained before any timing, keep first-use costs out of the figures.
  for (int warm = 0; warm < 3; ++warm) {
    frame(false);
    frame(true);
  }
  drain();
  Figures floor, quads;
  // Each round times floor and then quads back to back. The totals add up across rounds, so 3
  // rounds of 30 give `report` 90 frames for each.
  for (int r = 0; r < rounds; ++r) {
    Figures a = measure(
        frames, [&] { frame(false); }, drain);
    Figures b = measure(
        frames, [&] { frame(true); }, drain);
    floor = {floor.wall + a.wall, floor.cpu + a.cpu, floor.frames + a.frames};
    quads = {quads.wall + b.wall, quads.cpu + b.cpu, quads.frames + b.frames};
  }
  report(where, floor, quads);
}

// The same frame 10,000 times; the cost of the first thousand beside the last.
void long_run(const char* where, const std::function<void()>& frame, const std::function<void()>& drain) {
  // Ten drained batches of 1,000 frames each.
  constexpr int total = 10'000, part = 1'000;
  Figures first, last;
  for (int done = 0; done < total; done += part) {
    Figures f = measure(part, frame, drain);
    // `first` is set only on the first batch, while `last` is overwritten each time, so it ends as
    // frames 9,001 to 10,000.
    if (done == 0) first = f;
    last = f;
  }
  for (auto [name, f] : {std::pair{"first", first}, std::pair{"last", last}}) {
    std::printf("%-10s floor, %-5s 1000 of %d:  %8.3f ms/frame  %7.4f CPU s/frame\n", where, name, total,
                f.wall / f.frames * 1e3, f.cpu / f.frames);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // `atoi` gives 0 for text that is not a number, so such arguments are refused below with exit
  // code 2.
  int frames = argc > 1 ? std::atoi(argv[1]) : 30;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (frames <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: gpu-frame-benchmark [frames per batch] [rounds]\n");
    return 2;
  }

  std::optional<quillmere_testing::Xvfb> xvfb;
  std::optional<quillmere_testing::SdlWindow> window;
  // With no X server, `xvfb` and `window` both stay empty and only the offscreen figures run. A
  // server can also start without a window opening.
  if (auto server = quillmere_testing::Xvfb::start(width, height)) {
    xvfb.emplace(std::move(*server));
    // DISPLAY is set before the window opens so that the window connects to this server.
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    if (auto opened = quillmere_testing::SdlWindow::open(width, height)) {
      window.emplace(std::move(*opened));
    }
  }

  gpu::Instance instance = gpu::Instance::create();
  std::optional<gpu::Surface> surface;
  if (window) {
    // A failed surface creation leaves `surface` empty, which means offscreen only.
    if (auto made = instance.create_surface({window->handle().display, window->handle().window})) surface = *made;
  }
  // The surface, when there is one, is passed so that the adapter chosen can present to it.
  auto adapter = instance.request_adapter({gpu::PowerPreference::None, false, surface ? &*surface : nullptr});
  if (!adapter) {
    std::fprintf(stderr, "Failed to find adapter: %s\n", adapter.error().message.c_str());
    return 1;
  }
  auto device = adapter->request_device();
  if (!device) {
    std::fprintf(stderr, "Failed to create device: %s\n", device.error().message.c_str());
    return 1;
  }
  gpu::AdapterInfo info = adapter->info();
  std::printf("GPU adapter: %s (%s, %s), %dx%d, %d rounds of %d frames each\n", info.name.c_str(),
              std::string(gpu::backend_name(info.backend)).c_str(),
              std::string(gpu::device_type_name(info.device_type)).c_str(), width, height, rounds, frames);

  // The default when there is no surface. With a surface, the first non-sRGB format offered is
  // taken, and Bgra8Unorm stays if every offered format is sRGB.
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
  gpu::SurfaceConfiguration configuration;
  if (surface) {
    gpu::SurfaceCapabilities capabilities = surface->get_capabilities(*adapter);
    for (gpu::TextureFormat f : capabilities.formats) {
      if (gpu::remove_srgb_suffix(f) == f) {
        format = f;
        break;
      }
    }
    configuration.format = format;
    configuration.width = width;
    configuration.height = height;
    // Takes the first present mode and alpha mode offered; `front()` needs both lists to be
    // non-empty.
    configuration.present_mode = capabilities.present_modes.front();
    configuration.alpha_mode = capabilities.alpha_modes.front();
    surface->configure(*device, configuration);
    const char* modes[] = {"Fifo", "FifoRelaxed", "Immediate", "Mailbox"};
    std::printf("presented: Xvfb %s, surface format %s, present mode %s\n", xvfb->display().c_str(),
                std::string(gpu::format_name(format)).c_str(), modes[static_cast<int>(configuration.present_mode)]);
  }

  // The pipelines are built for `format`, the same format the offscreen texture and the surface
  // use.
  Scene scene{*device, device->queue(), create_pipeline_set(*device, format), {}};
  // Twelve half-transparent layers, premultiplied, each a different tint.
  for (int i = 0; i < 12; ++i) {
    auto map = quillmere_core::svg::PixelMap::create(width, height);
    // Four bytes per pixel, with alpha 96 in every layer. For example, layer 2 is 20, 52, 40, 96.
    for (std::size_t p = 0; p < map->bytes.size(); p += 4) {
      map->bytes[p] = static_cast<std::uint8_t>(10 * i);
      map->bytes[p + 1] = static_cast<std::uint8_t>(60 - 4 * i);
      map->bytes[p + 2] = 40;
      map->bytes[p + 3] = 96;
    }
    scene.layers.push_back(create_texture_binding(*device, scene.queue, *map, "Layer"));
  }
  // An empty submit followed by waiting until the device is idle lets the layer uploads finish
  // before any timing begins.
  scene.queue.submit(std::vector<gpu::CommandBuffer>{});
  device->poll(gpu::PollWait::UntilIdle);

  gpu::TextureDescriptor d;
  d.label = "Offscreen Frame";
  d.size = {width, height, 1};
  d.format = format;
  // RenderAttachment only: frames are drawn into this texture and never read back.
  d.usage = gpu::TextureUsage::RenderAttachment;
  gpu::TextureView offscreen = device->create_texture(d).create_view();
  auto drain = [&] { scene.queue.wait_idle(); };
  // Each offscreen frame records and submits its own encoder and presents nothing, so only the GPU
  // queue limits the rate.
  auto offscreen_frame = [&](bool quads) {
    gpu::CommandEncoder encoder = device->create_command_encoder("SvgClock Render Encoder");
    quads ? scene.quads(offscreen, encoder) : scene.floor(offscreen, encoder);
    scene.queue.submit(encoder.finish());
  };
  side_by_side("offscreen", frames, rounds, offscreen_frame, drain);
  long_run(
      "offscreen", [&] { offscreen_frame(false); }, drain);

  if (surface) {
    bool lost = false;
    auto presented_frame = [&](bool quads) {
      auto frame = surface->get_current_texture();
      // A frame that cannot be acquired reconfigures the surface and is skipped, but `measure`
      // still counts it, so figures printed with the note below include skipped frames.
      if (!frame) {
        lost = true;
        surface->configure(*device, configuration);
        return;
      }
      gpu::CommandEncoder encoder = device->create_command_encoder("SvgClock Render Encoder");
      gpu::TextureView view = frame->texture.create_view();
      quads ? scene.quads(view, encoder) : scene.floor(view, encoder);
      scene.queue.submit(encoder.finish());
      // Presenting after the submit shows what was just drawn.
      frame->present();
    };
    side_by_side("presented", frames, rounds, presented_frame, drain);
    long_run(
        "presented", [&] { presented_frame(false); }, drain);
    if (lost) std::printf("(some surface textures could not be acquired; those frames were skipped)\n");
  } else {
    std::printf("presented: no X server or window here, offscreen figures only\n");
  }
  return 0;
}
