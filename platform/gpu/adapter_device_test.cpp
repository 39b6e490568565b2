/*
 * Tests the GPU layer against a real Vulkan instance. The GpuTest fixture supplies `gpu`, which
 * holds an instance, an adapter and a device. Each test checks what the adapter reports, the
 * limits and features of the fixture's device, and the refusal texts for requests the adapter or
 * instance cannot meet. The last test builds its own instance after pointing the Vulkan loader's
 * driver list at a missing file.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_platform::gpu {
namespace {

using test_support::GpuTest;

TEST_F(GpuTest, AdapterNamesItselfAsVulkanDoes) {
  AdapterInfo info = gpu.adapter.info();
  EXPECT_FALSE(info.name.empty());
  EXPECT_EQ(backend_name(info.backend), "Vulkan");
  // The machines this runs on have the software rasteriser only.
  EXPECT_EQ(device_type_name(info.device_type), "Cpu");
  // The adapter's name must contain the expected software driver's name, which matches the Cpu
  // device type checked above.
  EXPECT_NE(info.name.find("llvmpipe"), std::string::npos) << info.name;
}

// The four values are WebGPU's default limits, so the device is expected to carry the defaults and
// an empty feature list. The label checks that the fixture's descriptor label reached the device.
TEST_F(GpuTest, DeviceHasWebGpuDefaultLimitsAndNoFeatures) {
  Limits limits = gpu.device.limits();
  EXPECT_EQ(limits.max_texture_dimension_2d, 8192u);
  EXPECT_EQ(limits.max_bind_groups, 4u);
  EXPECT_EQ(limits.min_uniform_buffer_offset_alignment, 256u);
  EXPECT_EQ(limits.max_uniform_buffer_binding_size, 65536u);
  EXPECT_TRUE(gpu.device.features().empty());
  EXPECT_EQ(gpu.device.label(), "Test Device");
}

TEST_F(GpuTest, FallbackAdapterIsTheSoftwareOne) {
  // Even with a high-performance preference, this request must give a CPU adapter.
  auto adapter = gpu.instance.request_adapter({PowerPreference::HighPerformance, true, nullptr});
  ASSERT_TRUE(adapter.has_value()) << adapter.error().message;
  EXPECT_EQ(adapter->info().device_type, DeviceType::Cpu);
}

// Each case is refused for one reason. Its text only has to appear somewhere in the message, so
// the third case matches whatever follows the value.
TEST_F(GpuTest, DeviceRequestsBeyondTheAdapterAreRefusedWithAReason) {
  struct Case {
    const char* name;
    DeviceDescriptor descriptor;
    const char* text;
  };
  Limits too_large = Limits::defaults();
  // 1 << 30 is 1073741824, the value the second case's expected text names.
  too_large.max_texture_dimension_2d = 1u << 30;
  Limits too_fine = Limits::defaults();
  // An alignment of 1 is finer than the default, and a finer minimum counts as beyond the adapter
  // just as a larger maximum does.
  too_fine.min_uniform_buffer_offset_alignment = 1;
  const Case cases[] = {
      {"a feature",
       {"", {Feature::TextureCompressionBc}, Limits::defaults()},
       "Unsupported features were requested: texture-compression-bc"},
      {"a larger limit",
       {"", {}, too_large},
       "Limit 'max_texture_dimension_2d' value 1073741824 is better than allowed"},
      {"a finer alignment", {"", {}, too_fine}, "Limit 'min_uniform_buffer_offset_alignment' value 1"},
  };
  for (const Case& c : cases) {
    auto device = gpu.adapter.request_device(c.descriptor);
    ASSERT_FALSE(device.has_value()) << c.name;
    EXPECT_NE(device.error().message.find(c.text), std::string::npos) << c.name << ": " << device.error().message;
  }
}

TEST_F(GpuTest, SurfaceFromMissingHandlesIsRefused) {
  // A non-zero window with a null display, then a display with window 0. Each missing handle gives
  // its own text.
  auto no_display = gpu.instance.create_surface({nullptr, 42});
  ASSERT_FALSE(no_display.has_value());
  EXPECT_EQ(no_display.error().message, "The window has no X11 display");
  int fake_display = 0;
  auto no_window = gpu.instance.create_surface({&fake_display, 0});
  ASSERT_FALSE(no_window.has_value());
  EXPECT_EQ(no_window.error().message, "The window has no X11 window handle");
}

TEST(Adapter, MachineWithoutVulkanDriverGivesAnErrorText) {
  // The loader reads its driver list at instance creation; point it at nothing.
  const char* old = std::getenv("VK_ICD_FILENAMES");
  // Copied because the pointer getenv returned may not survive the setenv below.
  std::string saved = old ? old : "";
  setenv("VK_ICD_FILENAMES", "/nonexistent/no_driver.json", 1);
  Instance instance = Instance::create();
  auto adapter = instance.request_adapter();
  // The variable is restored before the assertions, so a failing one still leaves the environment
  // as the other tests expect.
  if (old) {
    setenv("VK_ICD_FILENAMES", saved.c_str(), 1);
  } else {
    unsetenv("VK_ICD_FILENAMES");
  }
  ASSERT_FALSE(adapter.has_value());
  EXPECT_FALSE(adapter.error().message.empty());
}

}  // namespace
}  // namespace quillmere_platform::gpu
