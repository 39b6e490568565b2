/*
 * Tests presenting to a window surface on an X server that the fixture starts. Each test opens an
 * SDL window on that display, switches host-allocation counting on, and makes a validating
 * instance whose messages go into a shared log; TearDown expects that log to be empty. Each test
 * must call open_surface_and_device first: it makes the surface, an adapter that can present to
 * it, the device and the surface's capabilities. One test checks that bad configurations are
 * refused and that cleared frames reach the screen, also after a resize; the other checks that
 * presenting many frames leaves the count of live host blocks unchanged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/testing/host_allocations.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/sdl_window.hpp"
#include "testing/x_server_test.hpp"

namespace quillmere_platform::gpu {
namespace {

using quillmere_testing::keep_screenshot;
using quillmere_testing::screen_shows;
using quillmere_testing::Screenshot;
using quillmere_testing::SdlWindow;
using test_support::MessageLog;

class GpuWindow : public quillmere_testing::XServerTest {
 protected:
  GpuWindow() : XServerTest(320, 240) {}
  void SetUp() override {
    XServerTest::SetUp();
    // Without the base's X server there is no display to open a window on, so setup stops here.
    if (HasFatalFailure()) return;
    // SDL picks its X display from DISPLAY, so it must name the test's server before the window
    // opens; the last argument replaces any value already set.
    setenv("DISPLAY", display().c_str(), 1);
    auto opened = SdlWindow::open(200, 150);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window.emplace(std::move(*opened));
    handle = {window->handle().display, window->handle().window};

    // Only instances made after this call allocate through the counting allocator, so it has to
    // come before Instance::create.
    test_support::count_host_allocations();
    InstanceDescriptor descriptor;
    descriptor.validation = true;
    // The lambda holds its own copy of the shared pointer, so the log stays alive for as long as
    // the instance can still call back.
    descriptor.on_validation_message = [log = log](const ValidationMessage& m) { log->add("validation: " + m.text); };
    instance = Instance::create(descriptor);
  }

  void TearDown() override {
    // Objects go in dependency order: device and surface before the instance, and the window last
    // so that no surface outlives its native window. Only then is the log checked, so messages
    // sent during release are counted too.
    device = Device();
    surface = Surface();
    instance = Instance();
    window.reset();
    EXPECT_EQ(log->take(), std::vector<std::string>{});
  }

  // The surface on the window and a device of an adapter that presents to it,
  // with the surface's capabilities, none of their lists empty.
  void open_surface_and_device() {
    // The surface comes first because the adapter request names it as the surface the adapter must
    // present to.
    auto made = instance.create_surface(handle);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    surface = *made;
    auto adapter = instance.request_adapter({PowerPreference::None, false, &surface});
    ASSERT_TRUE(adapter.has_value()) << adapter.error().message;
    auto requested = adapter->request_device();
    ASSERT_TRUE(requested.has_value()) << requested.error().message;
    device = *requested;
    device.set_error_callback([log = log](const Error& e) { log->add("device error: " + e.message); });
    // Capabilities depend on the adapter as well as the surface. The asserts below are fatal, so
    // callers wrap this method in ASSERT_NO_FATAL_FAILURE.
    capabilities = surface.get_capabilities(*adapter);
    ASSERT_FALSE(capabilities.formats.empty());
    ASSERT_FALSE(capabilities.present_modes.empty());
    ASSERT_FALSE(capabilities.alpha_modes.empty());
  }

  // Needs a configured surface. It acquires a frame, clears it to the colour, presents it, and
  // waits so that a screenshot taken next sees the finished frame.
  void clear_and_present(Color colour) {
    auto frame = surface.get_current_texture();
    ASSERT_TRUE(frame.has_value()) << surface_error_text(frame.error());
    CommandEncoder encoder = device.create_command_encoder("Window Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = frame->texture.create_view();
    attachment.clear_value = colour;
    // The pass draws nothing, so the attachment's clear value becomes the whole frame.
    encoder.begin_render_pass({"Window Pass", {attachment}}).end();
    device.queue().submit(encoder.finish());
    frame->present();
    device.queue().wait_idle();
  }

  std::shared_ptr<MessageLog> log = std::make_shared<MessageLog>();
  std::optional<SdlWindow> window;
  XlibWindowHandle handle;
  Instance instance;
  Surface surface;
  Device device;
  SurfaceCapabilities capabilities;
};

TEST_F(GpuWindow, ClearedFramesAppearOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(open_surface_and_device());
  EXPECT_FALSE(surface.get_current_texture().has_value());  // not configured yet
  EXPECT_TRUE(capabilities.usages & TextureUsage::RenderAttachment);
  // The first format without an sRGB suffix is preferred, else the first format, so that clear
  // values turn into bytes linearly: 0.2, 0.4 and 0.6 times 255 give the 51, 102 and 153 checked
  // below.
  TextureFormat format = capabilities.formats.front();
  for (TextureFormat f : capabilities.formats) {
    if (remove_srgb_suffix(f) == f) {
      format = f;
      break;
    }
  }
  SurfaceConfiguration configuration;
  configuration.format = format;
  configuration.width = 200;
  configuration.height = 150;
  configuration.present_mode = capabilities.present_modes.front();
  configuration.alpha_mode = capabilities.alpha_modes.front();

  // Each mistake is refused by its own reason, as the call's result and not as a
  // device error, and the surface stays unconfigured.
  struct Mistake {
    const char* name;
    std::function<void(SurfaceConfiguration&)> change;
    std::string text;
  };
  const Mistake mistakes[] = {
      {"a side of 0", [](auto& c) { c.width = 0; }, "a side is 0"},
      {"a side beyond the limit", [](auto& c) { c.height = 8193; }, "the size is beyond the texture limit"},
      {"no drawing into it", [](auto& c) { c.usage = TextureUsage::CopySrc; }, "the usage lacks RENDER_ATTACHMENT"},
      {"a format the surface lacks", [](auto& c) { c.format = TextureFormat::Rgba32Float; },
       "the surface does not offer the format rgba32float"},
      {"a view format of another kind", [](auto& c) { c.view_formats = {TextureFormat::R8Unorm}; },
       "a view format is not compatible"},
  };
  for (const Mistake& mistake : mistakes) {
    // Each mistake changes one field of a copy of the valid configuration, so every refusal is
    // tested on its own.
    SurfaceConfiguration mistaken = configuration;
    mistake.change(mistaken);
    const auto refused = surface.configure(device, mistaken);
    ASSERT_FALSE(refused.has_value()) << mistake.name;
    EXPECT_EQ(refused.error().type, ErrorType::Validation) << mistake.name;
    EXPECT_EQ(refused.error().message, mistake.text) << mistake.name;
    // An empty log shows that the refusal came only as the return value, not through the device
    // error callback.
    EXPECT_EQ(log->take(), std::vector<std::string>{}) << mistake.name;
    EXPECT_FALSE(surface.get_current_texture().has_value()) << mistake.name;
  }
  ASSERT_TRUE(surface.configure(device, configuration).has_value());

  clear_and_present({0.2, 0.4, 0.6, 1.0});
  // (100, 75) is the centre of the 200 x 150 window.
  EXPECT_TRUE(screen_shows(x(), 100, 75, {51, 102, 153}, "first"));
  const Screenshot shot = x().screenshot();
  // The window sits at the top left, so (250, 200) is outside it and must stay black. The
  // screenshot is kept when this fails.
  EXPECT_EQ(shot.rgb(250, 200), (std::array<int, 3>{0, 0, 0}))
      << "outside the window" << keep_screenshot(shot, "first");

  // A resize configures the surface again; the next frame has the new size.
  window->resize(120, 90);
  // The configured size follows the window's new size; its centre is now (60, 45).
  configuration.width = 120;
  configuration.height = 90;
  ASSERT_TRUE(surface.configure(device, configuration).has_value());
  clear_and_present({1.0, 0.0, 0.0, 1.0});
  EXPECT_TRUE(screen_shows(x(), 60, 45, {255, 0, 0}, "resized"));
}

// Frames acquired, drawn and presented again and again: after a warm-up, a
// thousand more leave Vulkan holding just the host memory blocks it held.
TEST_F(GpuWindow, PresentedFramesKeepNothing) {
  ASSERT_NO_FATAL_FAILURE(open_surface_and_device());
  SurfaceConfiguration configuration;
  // The first format is taken whatever its encoding, because this test never reads colours.
  configuration.format = capabilities.formats.front();
  configuration.width = 200;
  configuration.height = 150;
  configuration.present_mode = capabilities.present_modes.front();
  configuration.alpha_mode = capabilities.alpha_modes.front();
  ASSERT_TRUE(surface.configure(device, configuration).has_value());

  // The pass clears to the attachment's default clear value. An ASSERT inside the lambda returns
  // only from the lambda.
  auto frame = [&] {
    auto texture = surface.get_current_texture();
    ASSERT_TRUE(texture.has_value()) << surface_error_text(texture.error());
    CommandEncoder encoder = device.create_command_encoder("Window Encoder");
    RenderPassColorAttachment attachment;
    attachment.view = texture->texture.create_view();
    encoder.begin_render_pass({"Window Pass", {attachment}}).end();
    device.queue().submit(encoder.finish());
    texture->present();
  };
  // Warm-up frames take the one-time allocations before the first reading.
  for (int i = 0; i < 20; ++i) frame();
  // The GPU must be idle before the settled reading, or blocks of unfinished work would still
  // count.
  device.queue().wait_idle();
  test_support::HostAllocations before = test_support::settled_host_allocations();
  for (int i = 0; i < 1000; ++i) frame();
  device.queue().wait_idle();
  test_support::HostAllocations after = test_support::settled_host_allocations();
  // Only blocks must match; the byte difference is printed just to help when the test fails.
  EXPECT_EQ(after.blocks, before.blocks) << after.bytes - before.bytes << " bytes more";
}

}  // namespace
}  // namespace quillmere_platform::gpu
